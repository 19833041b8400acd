/*
 * Runs delete_items on real files, real git repositories and, in two tests, tmpfs mounts, and
 * checks both the returned CleanupResult and what is left on disk. The fixture builds a home
 * inside a sandbox and a RemovalContext from its folders; a test makes ScanItems by hand or
 * through the scanner, passes them with a delete mode, then reads the outcomes, the warnings, the
 * Trash and git's worktree list. Many tests run their rows in both modes, because permanent
 * removal and the Trash treat registrations and uncommitted work differently. Changes that happen
 * between the checks and the removal are made in the context's before_removal callback.
 */
#include "cleanup/delete_items.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "platform/child_process.h"
#include "scanner/repo_worktrees.h"
#include "scanner/worktree_classify.h"
#include "scanner/worktree_facts.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"
#include "support/own_folders.h"
#include "support/private_mount.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::GitSandbox;
using test_support::present;
using test_support::read_text;
using test_support::write_text;

// Holds the sandbox, a home inside it and a context derived from both. The constructor builds
// context_ once, so a test that mounts something, adds workspace roots or changes the folders has
// to call removal_context again; one that needs a callback or held paths copies context_ and
// changes the copy.
class DeleteItemsTest : public ::testing::Test {
 protected:
  DeleteItemsTest() {
    home_ = sandbox_.path("home");
    fs::create_directories(home_);
    folders_.profile = home_;
    folders_.roaming_data = home_ + "/.config";
    // trash_files() spells out the same .local/share below the home, so the two have to change
    // together.
    folders_.local_data = home_ + "/.local/share";
    context_ = removal_context(folders_);
  }

  // Sets only the identity, the size and an orphaned session; the pin, risk, dirty state and
  // repository stay at their defaults, so a test spells out just the facts it is about. The size
  // is a claim and is not measured: a test that gives 1234 to a folder of a few bytes and reads
  // 1234 back shows that the freed figure comes from the item.
  static ScanItem item(const std::string& id, const std::string& path, ItemCategory category,
                       std::uint64_t size = 100) {
    ScanItem item;
    item.id = id;
    item.name = fs::path(path).filename().string();
    item.path = path;
    item.category = category;
    item.sessionState = SessionState::kOrphaned;
    item.sizeBytes = size;
    return item;
  }

  // The scan's item for the checkout `path` of `repo`, as the scanner makes it from git's answers.
  static ScanItem scanned_worktree(const std::string& path, const std::string& repo) {
    // Used where a test depends on the impactCode that the scanner's own rules give; item() leaves
    // that field unset. The repository is passed in because it may have been moved away by the
    // time the checkout is analysed.
    WorktreeCandidate candidate;
    candidate.id = "git-wt::" + path;
    candidate.name = fs::path(path).filename().string();
    candidate.path = path;
    candidate.parentRepo = repo;
    return classify_worktree(analyze_worktree(candidate), std::nullopt, 0.0, 0);
  }

  // A trashed entry is looked up here by the last part of its old path, so a test that trashes
  // several items gives them different names or empties the folder in between.
  std::string trash_files() const { return home_ + "/.local/share/Trash/files"; }

  // The worktree paths `git worktree list` shows for `repo`.
  std::string worktree_list(const std::string& repo) const {
    // The result is searched as plain text. Looking for a path also matches a longer path that
    // begins with it, so a test that expects an absence must not register a second worktree such
    // as wt-2 beside wt.
    return sandbox_.git(repo, {"worktree", "list", "--porcelain"});
  }

  GitSandbox sandbox_;
  std::string home_;
  platform::KnownFolders folders_;
  RemovalContext context_;
};

// An empty request is no error: there is no outcome to report and the counters stay at zero.
TEST_F(DeleteItemsTest, EmptyInputGivesEmptyResult) {
  CleanupResult result = delete_items({}, DeleteMode::kPermanent, context_);
  EXPECT_EQ(result.totalRequested, 0u);
  EXPECT_EQ(result.succeeded, 0u);
  EXPECT_EQ(result.failed, 0u);
  EXPECT_EQ(result.totalFreedBytes, 0u);
  EXPECT_TRUE(result.outcomes.empty());
  EXPECT_TRUE(result.warnings.empty());
}

// The first item is both pinned and protected, and its error text shows that the pin is looked at
// first. The other two carry no pin and get the protected text. Outcomes are read by index, so
// they have to come back in the order of the request.
TEST_F(DeleteItemsTest, RefusesPinnedBeforeProtectedAndLeavesBothAlone) {
  ScanItem pinned_home = item("pin", home_, ItemCategory::kCache);
  pinned_home.isPinned = true;
  // The same home with a trailing slash: a different spelling must not slip past the comparison
  // with the protected folders.
  ScanItem home = item("home", home_ + "/", ItemCategory::kCache);
  ScanItem claude = item("claude", home_ + "/.claude", ItemCategory::kSessionData);
  fs::create_directories(home_ + "/.claude");

  CleanupResult result =
      delete_items({pinned_home, home, claude}, DeleteMode::kPermanent, context_);
  ASSERT_EQ(result.outcomes.size(), 3u);
  EXPECT_EQ(result.outcomes[0].error, "Item protegido (fixado pelo usuário)");
  EXPECT_EQ(result.outcomes[1].error, "Caminho protegido bloqueado por segurança");
  EXPECT_EQ(result.outcomes[2].error, "Caminho protegido bloqueado por segurança");
  for (const CleanupOutcome& outcome : result.outcomes) {
    EXPECT_FALSE(outcome.success) << outcome.id;
    EXPECT_EQ(outcome.freedBytes, 0u) << outcome.id;
  }
  EXPECT_EQ(result.failed, 3u);
  EXPECT_TRUE(present(home_ + "/.claude"));
}

// A worktree on a drive that is not plugged in (or deleted by hand) is not removed by anyone
// here: it is reported not found, frees nothing and keeps its registration, which the next scan
// judges by the rules for orphaned registrations. Whether the drive was gone before the removal
// started or went away once every check had passed, in both modes.
TEST_F(DeleteItemsTest, AWorktreeWhoseDriveIsGoneIsNotFoundAndKeepsItsRegistration) {
  const std::string repo = sandbox_.init_repo("repo");
  struct Case {
    const char* name;
    DeleteMode mode;
    bool unplugged_at_removal;  // else unplugged before the removal starts
  };
  const Case cases[] = {
      {"permanent, gone before", DeleteMode::kPermanent, false},
      {"trash, gone before", DeleteMode::kRecycleBin, false},
      {"permanent, unplugged after the checks", DeleteMode::kPermanent, true},
      {"trash, unplugged after the checks", DeleteMode::kRecycleBin, true},
  };
  // Gives each row its own drive folder. The worktrees of earlier rows are put back and stay
  // registered in the shared repository, so their paths cannot be used again.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The worktree lies one level below the folder that plays the drive, so renaming that folder
    // takes the whole checkout away at once and leaves no empty folder at its old place.
    const std::string drive = sandbox_.path("usb-" + std::to_string(n));
    const std::string unplugged = drive + "-unplugged";
    const std::string worktree = sandbox_.add_worktree(repo, drive + "/wt", {"--detach"});
    // A commit on a detached HEAD, reachable from no branch. Only the registration's HEAD leads to
    // it, so dropping the registration would lose it.
    const std::string only_here = sandbox_.commit(worktree, "only-here.txt");
    const std::string registration = sandbox_.registration_of(repo, worktree);
    ++n;
    ScanItem wt = item("wt", worktree, ItemCategory::kWorktree, 5000);
    wt.parentRepo = repo;
    wt.unpushedCommits = 1;  // as the scan saw it: the commit is found nowhere else
    wt.sessionState = SessionState::kActive;
    wt.activeReason = "agent running";
    RemovalContext context = context_;
    if (c.unplugged_at_removal) {
      // Two of the four rows reach this point with the folder still there, so every earlier check
      // passes and the loss shows only at the removal itself. The comparison limits the rename to
      // the worktree's own path.
      context.before_removal = [&](const std::string& path) {
        if (path == worktree) fs::rename(drive, unplugged);
      };
    } else {
      fs::rename(drive, unplugged);
    }

    CleanupResult result = delete_items({wt}, c.mode, context);
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_FALSE(result.outcomes[0].success);
    const std::string error = result.outcomes[0].error.value_or("");
    // Both timings must end in the same kind of answer. A success here would tell the user that
    // 5000 bytes were freed, though the files still exist on the drive.
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
    EXPECT_EQ(result.outcomes[0].freedBytes, 0u);
    EXPECT_EQ(result.failed, 1u);
    EXPECT_EQ(result.totalFreedBytes, 0u);
    EXPECT_TRUE(result.warnings.empty());
    EXPECT_TRUE(present(registration + "/gitdir")) << "the registration stays";

    // The next scan judges the registration: recent, so kept for review.
    const RepoScanResult scanned = scan_repo_worktrees(repo, {}, 0);
    // Records that the registration turned up in the scan at all; without it the loop would pass
    // when no item matched.
    bool listed = false;
    for (const ScanItem& meta : scanned.items) {
      if (meta.path != registration) continue;
      listed = true;
      EXPECT_FALSE(meta.safeToAutoSelect);
    }
    EXPECT_TRUE(listed);

    // Plugged in again, the checkout works and holds its commit.
    fs::rename(unplugged, drive);
    // The registration holds the detached HEAD and the index, so the right commit and an empty
    // status together show that both were left as they were.
    EXPECT_EQ(sandbox_.git(worktree, {"rev-parse", "HEAD"}), only_here);
    EXPECT_EQ(sandbox_.git(worktree, {"status", "--porcelain"}), "");
  }
}

// An item of another kind that is already gone has nothing left behind: a success that frees
// nothing.
TEST_F(DeleteItemsTest, AnItemAlreadyGoneOtherThanAWorktreeSucceedsWithNothingFreed) {
  // The counterpart to the worktree whose drive is gone: a cache has no registration that could
  // still matter. The item claims 5000 bytes and an active reason, yet neither counts, because
  // nothing was removed: no bytes are freed and no in-use warning is given.
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    ScanItem gone = item("gone", sandbox_.path("cache/vanished"), ItemCategory::kCache, 5000);
    gone.activeReason = "agent running";
    CleanupResult result = delete_items({gone}, mode, context_);
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_TRUE(result.outcomes[0].success);
    EXPECT_EQ(result.outcomes[0].freedBytes, 0u);
    EXPECT_EQ(result.outcomes[0].error, std::nullopt);
    EXPECT_TRUE(result.warnings.empty());
  }
}

TEST_F(DeleteItemsTest, RemovesACleanWorktreeAndItsRegistration) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "feature"});
  // An ignored build folder: the checkout is clean to git, which is asked again before it goes.
  write_text(repo + "/.git/info/exclude", "build/\n");
  // info/exclude belongs to the repository's common git folder, so the rule also holds in the
  // linked worktree and needs no commit. An untracked file without it would show up in git's
  // status.
  write_text(worktree + "/build/out.bin", "artefact");
  ScanItem wt = item("wt", worktree, ItemCategory::kWorktree, 1234);
  wt.parentRepo = repo;

  CleanupResult result = delete_items({wt}, DeleteMode::kPermanent, context_);
  ASSERT_TRUE(result.outcomes[0].success) << result.outcomes[0].error.value_or("");
  EXPECT_EQ(result.totalFreedBytes, 1234u);
  EXPECT_FALSE(present(worktree));
  // The folder and its registration both have to go. A folder deleted alone would remain in git's
  // list as prunable.
  EXPECT_EQ(worktree_list(repo).find(worktree), std::string::npos);
  EXPECT_TRUE(present(repo + "/.git"));
}

// A registration that has to stay once its worktree is deleted (locked meanwhile, here) is
// named in a warning, not dropped silently.
TEST_F(DeleteItemsTest, WarnsWhenAWorktreesRegistrationStaysAfterItsRemoval) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "feature"});
  const std::string registration = sandbox_.registration_of(repo, worktree);
  ScanItem wt = item("wt", worktree, ItemCategory::kWorktree, 1234);
  wt.parentRepo = repo;
  RemovalContext context = context_;
  // The lock is written from the callback because a worktree that is locked beforehand is refused
  // outright, as RefusesALockedWorktreeInEitherMode shows. git reads a file called "locked" in the
  // registration as the lock and its text as the reason.
  context.before_removal = [&](const std::string& path) {
    if (path == worktree) write_text(registration + "/locked", "kept on purpose");
  };

  CleanupResult result = delete_items({wt}, DeleteMode::kPermanent, context);
  // Still a success with the full 1234 bytes: the checkout is gone, and the registration that
  // stays is reported as a warning, not as a failure.
  ASSERT_TRUE(result.outcomes[0].success) << result.outcomes[0].error.value_or("");
  EXPECT_EQ(result.totalFreedBytes, 1234u);
  EXPECT_FALSE(present(worktree));
  EXPECT_TRUE(present(registration + "/locked"));
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_NE(result.warnings[0].find(registration), std::string::npos) << result.warnings[0];
  EXPECT_NE(result.warnings[0].find("locked"), std::string::npos) << result.warnings[0];
}

// A FIFO that nobody writes is never opened for reading on the way to a removal (the read would
// wait for ever): a worktree's ".git" that is a FIFO when the removal starts, a registration's
// "gitdir" swapped for one once the checks have passed, and orphaned metadata whose "gitdir" is
// one. The removal finishes, and a registration whose "gitdir" cannot be read stays.
TEST_F(DeleteItemsTest, NeverWaitsOnAFifoInAWorktreeOrItsRegistration) {
  // mkfifo fails when the name already exists, so the old file goes first. The ASSERT only leaves
  // this lambda, not the test that calls it.
  const auto make_fifo = [](const std::string& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
  };
  struct Case {
    const char* name;
    DeleteMode mode;
    const char* fifo;  // ".git", "gitdir at removal" or "orphaned gitdir"
    bool removed;
  };
  // The two .git rows differ by mode: the Trash moves a worktree whose .git is a FIFO, the
  // permanent removal refuses it. In the swap row the checkout goes, as it was checked before the
  // swap, and only the registration stays. Orphaned metadata is refused in both modes. A removal
  // that opened one of the FIFOs would hang the test instead of failing it.
  const Case cases[] = {
      {"worktree .git, trash", DeleteMode::kRecycleBin, ".git", true},
      {"worktree .git, permanent", DeleteMode::kPermanent, ".git", false},
      {"registration gitdir swapped at removal, permanent", DeleteMode::kPermanent,
       "gitdir at removal", true},
      {"orphaned registration's gitdir, permanent", DeleteMode::kPermanent, "orphaned gitdir",
       false},
      {"orphaned registration's gitdir, trash", DeleteMode::kRecycleBin, "orphaned gitdir", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string fifo = c.fifo;
    // A repository each: git itself would wait on the FIFO of an earlier case.
    const std::string repo = sandbox_.init_repo("repo-" + std::to_string(n));
    const std::string worktree =
        sandbox_.add_worktree(repo, sandbox_.path("wt-fifo-" + std::to_string(n)), {"-b", "fifo"});
    ++n;
    // Looked up before a FIFO is put in place, since git could wait on one afterwards.
    const std::string registration = sandbox_.registration_of(repo, worktree);
    ScanItem wt = item("wt", worktree, ItemCategory::kWorktree);
    wt.parentRepo = repo;
    RemovalContext context = context_;
    if (fifo == ".git") make_fifo(worktree + "/.git");
    if (fifo == "gitdir at removal") {
      context.before_removal = [&](const std::string& path) {
        if (path == worktree) make_fifo(registration + "/gitdir");
      };
    }
    // Deleting the checkout is what makes the registration an orphan. The item is then built anew
    // for the registration's own path, so the repository has to be set a second time.
    if (fifo == "orphaned gitdir") {
      GitSandbox::remove_tree(worktree);
      make_fifo(registration + "/gitdir");
      wt = item("meta", registration, ItemCategory::kOrphanedGitMeta);
      wt.parentRepo = repo;
    }

    CleanupResult result = delete_items({wt}, c.mode, context);
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_EQ(result.outcomes[0].success, c.removed) << result.outcomes[0].error.value_or("");
    if (fifo != ".git") {
      EXPECT_TRUE(present(registration)) << "a registration whose gitdir cannot be read stays";
    }
    // The checkout was deleted but its registration was not, and the one warning has to name the
    // folder left behind.
    if (fifo == "gitdir at removal") {
      ASSERT_EQ(result.warnings.size(), 1u);
      EXPECT_NE(result.warnings[0].find(registration), std::string::npos) << result.warnings[0];
    }
  }
}

// A checkout holding an entry that cannot go is refused before anything of it is deleted, naming
// that entry: the checkout stays whole, git still knows it, and its registration stays.
TEST_F(DeleteItemsTest, RefusesAPermanentWorktreeRemovalUpFrontWhenAnEntryCannotGo) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "feature"});
  const std::string registration = sandbox_.registration_of(repo, worktree);
  // Build output the repository ignores, so the checkout is clean to git.
  write_text(repo + "/.git/info/exclude", "build/\n");
  const std::string pinned_file = worktree + "/build/cache/keep.bin";
  write_text(pinned_file, "kept by its owner");
  write_text(worktree + "/build/other.o", "o");
  // The immutable flag stops even root from unlinking the file, which ordinary permissions would
  // not. Setting it needs a privilege and a file system that supports it, so the test is skipped
  // where the command fails.
  if (!platform::run_child({"chattr", "+i", pinned_file}).ok()) {
    GTEST_SKIP() << "chattr +i does not work here";
  }
  ScanItem wt = item("wt", worktree, ItemCategory::kWorktree, 1234);
  wt.parentRepo = repo;

  CleanupResult result = delete_items({wt}, DeleteMode::kPermanent, context_);
  // The flag is taken off before the first expectation; otherwise the file would also resist the
  // removal of the sandbox.
  platform::run_child({"chattr", "-i", pinned_file});
  EXPECT_FALSE(result.outcomes[0].success);
  EXPECT_EQ(result.outcomes[0].error, "Failed to delete worktree: " + pinned_file +
                                          ": is immutable (chattr +i); nothing was removed");
  // A sibling of the immutable file in the same build folder. A removal that deleted as it went
  // and stopped at the first error could have taken it already; its survival shows that the
  // refusal came before the first deletion.
  EXPECT_EQ(read_text(worktree + "/build/other.o"), "o");
  EXPECT_TRUE(present(worktree + "/README.md"));
  EXPECT_TRUE(present(registration + "/gitdir"));
  EXPECT_EQ(sandbox_.git(worktree, {"status", "--porcelain"}), "");
}

// The item claims to be a worktree, but its folder has no .git and the repository it names is a
// plain folder, so git has nothing to remove it by. The leftover is deleted directly all the same
// and its 77 bytes are counted.
TEST_F(DeleteItemsTest, DeletesDirectlyWhenGitCannotRemoveAnUnregisteredFolder) {
  const std::string not_a_repo = sandbox_.path("plain");
  fs::create_directories(not_a_repo);
  const std::string folder = sandbox_.path("leftover");
  write_text(folder + "/file.txt", "x");
  ScanItem wt = item("wt", folder, ItemCategory::kWorktree, 77);
  wt.parentRepo = not_a_repo;

  CleanupResult result = delete_items({wt}, DeleteMode::kPermanent, context_);
  EXPECT_TRUE(result.outcomes[0].success) << result.outcomes[0].error.value_or("");
  EXPECT_EQ(result.outcomes[0].freedBytes, 77u);
  EXPECT_FALSE(present(folder));
}

// Someone locked the worktree to keep it: neither mode takes it, whether the item names its
// repository or not, and nothing of it reaches the Trash.
TEST_F(DeleteItemsTest, RefusesALockedWorktreeInEitherMode) {
  struct Case {
    const char* name;
    DeleteMode mode;
    const char* failure;
  };
  const Case cases[] = {
      {"permanent", DeleteMode::kPermanent, "Failed to delete worktree: "},
      {"trash", DeleteMode::kRecycleBin, "Failed to move worktree to Trash: "},
  };
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree =
      sandbox_.add_worktree(repo, sandbox_.path("wt-locked"), {"-b", "locked"});
  sandbox_.git(repo, {"worktree", "lock", "--reason", "on a USB disk", worktree});
  ScanItem wt = item("wt", worktree, ItemCategory::kWorktree);
  wt.parentRepo = repo;
  // The same checkout without a repository in the item, so the lock has to be found starting from
  // the worktree's own folder.
  ScanItem no_repo = wt;
  no_repo.id = "no-repo";
  no_repo.parentRepo.reset();

  // One worktree serves both modes and both items, which works only because each attempt is
  // refused and leaves it whole.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CleanupResult result = delete_items({wt, no_repo}, c.mode, context_);
    ASSERT_EQ(result.outcomes.size(), 2u);
    for (const CleanupOutcome& outcome : result.outcomes) {
      EXPECT_FALSE(outcome.success) << outcome.id;
      // The whole text is compared: the prefix depends on the mode, while the reason after it is
      // the same for both.
      EXPECT_EQ(outcome.error, c.failure + worktree + " is a locked worktree") << outcome.id;
    }
    EXPECT_TRUE(present(worktree + "/README.md"));
    EXPECT_FALSE(present(trash_files() + "/wt-locked"));
    EXPECT_NE(worktree_list(repo).find(worktree), std::string::npos);
  }
}

// Two bystanders have registrations whose folders are gone, one with a commit held nowhere else. A
// general "git worktree prune" after a removal would drop both, so the test shows that a removal
// touches only the registration of its own worktree.
TEST_F(DeleteItemsTest, RemovingOneWorktreeLeavesEveryOtherRegistrationAlone) {
  const std::string repo = sandbox_.init_repo("repo");
  // A worktree on a drive that is not plugged in: its folder is simply not there.
  const std::string away = sandbox_.add_worktree(repo, sandbox_.path("usb/wt-away"), {"--detach"});
  sandbox_.commit(away, "only-here.txt");
  const std::string away_registration = sandbox_.registration_of(repo, away);
  // Removes the parent folder as well, as when a whole mount point disappears.
  GitSandbox::remove_tree(sandbox_.path("usb"));
  const std::string deleted = sandbox_.add_worktree(repo, sandbox_.path("wt-deleted"), {"-b", "d"});
  const std::string deleted_registration = sandbox_.registration_of(repo, deleted);
  GitSandbox::remove_tree(deleted);

  struct Case {
    const char* name;
    DeleteMode mode;
    bool vanished;           // the worktree folder is already gone when the removal starts
    bool registration_goes;  // only a worktree deleted for good takes its registration along
  };
  const Case cases[] = {{"permanent", DeleteMode::kPermanent, false, true},
                        {"trash", DeleteMode::kRecycleBin, false, false},
                        {"already gone", DeleteMode::kPermanent, true, false}};
  for (const Case& c : cases) {
    // The first letter of the row's name makes the branches px, tx and ax. They must differ,
    // because "-b" refuses a branch that exists already, and the trashed and vanished rows leave
    // theirs behind.
    const std::string chosen =
        sandbox_.add_worktree(repo, sandbox_.path(std::string("wt-chosen-") + c.name),
                              {"-b", c.name[0] + std::string("x")});
    const std::string chosen_registration = sandbox_.registration_of(repo, chosen);
    if (c.vanished) GitSandbox::remove_tree(chosen);
    ScanItem wt = item(c.name, chosen, ItemCategory::kWorktree);
    wt.parentRepo = repo;

    CleanupResult result = delete_items({wt}, c.mode, context_);
    // Permanent: the folder and the registration go. Trash: the folder goes and the registration
    // stays. Already gone: the attempt fails as not found and the registration stays. The folder
    // is absent afterwards in all three rows, so the outcome and the registration are what tell
    // them apart.
    EXPECT_EQ(result.outcomes[0].success, !c.vanished)
        << c.name << ": " << result.outcomes[0].error.value_or("");
    EXPECT_FALSE(present(chosen)) << c.name;
    EXPECT_EQ(present(chosen_registration), !c.registration_goes) << c.name;
    EXPECT_TRUE(present(away_registration + "/gitdir")) << c.name;
    EXPECT_TRUE(present(deleted_registration + "/gitdir")) << c.name;
  }

  // A registration can still be removed when it is the item itself. Of the two orphans only the
  // chosen one goes; the one with the unique commit stays in git's list.
  ScanItem meta = item("meta", deleted_registration, ItemCategory::kOrphanedGitMeta);
  meta.parentRepo = repo;
  CleanupResult result = delete_items({meta}, DeleteMode::kPermanent, context_);
  ASSERT_TRUE(result.outcomes[0].success) << *result.outcomes[0].error;
  EXPECT_FALSE(present(deleted_registration));
  EXPECT_TRUE(present(away_registration + "/gitdir"));
  EXPECT_NE(worktree_list(repo).find(away), std::string::npos);
}

// A main checkout keeps its whole history in .git, so deleting it as if it were a linked worktree
// would lose every commit that exists only there. The parent repository named by the item must not
// change the answer, be it the checkout itself, an unrelated one or none.
TEST_F(DeleteItemsTest, RefusesAMainCheckoutWithItsHistory) {
  const std::string repo = sandbox_.init_repo("main-repo");
  const std::string other = sandbox_.init_repo("other-repo");
  struct Case {
    const char* name;
    std::optional<std::string> parent_repo;
  };
  const Case cases[] = {
      {"its own repository", repo}, {"another repository", other}, {"no repository", std::nullopt}};
  for (const Case& c : cases) {
    ScanItem main = item(c.name, repo, ItemCategory::kWorktree);
    main.parentRepo = c.parent_repo;
    CleanupResult result = delete_items({main}, DeleteMode::kPermanent, context_);
    EXPECT_FALSE(result.outcomes[0].success) << c.name;
    // rfind with position 0 can match only at the very start, so this is a test for a prefix; the
    // same form is used further down where the rest of the text may vary.
    EXPECT_EQ(result.outcomes[0].error.value_or("").rfind("Failed to delete worktree: ", 0), 0u)
        << c.name << ": " << result.outcomes[0].error.value_or("");
    EXPECT_TRUE(present(repo + "/.git/HEAD")) << c.name;
    EXPECT_TRUE(present(repo + "/README.md")) << c.name;
  }
}

// The Trash is an undo: a worktree moved there keeps its registration (git lists it prunable
// and keeps it for its own grace), so putting the folder back gives a working checkout with the
// commits only its detached HEAD held, even after git collected its garbage meanwhile.
TEST_F(DeleteItemsTest, TrashesAWorktreeAndARestoreGivesBackAWorkingCheckout) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt-trash"), {"--detach"});
  const std::string only_here = sandbox_.commit(worktree, "only-here.txt");
  write_text(worktree + "/staged.txt", "staged work");
  // The file is staged but not committed. The index lies in the registration, not in the checkout,
  // so the "A" status after the restore shows that the index survived too.
  sandbox_.git(worktree, {"add", "staged.txt"});
  const std::string registration = sandbox_.registration_of(repo, worktree);
  ScanItem wt = item("wt", worktree, ItemCategory::kWorktree, 10);
  wt.parentRepo = repo;

  CleanupResult result = delete_items({wt}, DeleteMode::kRecycleBin, context_);
  ASSERT_TRUE(result.outcomes[0].success) << result.outcomes[0].error.value_or("");
  EXPECT_EQ(result.outcomes[0].freedBytes, 10u);
  EXPECT_FALSE(present(worktree));
  EXPECT_TRUE(present(trash_files() + "/wt-trash/README.md"));
  EXPECT_TRUE(present(registration + "/gitdir")) << "the registration stays";
  EXPECT_NE(worktree_list(repo).find("prunable"), std::string::npos);
  // Prunes unreachable objects without the usual delay. The commit is reachable only through the
  // detached HEAD in the registration, so it would be deleted here if the registration had gone
  // with the folder.
  sandbox_.git(repo, {"gc", "--quiet", "--prune=now"});

  // Put back at exactly the old path, because the registration's gitdir names that path; the entry
  // then stops being listed as prunable, which the last expectation checks.
  fs::rename(trash_files() + "/wt-trash", worktree);
  EXPECT_EQ(sandbox_.git(worktree, {"rev-parse", "HEAD"}), only_here);
  EXPECT_EQ(sandbox_.git(worktree, {"status", "--porcelain"}), "A  staged.txt");
  EXPECT_EQ(sandbox_.git(repo, {"cat-file", "-t", only_here}), "commit");
  EXPECT_EQ(worktree_list(repo).find("prunable"), std::string::npos);
}

TEST_F(DeleteItemsTest, RemovesOrphanedMetadataAndCountsItsScannedSize) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt-orphan"), {"-b", "o"});
  const std::string registration = sandbox_.registration_of(repo, worktree);
  // The folder is deleted behind git's back, so git keeps the registration and it becomes an
  // orphan.
  GitSandbox::remove_tree(worktree);
  ScanItem meta = item("meta", registration, ItemCategory::kOrphanedGitMeta, 4096);
  meta.parentRepo = repo;

  CleanupResult result = delete_items({meta}, DeleteMode::kPermanent, context_);
  ASSERT_TRUE(result.outcomes[0].success) << result.outcomes[0].error.value_or("");
  // The 4096 bytes come from the item, whatever the few small files of the registration add up to.
  EXPECT_EQ(result.outcomes[0].freedBytes, 4096u);
  EXPECT_FALSE(present(registration));
}

TEST_F(DeleteItemsTest, RefusesLockedOrphanedMetadataInBothModes) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree =
      sandbox_.add_worktree(repo, sandbox_.path("wt-away"), {"-b", "away"});
  // Locked while the checkout still exists; the lock then outlives the folder. It tells git to
  // keep the registration of a worktree that is away for now, so it has to hold back a removal of
  // the metadata too.
  sandbox_.git(repo, {"worktree", "lock", worktree});
  const std::string registration = sandbox_.registration_of(repo, worktree);
  GitSandbox::remove_tree(worktree);
  ScanItem meta = item("meta", registration, ItemCategory::kOrphanedGitMeta);
  meta.parentRepo = repo;

  CleanupResult permanent = delete_items({meta}, DeleteMode::kPermanent, context_);
  // The second call can use the same item because the first one is expected to leave the
  // registration untouched. Each mode has its own prefix in the error text.
  CleanupResult trash = delete_items({meta}, DeleteMode::kRecycleBin, context_);
  EXPECT_FALSE(permanent.outcomes[0].success);
  EXPECT_EQ(permanent.outcomes[0].error.value_or("").rfind("Failed to delete metadata: ", 0), 0u)
      << permanent.outcomes[0].error.value_or("");
  EXPECT_FALSE(trash.outcomes[0].success);
  EXPECT_EQ(trash.outcomes[0].error.value_or("").rfind("Failed to move to Trash: ", 0), 0u)
      << trash.outcomes[0].error.value_or("");
  EXPECT_TRUE(present(registration + "/locked"));
}

// A single file and a nested folder go in one request. The claimed sizes 3 and 1 add up to the
// total of 4, although each file holds other amounts than a disk would report for it.
TEST_F(DeleteItemsTest, RemovesCacheFilesAndFoldersPermanently) {
  const std::string file = sandbox_.path("cache/one.bin");
  const std::string folder = sandbox_.path("cache/dir");
  write_text(file, "abc");
  write_text(folder + "/a/b.txt", "b");

  CleanupResult result = delete_items(
      {item("file", file, ItemCategory::kCache, 3), item("dir", folder, ItemCategory::kCache, 1)},
      DeleteMode::kPermanent, context_);
  EXPECT_EQ(result.succeeded, 2u);
  EXPECT_EQ(result.totalFreedBytes, 4u);
  EXPECT_FALSE(present(file));
  EXPECT_FALSE(present(folder));
}

TEST_F(DeleteItemsTest, RemovesOrTrashesALinkItemAsTheLink) {
  const std::string target = home_ + "/projects/real";
  write_text(target + "/keep.txt", "precious");
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    const std::string link =
        sandbox_.path(std::string("cache/link-") + (mode == DeleteMode::kPermanent ? "p" : "t"));
    // The link is created directly, without write_text, so its parent folder has to be made first.
    fs::create_directories(fs::path(link).parent_path());
    fs::create_directory_symlink(target, link);
    CleanupResult result = delete_items({item("link", link, ItemCategory::kCache)}, mode, context_);
    EXPECT_TRUE(result.outcomes[0].success) << result.outcomes[0].error.value_or("");
    EXPECT_FALSE(present(link));
    // Deleting through the link instead of unlinking it would empty the folder it points to, so
    // the target's file is read back after each mode.
    EXPECT_EQ(read_text(target + "/keep.txt"), "precious");
  }
  // is_symlink looks at the entry itself, so this shows that the Trash received the link and not a
  // copy of the folder behind it.
  EXPECT_TRUE(fs::is_symlink(trash_files() + "/link-t"));
}

TEST_F(DeleteItemsTest, TrashesACacheFolderIntoTheHomeTrash) {
  const std::string folder = sandbox_.path("cache/sessions");
  write_text(folder + "/s.json", "{}");
  CleanupResult result = delete_items({item("s", folder, ItemCategory::kSessionData, 2)},
                                      DeleteMode::kRecycleBin, context_);
  ASSERT_TRUE(result.outcomes[0].success) << result.outcomes[0].error.value_or("");
  EXPECT_EQ(read_text(trash_files() + "/sessions/s.json"), "{}");
  // The Trash layout of desktop systems pairs files/NAME with info/NAME.trashinfo, which records
  // where the entry came from; a file manager needs that record to restore it.
  EXPECT_TRUE(present(home_ + "/.local/share/Trash/info/sessions.trashinfo"));
}

// Nothing removes duplicates from the request: the first entry deletes the folder and counts 50
// bytes, the second finds nothing there and succeeds with 0. The total stays 50, though two
// successes are reported.
TEST_F(DeleteItemsTest, CountsTheSameItemOnceAndTheSecondAsGone) {
  const std::string folder = sandbox_.path("cache/twice");
  write_text(folder + "/x", "x");
  ScanItem twice = item("twice", folder, ItemCategory::kCache, 50);
  CleanupResult result = delete_items({twice, twice}, DeleteMode::kPermanent, context_);
  EXPECT_EQ(result.succeeded, 2u);
  EXPECT_EQ(result.outcomes[0].freedBytes, 50u);
  EXPECT_EQ(result.outcomes[1].freedBytes, 0u);
  EXPECT_EQ(result.totalFreedBytes, 50u);
}

TEST_F(DeleteItemsTest, SaturatesTheFreedTotal) {
  // Two halves of 2^63 make 2^64, one more than 64 bits can hold. A plain sum would wrap to 0; the
  // saturating one stops at the largest value.
  const std::uint64_t half = std::uint64_t{1} << 63;
  write_text(sandbox_.path("cache/a"), "a");
  write_text(sandbox_.path("cache/b"), "b");
  CleanupResult result =
      delete_items({item("a", sandbox_.path("cache/a"), ItemCategory::kCache, half),
                    item("b", sandbox_.path("cache/b"), ItemCategory::kCache, half)},
                   DeleteMode::kPermanent, context_);
  EXPECT_EQ(result.totalFreedBytes, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_add(std::numeric_limits<std::uint64_t>::max(), 1),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(saturating_add(2, 3), 5u);
}

// A reason is enough for a warning even when the session is inactive, and an active session is
// enough without a reason, in which case a general phrase fills the brackets. The third row adds
// the protected_active risk to a live session: it is still removed and gets the same text. An
// orphaned item without a reason gives no warning.
TEST_F(DeleteItemsTest, WarnsAboutInUseItemsOnly) {
  struct Case {
    const char* name;
    SessionState state;
    RiskLevel risk;
    std::optional<std::string> reason;
    std::string expected;
  };
  const std::string path = sandbox_.path("cache/w");
  const Case cases[] = {
      {"inactive with reason", SessionState::kInactiveSession, RiskLevel::kSafeZeroLoss,
       "cwd of pid 42",
       "In-use item removed (cwd of pid 42): 'w' (" + path +
           ") \xE2\x80\x94 active process environment may be affected."},
      {"active without reason", SessionState::kActive, RiskLevel::kSafeZeroLoss, std::nullopt,
       "In-use item removed (active session or protected item): 'w' (" + path +
           ") \xE2\x80\x94 active process environment may be affected."},
      {"live session, protected_active risk", SessionState::kActive, RiskLevel::kProtectedActive,
       std::nullopt,
       "In-use item removed (active session or protected item): 'w' (" + path +
           ") \xE2\x80\x94 active process environment may be affected."},
      {"orphaned and safe", SessionState::kOrphaned, RiskLevel::kSafeZeroLoss, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // Each row deletes the folder, so it is made again for the next one.
    write_text(path + "/f", "x");
    ScanItem w = item("w", path, ItemCategory::kCache);
    w.sessionState = c.state;
    w.riskLevel = c.risk;
    w.activeReason = c.reason;
    CleanupResult result = delete_items({w}, DeleteMode::kPermanent, context_);
    ASSERT_TRUE(result.outcomes[0].success) << c.name;
    if (c.expected.empty()) {
      EXPECT_TRUE(result.warnings.empty()) << c.name;
    } else {
      EXPECT_EQ(result.warnings, std::vector<std::string>{c.expected}) << c.name;
    }
  }
}

TEST_F(DeleteItemsTest, ReportsAFailedRemovalWithTheSystemsText) {
  // A file that even root cannot unlink.
  ScanItem odd = item("odd", "/proc/self/status", ItemCategory::kCache);
  CleanupResult result = delete_items({odd}, DeleteMode::kPermanent, context_);
  EXPECT_FALSE(result.outcomes[0].success);
  const std::string error = result.outcomes[0].error.value_or("");
  // Only the prefix is compared, and then that something follows it, because the words after it
  // come from the system.
  EXPECT_EQ(error.rfind("Failed to remove file: ", 0), 0u) << error;
  EXPECT_GT(error.size(), std::string("Failed to remove file: ").size()) << error;
  EXPECT_EQ(result.outcomes[0].freedBytes, 0u);
  EXPECT_EQ(result.failed, 1u);
}

TEST_F(DeleteItemsTest, NeverCrossesIntoAMountedFileSystem) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string folder = sandbox_.path("cache/holder");
  write_text(folder + "/plain.txt", "x");
  test_support::TmpfsMount mount(folder + "/mnt");
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  write_text(mount.folder() + "/mounted.txt", "mounted data");
  // context_ was built in the constructor, before the mount, so these tests need a context of
  // their own made afterwards.
  platform::KnownFolders folders;
  folders.profile = home_;
  folders.local_data = home_ + "/.local/share";
  RemovalContext context = removal_context(folders);  // knows the new mount

  // The refusal has to cover the whole folder: plain.txt lies on the outer file system and could
  // be deleted, but its survival shows that the removal did not start on the part it could reach.
  // The folder is still whole for the second mode.
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    CleanupResult result =
        delete_items({item("holder", folder, ItemCategory::kCache)}, mode, context);
    EXPECT_FALSE(result.outcomes[0].success);
    EXPECT_EQ(read_text(mount.folder() + "/mounted.txt"), "mounted data");
    EXPECT_TRUE(present(folder + "/plain.txt"));
  }
}

TEST_F(DeleteItemsTest, TrashesAnItemOnAnotherFileSystemIntoThatVolumesTrash) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  test_support::TmpfsMount mount(sandbox_.path("volume"));
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  write_text(mount.folder() + "/cache/blob", "on tmpfs");
  platform::KnownFolders folders;
  folders.profile = home_;
  folders.local_data = home_ + "/.local/share";
  RemovalContext context = removal_context(folders);

  CleanupResult result =
      delete_items({item("blob", mount.folder() + "/cache/blob", ItemCategory::kCache)},
                   DeleteMode::kRecycleBin, context);
  ASSERT_TRUE(result.outcomes[0].success) << result.outcomes[0].error.value_or("");
  // A rename cannot cross file systems, so the entry goes into a Trash at the top of its own
  // volume. The folder's name ends in the user id, so this expectation holds when the test runs as
  // uid 0.
  EXPECT_EQ(read_text(mount.folder() + "/.Trash-0/files/blob"), "on tmpfs");
  // The home Trash must stay empty; an entry there would mean that the data had been copied
  // across.
  EXPECT_FALSE(present(trash_files() + "/blob"));
}

// A link can carry a worktree item's path while the checkout itself lies elsewhere. Only the link
// may go. The checkout holds a file git has not recorded, so following the link would lose work,
// and its registration has to remain in the list as well.
TEST_F(DeleteItemsTest, RemovesAWorktreeLinkAsTheLinkAndKeepsTheWorktreeItNames) {
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree =
      sandbox_.add_worktree(repo, sandbox_.path("wt-target"), {"-b", "target"});
  write_text(worktree + "/work.txt", "uncommitted work");
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    const std::string name = mode == DeleteMode::kPermanent ? "permanent" : "recycle bin";
    const std::string link =
        sandbox_.path(mode == DeleteMode::kPermanent ? "wt-link-p" : "wt-link-t");
    // One link name per mode, both pointing to the same worktree, which has to survive the first
    // pass to serve the second.
    fs::create_directory_symlink(worktree, link);
    ScanItem wt = item("link", link, ItemCategory::kWorktree);
    wt.parentRepo = repo;

    CleanupResult result = delete_items({wt}, mode, context_);
    EXPECT_TRUE(result.outcomes[0].success)
        << name << ": " << result.outcomes[0].error.value_or("");
    EXPECT_FALSE(present(link)) << name;
    EXPECT_EQ(read_text(worktree + "/work.txt"), "uncommitted work") << name;
    EXPECT_NE(worktree_list(repo).find("worktree " + worktree), std::string::npos) << name;
  }
}

TEST_F(DeleteItemsTest, RefusesOrphanedMetadataWhoseWorktreeStillExists) {
  // A report can be older than the disk: the worktree came back (a drive mounted again) and
  // its registration now holds its index and HEAD.
  const std::string repo = sandbox_.init_repo("repo");
  const std::string worktree = sandbox_.add_worktree(repo, sandbox_.path("wt-back"), {"-b", "b"});
  const std::string registration = sandbox_.registration_of(repo, worktree);
  struct Case {
    const char* name;
    DeleteMode mode;
    std::optional<std::string> parent_repo;
    const char* text;
  };
  // The refusal must rest on the worktree found on disk, not on the item: the third row names no
  // repository and is refused like the others. The mode changes only the prefix.
  const Case cases[] = {
      {"permanent", DeleteMode::kPermanent, repo, "Failed to delete metadata: "},
      {"recycle bin", DeleteMode::kRecycleBin, repo, "Failed to move to Trash: "},
      {"no repository known", DeleteMode::kPermanent, std::nullopt, "Failed to delete metadata: "},
  };
  for (const Case& c : cases) {
    ScanItem meta = item("meta", registration, ItemCategory::kOrphanedGitMeta);
    meta.parentRepo = c.parent_repo;
    CleanupResult result = delete_items({meta}, c.mode, context_);
    EXPECT_FALSE(result.outcomes[0].success) << c.name;
    EXPECT_EQ(result.outcomes[0].error.value_or("").rfind(c.text, 0), 0u)
        << c.name << ": " << result.outcomes[0].error.value_or("");
    EXPECT_TRUE(present(registration + "/HEAD")) << c.name;
  }
  // Asking git from inside the checkout shows that the registration still works as a whole, beyond
  // the HEAD file being there.
  EXPECT_EQ(sandbox_.git(worktree, {"rev-parse", "--abbrev-ref", "HEAD"}), "b");

  // Newer git writes the worktree's place relative to the registration.
  write_text(registration + "/gitdir",
             fs::relative(worktree + "/.git", registration).string() + "\n");
  // The path is now of the form ../../../../wt-back/.git and has to be resolved from the
  // registration's folder. Read from the process's current folder it would name nothing, the
  // worktree would look gone, and its HEAD and index would be deleted.
  ScanItem meta = item("meta", registration, ItemCategory::kOrphanedGitMeta);
  CleanupResult result = delete_items({meta}, DeleteMode::kPermanent, context_);
  EXPECT_FALSE(result.outcomes[0].success) << "relative gitdir";
  EXPECT_TRUE(present(registration + "/HEAD")) << "relative gitdir";
}

TEST_F(DeleteItemsTest, RefusesACheckoutWhoseGitFolderLivesElsewhere) {
  // `.git` is a file here too, but it names a repository or a submodule's git folder, not a
  // worktree registration: deleting the folder would take a main checkout's files.
  const std::string separate = sandbox_.path("separate");
  // Makes a main checkout whose .git is a small file naming separate.git. Having a .git file is
  // therefore no proof of being a linked worktree; what the file points to has to be looked at.
  sandbox_.git(sandbox_.root(), {"init", "-q", "-b", "main", "--separate-git-dir",
                                 sandbox_.path("separate.git"), separate});
  write_text(separate + "/notes.txt", "uncommitted");
  // Run with and without a parent repository, since the refusal must come from the checkout
  // itself. The notes were never committed, so a deletion could not be undone from separate.git.
  for (bool with_repo : {true, false}) {
    ScanItem main = item("separate", separate, ItemCategory::kWorktree);
    if (with_repo) main.parentRepo = separate;
    CleanupResult result = delete_items({main}, DeleteMode::kPermanent, context_);
    EXPECT_FALSE(result.outcomes[0].success) << with_repo;
    EXPECT_EQ(result.outcomes[0].error.value_or("").rfind("Failed to delete worktree: ", 0), 0u)
        << with_repo << ": " << result.outcomes[0].error.value_or("");
    EXPECT_EQ(read_text(separate + "/notes.txt"), "uncommitted") << with_repo;
  }
}

TEST_F(DeleteItemsTest, NeverRemovesWhatAPathCutAtANulByteWouldName) {
  const std::string keep = sandbox_.path("cache/keep");
  write_text(keep + "/precious.txt", "precious");
  // The NUL is added as a string of length 1, because a literal would end at it. A system call
  // given this path as a C string would see only the part before it, which is the folder to keep.
  const std::string odd = keep + std::string(1, '\0') + "junk";
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    CleanupResult result = delete_items({item("nul", odd, ItemCategory::kCache)}, mode, context_);
    EXPECT_FALSE(result.outcomes[0].success);
    EXPECT_EQ(read_text(keep + "/precious.txt"), "precious");
  }
  // Such a path is classed as protected, which is how the refusal comes about before anything on
  // disk is looked at by that name.
  EXPECT_TRUE(is_protected_path(odd, context_.protected_folders));
}

// A name that is not valid UTF-8 reaches the item as text with U+FFFD in it, which names
// nothing on disk: the removal must fail, not report a missing path as already gone.
TEST_F(DeleteItemsTest, FailsForANameThatIsNotValidUtf8InsteadOfCallingItGone) {
  // The folder on disk ends in the single byte 0xFF, while the item's path ends in the replacement
  // character. Looked up literally, the shown path does not exist, and by the rule for items
  // already gone that would be a success, though the folder is still there.
  const std::string real = sandbox_.path("cache/sess-\xff");
  write_text(real + "/data.bin", "data");
  const std::string shown = sandbox_.path("cache/sess-\xef\xbf\xbd");
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    CleanupResult result = delete_items({item("odd", shown, ItemCategory::kCache)}, mode, context_);
    ASSERT_EQ(result.outcomes.size(), 1u);
    EXPECT_FALSE(result.outcomes[0].success) << static_cast<int>(mode);
    EXPECT_EQ(result.failed, 1u);
    EXPECT_EQ(read_text(real + "/data.bin"), "data");
  }
  // A truly gone path without a replacement character still counts as gone.
  CleanupResult gone =
      delete_items({item("gone", sandbox_.path("cache/never-there"), ItemCategory::kCache)},
                   DeleteMode::kPermanent, context_);
  // The contrast: the same absence, but with an ordinary name, remains a success, so the rule for
  // the replacement character does not spill over to other paths.
  EXPECT_TRUE(gone.outcomes[0].success);
}

// An agent folder's entry that is a link (here to the home) makes the user's own folders look
// like items below it; a link on the way to any item, below the folder it was found under,
// must stop its removal, whatever the mode and category.
TEST_F(DeleteItemsTest, RefusesAnItemWhoseWayPassesThroughALinkBelowItsRoot) {
  // Keeps track of the home's own folders; own.lost() is compared with an empty list after each
  // row and mode, so a loss is reported with the row that caused it.
  test_support::OwnFolders own(home_);
  fs::create_directories(home_ + "/.codex/worktrees");
  // Three links lead into the home: one below an agent folder, one below a workspace root and one
  // at a place that belongs to no root. Through the first, .codex/worktrees/h/.ssh is really the
  // home's .ssh, though its text looks like an entry of the agent folder.
  fs::create_directory_symlink(home_, home_ + "/.codex/worktrees/h");
  const std::string workspace = sandbox_.path("ws");
  fs::create_directories(workspace + "/repo");
  fs::create_directory_symlink(home_ + "/Documents", workspace + "/repo/docs");
  fs::create_directories(sandbox_.path("elsewhere"));
  fs::create_directory_symlink(home_, sandbox_.path("elsewhere/hop"));
  // The workspace is passed as a root so that the link inside it counts as lying below one;
  // context_ does not know it.
  const RemovalContext context = removal_context(folders_, {workspace});
  struct Case {
    const char* name;
    std::string path;
    ItemCategory category;
  };
  // The categories vary because worktrees, registrations and caches have their own error texts and
  // might take different ways to the removal; the check has to stand before all of them. The last
  // row shows that a path under no known root is held to the same rule.
  const Case cases[] = {
      {"below an agent folder, as a worktree", home_ + "/.codex/worktrees/h/.ssh",
       ItemCategory::kWorktree},
      {"below an agent folder, as a cache", home_ + "/.codex/worktrees/h/Documents",
       ItemCategory::kCache},
      {"deeper below the link", home_ + "/.codex/worktrees/h/.config/app", ItemCategory::kCache},
      {"below a workspace root", workspace + "/repo/docs/thesis", ItemCategory::kWorktree},
      {"registration below a workspace root", workspace + "/repo/docs/thesis",
       ItemCategory::kOrphanedGitMeta},
      {"where no root is known", sandbox_.path("elsewhere/hop/Documents"), ItemCategory::kCache},
  };
  for (const Case& c : cases) {
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      const std::string row =
          std::string(c.name) + (mode == DeleteMode::kPermanent ? " (p)" : " (t)");
      CleanupResult result = delete_items({item("x", c.path, c.category)}, mode, context);
      ASSERT_EQ(result.outcomes.size(), 1u) << row;
      EXPECT_FALSE(result.outcomes[0].success) << row;
      const std::string error = result.outcomes[0].error.value_or("");
      EXPECT_NE(error.find("is a link below"), std::string::npos) << row << ": " << error;
      EXPECT_EQ(error.rfind("Failed to ", 0), 0u) << row << ": " << error;
      EXPECT_EQ(result.totalFreedBytes, 0u) << row;
      EXPECT_EQ(own.lost(), std::vector<std::string>{}) << row;
    }
  }
  // Both names would land in the home Trash if a Trash run had followed a link, so their absence
  // is checked once for the whole table.
  EXPECT_FALSE(present(trash_files() + "/.ssh"));
  EXPECT_FALSE(present(trash_files() + "/Documents"));
}

// The roots themselves, and the home folder with everything above it, are trusted as they
// are: a link there is the user's own arrangement, not something found below a root.
TEST_F(DeleteItemsTest, FollowsLinksInTheRootsAndAboveThem) {
  const std::string real_cursor = sandbox_.path("disk/cursor");
  fs::create_directories(real_cursor + "/worktrees/repo");
  fs::create_directory_symlink(real_cursor, home_ + "/.cursor");
  const std::string real_ws = sandbox_.path("disk/ws");
  // The target does not exist yet; the link dangles until the first write_text of its row creates
  // the folders behind it.
  fs::create_directory_symlink(real_ws, sandbox_.path("ws-link"));
  const std::string linked_home = sandbox_.path("home-link");
  fs::create_directory_symlink(home_, linked_home);
  // Only the profile goes through the link. The data folders keep their real paths, so trashed
  // items still arrive where trash_files() looks.
  platform::KnownFolders through_link = folders_;
  through_link.profile = linked_home;
  struct Case {
    const char* name;
    std::string path;
    std::string removed;  // what must be gone afterwards, as the real folder
    RemovalContext context;
  };
  // Each row pairs the path as the item spells it with the real folder behind it. For the first,
  // .cursor/worktrees/repo/wt is reached through the link .cursor and the folder to disappear is
  // disk/cursor/worktrees/repo/wt. The contexts differ because the roots do: the default one, one
  // with the linked workspace and one with the linked home.
  const Case cases[] = {
      {"agent folder that is a link", home_ + "/.cursor/worktrees/repo/wt",
       real_cursor + "/worktrees/repo/wt", context_},
      {"workspace root that is a link", sandbox_.path("ws-link/repo/cache"),
       real_ws + "/repo/cache", removal_context(folders_, {sandbox_.path("ws-link")})},
      {"home reached through a link", linked_home + "/projects/cache", home_ + "/projects/cache",
       removal_context(through_link)},
  };
  for (const Case& c : cases) {
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      const std::string row =
          std::string(c.name) + (mode == DeleteMode::kPermanent ? " (p)" : " (t)");
      // Written through the real path and made again for each mode, since the run before has taken
      // it away.
      write_text(c.removed + "/data.bin", "data");
      CleanupResult result =
          delete_items({item("x", c.path, ItemCategory::kCache)}, mode, c.context);
      EXPECT_TRUE(result.outcomes[0].success)
          << row << ": " << result.outcomes[0].error.value_or("");
      EXPECT_FALSE(present(c.removed)) << row;
      // The second and third rows both trash a folder called cache, so the files are cleared to
      // keep one row from meeting the other's entry.
      fs::remove_all(trash_files());
    }
  }
}

// A name that is not valid UTF-8 is shown with U+FFFD, so its text may equal a real name that
// holds U+FFFD: the text then names two entries, and removing one would be a guess.
TEST_F(DeleteItemsTest, RemovesOnlyTheEntryANameWithAReplacementCharacterStandsFor) {
  const std::string fffd = "\xef\xbf\xbd";
  const std::string old_one = sandbox_.path("cache/sess-\xff");
  const std::string fresh = sandbox_.path("cache/sess-" + fffd);
  write_text(old_one + "/old.bin", "old");
  write_text(fresh + "/work.txt", "fresh work");
  // The second pair puts the doubtful name on a folder along the way, while the last part, wt, is
  // the same in both. Checking only the item's own name would let this pair through.
  const std::string nested_old = sandbox_.path("nest/\xfe/wt");
  const std::string nested_fresh = sandbox_.path("nest/" + fffd + "/wt");
  write_text(nested_old + "/old.bin", "old");
  write_text(nested_fresh + "/work.txt", "fresh work");
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {{"the entry's own name", fresh}, {"a folder on the way", nested_fresh}};
  // Every attempt has to be refused, which is why four runs can share the two pairs and the
  // contents are compared once after the loop.
  for (const Case& c : cases) {
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      const std::string row =
          std::string(c.name) + (mode == DeleteMode::kPermanent ? " (p)" : " (t)");
      CleanupResult result =
          delete_items({item("x", c.path, ItemCategory::kCache)}, mode, context_);
      EXPECT_FALSE(result.outcomes[0].success) << row;
      const std::string error = result.outcomes[0].error.value_or("");
      EXPECT_NE(error.find("not valid UTF-8"), std::string::npos) << row << ": " << error;
    }
  }
  EXPECT_EQ(read_text(fresh + "/work.txt"), "fresh work");
  EXPECT_EQ(read_text(old_one + "/old.bin"), "old");
  EXPECT_EQ(read_text(nested_fresh + "/work.txt"), "fresh work");
  EXPECT_EQ(read_text(nested_old + "/old.bin"), "old");

  // Alone, a name that really holds U+FFFD is what its text says, and goes.
  fs::remove_all(old_one);
  // With the entries that hold the broken bytes gone, each text names one entry only, and the same
  // two paths that were refused above are now removed.
  fs::remove_all(sandbox_.path("nest/\xfe"));
  CleanupResult result = delete_items(
      {item("a", fresh, ItemCategory::kCache), item("b", nested_fresh, ItemCategory::kCache)},
      DeleteMode::kPermanent, context_);
  EXPECT_EQ(result.succeeded, 2u) << result.outcomes[0].error.value_or("")
                                  << result.outcomes[1].error.value_or("");
  EXPECT_FALSE(present(fresh));
  EXPECT_FALSE(present(nested_fresh));
}

// Pinned items, protected paths and permanent checkouts are refused whoever asks and in both
// modes; an active session is removed, with the in-use warning.
TEST_F(DeleteItemsTest, RefusesPermanentCheckoutsAndRemovesActiveOnesWithAWarning) {
  struct Case {
    const char* name;
    SessionState state;
    RiskLevel risk;
    bool permanent_branch;
    bool removed;
  };
  // The risk alone does not decide: protected_active is refused with a session that needs a look,
  // yet removed with an active one. The permanent branch mark is enough by itself, even on an
  // orphaned item rated as zero loss.
  const Case cases[] = {
      {"main checkout", SessionState::kProtected, RiskLevel::kProtectedActive, true, false},
      {"protected risk without a session", SessionState::kNeedsReview, RiskLevel::kProtectedActive,
       false, false},
      {"permanent branch marked alone", SessionState::kOrphaned, RiskLevel::kSafeZeroLoss, true,
       false},
      {"active session", SessionState::kActive, RiskLevel::kProtectedActive, false, true},
  };
  for (const Case& c : cases) {
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      // Every row and mode has its own repository, because a refused worktree stays and would keep
      // its path and its branch prod in use.
      const std::string repo = sandbox_.init_repo(std::string("repo-") + c.name +
                                                  (mode == DeleteMode::kPermanent ? "-p" : "-t"));
      const std::string worktree =
          sandbox_.add_worktree(repo, repo + "-prod", {"-b", "prod"}, "main");
      ScanItem wt = item(c.name, worktree, ItemCategory::kWorktree);
      wt.parentRepo = repo;
      wt.sessionState = c.state;
      wt.riskLevel = c.risk;
      wt.isPermanentBranch = c.permanent_branch;
      CleanupResult result = delete_items({wt}, mode, context_);
      EXPECT_EQ(result.outcomes[0].success, c.removed)
          << c.name << ": " << result.outcomes[0].error.value_or("");
      // A file inside the checkout is checked, not only the folder, so a removal that emptied it
      // and left the folder would be noticed.
      EXPECT_EQ(present(worktree + "/README.md"), !c.removed) << c.name;
      if (!c.removed) {
        EXPECT_EQ(result.outcomes[0].error, kProtectedPathText) << c.name;
        EXPECT_NE(worktree_list(repo).find(worktree), std::string::npos) << c.name;
      } else {
        EXPECT_EQ(result.warnings.size(), 1u) << c.name;
      }
    }
  }
}

// git's status does not see an ignored folder, so a worktree or clone inside a checkout is the
// program's to keep: the checkout holding a listed item that must stay is refused, naming it.
TEST_F(DeleteItemsTest, RefusesACheckoutHoldingAListedItemThatMustStay) {
  const std::string repo = sandbox_.init_repo("repo");
  // The rule is committed before the worktrees are made, so it is part of outer. git's status
  // there says nothing about .claude, and the nested worktree can be found only through the list
  // of scanned items.
  sandbox_.commit(repo, ".gitignore", ".claude/\n");
  const std::string outer = sandbox_.add_worktree(repo, sandbox_.path("outer"), {"-b", "outer"});
  const std::string nested =
      sandbox_.add_worktree(repo, outer + "/.claude/worktrees/y", {"-b", "nested"});
  write_text(nested + "/work.txt", "not committed");
  ScanItem outer_item = item("outer", outer, ItemCategory::kWorktree);
  outer_item.parentRepo = repo;
  // The outer item is given every fact that speaks for its removal, so a refusal can come only
  // from what lies inside it.
  outer_item.riskLevel = RiskLevel::kSafeZeroLoss;
  outer_item.isDirty = false;
  outer_item.unpushedCommits = 0;
  ScanItem nested_item = item("nested", nested, ItemCategory::kWorktree);
  nested_item.parentRepo = repo;
  struct Case {
    const char* name;
    std::function<void(ScanItem&)> make_kept;
  };
  // Each row adds a single reason to a copy of the nested item, so each reason has to be
  // sufficient on its own. The lock is passed on as an impact code, the others as plain fields.
  const Case cases[] = {
      {"pinned", [](ScanItem& i) { i.isPinned = true; }},
      {"dirty", [](ScanItem& i) { i.isDirty = true; }},
      {"active", [](ScanItem& i) { i.sessionState = SessionState::kActive; }},
      {"locked", [](ScanItem& i) { i.impactCode = "locked_worktree"; }},
  };
  for (const Case& c : cases) {
    ScanItem kept = nested_item;
    c.make_kept(kept);
    RemovalContext context = context_;
    // held_paths sees both items, but only the outer one is requested below: the nested item is
    // neither asked for nor removed, and still decides.
    context.held = held_paths({outer_item, kept});
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      CleanupResult result = delete_items({outer_item}, mode, context);
      EXPECT_FALSE(result.outcomes[0].success) << c.name;
      EXPECT_EQ(result.outcomes[0].error, kHoldsKeptItemText + nested) << c.name;
    }
  }
  EXPECT_EQ(read_text(nested + "/work.txt"), "not committed");

  ScanItem clean = nested_item;
  // Both facts are set here, which nested_item leaves open. With known values that show nothing to
  // lose, held_paths returns an empty list, so merely containing a listed worktree does not hold
  // the outer one back.
  clean.isDirty = false;
  clean.unpushedCommits = 0;
  RemovalContext context = context_;
  context.held = held_paths({outer_item, clean});
  EXPECT_TRUE(context.held.empty()) << "a clean nested worktree is no reason to keep the outer";
}

// What git could not tell about a listed checkout inside another is never read as "nothing to
// lose": the scan's own item for it holds the outer checkout back, in both modes.
TEST_F(DeleteItemsTest, RefusesACheckoutHoldingAListedItemGitCouldNotRead) {
  const std::string repo = sandbox_.init_repo("repo");
  sandbox_.commit(repo, ".gitignore", ".claude/\nvendor/\n");
  struct Case {
    const char* name;
    // Builds the nested entry inside `outer` and returns the scan's item for it.
    std::function<ScanItem(const std::string& outer)> nest;
    const char* impact;
  };
  const Case cases[] = {
      {"a worktree whose main repository moved away",
       [&](const std::string& outer) {
         // The worktree's .git file keeps naming a place inside the repository's old folder. After
         // the rename git cannot open it and cannot say whether plan.txt matters.
         const std::string away = sandbox_.init_repo("away");
         const std::string nested =
             sandbox_.add_worktree(away, outer + "/.claude/worktrees/moved", {"-b", "moved"});
         write_text(nested + "/plan.txt", "not committed");
         fs::rename(away, sandbox_.path("away-moved"));
         return scanned_worktree(nested, away);
       },
       "git_state_unknown"},
      {"a worktree whose .git file names nothing",
       [&](const std::string& outer) {
         const std::string nested =
             sandbox_.add_worktree(repo, outer + "/.claude/worktrees/broken", {"-b", "broken"});
         write_text(nested + "/plan.txt", "not committed");
         // Overwrites the pointer with a folder that does not exist. The repository itself is
         // intact here, so the two rows reach the same impact code from opposite ends.
         write_text(nested + "/.git", "gitdir: " + sandbox_.path("nowhere") + "\n");
         return scanned_worktree(nested, repo);
       },
       "git_state_unknown"},
      {"a registration kept for review in a nested clone",
       [&](const std::string& outer) {
         // A whole repository inside the ignored vendor folder. The commit made in lib-gone is
         // held only by the registration in the clone's .git, which lies inside outer; deleting
         // outer would destroy it, although the vanished worktree itself was elsewhere.
         const std::string clone = outer + "/vendor/lib";
         fs::create_directories(clone);
         sandbox_.git(clone, {"init", "-q", "-b", "main"});
         sandbox_.commit(clone, "lib.c", "int only_here;\n");
         const std::string gone =
             sandbox_.add_worktree(clone, sandbox_.path("lib-gone"), {"--detach"});
         sandbox_.commit(gone, "lib.c", "int only_in_the_gone_worktree;\n");
         GitSandbox::remove_tree(gone);
         const RepoScanResult scanned = scan_repo_worktrees(clone, {}, 0);
         // A failed expectation does not stop the lambda, so the empty case is caught in the next
         // line; the ASSERT on the impact code then ends the test.
         EXPECT_EQ(scanned.items.size(), 1u);
         return scanned.items.empty() ? ScanItem{} : scanned.items.front();
       },
       "git_meta_orphan_review"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string outer = sandbox_.add_worktree(
        repo, sandbox_.path("outer-" + std::to_string(n)), {"-b", "outer-" + std::to_string(n)});
    ++n;
    const ScanItem nested = c.nest(outer);
    // Makes sure that the scanner saw the state the row is meant to produce; a refusal for some
    // other reason would otherwise look like a pass.
    ASSERT_EQ(nested.impactCode, c.impact) << c.name;
    ScanItem outer_item = item("outer", outer, ItemCategory::kWorktree);
    outer_item.parentRepo = repo;
    RemovalContext context = context_;
    context.held = held_paths({outer_item, nested});
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      CleanupResult result = delete_items({outer_item}, mode, context);
      EXPECT_FALSE(result.outcomes[0].success) << c.name;
      // The error names the nested item's path, for the third row the registration inside the
      // clone, so the user can see what holds the checkout back.
      EXPECT_EQ(result.outcomes[0].error, kHoldsKeptItemText + nested.path) << c.name;
    }
    EXPECT_TRUE(present(nested.path)) << c.name;
    EXPECT_TRUE(present(outer + "/README.md")) << c.name;
  }
}

// A permanent removal keeps what git's own command kept without --force: changes never
// committed, as the scan knew them. The Trash, which can give them back, takes the worktree.
TEST_F(DeleteItemsTest, OnlyTheTrashTakesAWorktreeTheScanFoundDirty) {
  const std::string repo = sandbox_.init_repo("repo");
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    // Drives the names and the expectations alike: the permanent run must fail and leave notes.txt
    // in place, the Trash run must succeed and take it from there.
    const bool permanent = mode == DeleteMode::kPermanent;
    const std::string worktree =
        sandbox_.add_worktree(repo, sandbox_.path(permanent ? "wt-dirty-p" : "wt-dirty-t"),
                              {"-b", permanent ? "p" : "t"});
    write_text(worktree + "/notes.txt", "unsaved");
    ScanItem wt = item("wt", worktree, ItemCategory::kWorktree);
    wt.parentRepo = repo;
    // Set by hand, as the scan would report it. The untracked notes.txt makes the claim true on
    // disk as well.
    wt.isDirty = true;
    CleanupResult result = delete_items({wt}, mode, context_);
    EXPECT_EQ(result.outcomes[0].success, !permanent) << result.outcomes[0].error.value_or("");
    EXPECT_EQ(present(worktree + "/notes.txt"), permanent);
    if (permanent) {
      EXPECT_EQ(result.outcomes[0].error, "Failed to delete worktree: " + worktree +
                                              " has changes that were never committed; only the "
                                              "Trash may take it");
    }
  }
}

// Whatever an attacker swaps in for the worktree, its repository's "worktrees" folder or the
// registration, once the checks have passed, is never deleted: the checkout is deleted from
// the folder the walk reached, the registration from the repository without following a link,
// and each only when it is still the entry checked - in both modes.
TEST_F(DeleteItemsTest, NothingSwappedInDuringAWorktreeRemovalIsDeleted) {
  const std::string documents = home_ + "/Documents";
  struct Case {
    const char* name;
    const char* swapped;  // "worktree", "worktrees folder" or "registration"
  };
  const Case cases[] = {{"checkout", "worktree"},
                        {"worktrees", "worktrees folder"},
                        {"registration", "registration"}};
  for (const Case& c : cases) {
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      const bool permanent = mode == DeleteMode::kPermanent;
      const std::string label = std::string(c.name) + (permanent ? "-p" : "-t");
      SCOPED_TRACE(label);
      const std::string repo = sandbox_.init_repo("repo-" + label);
      const std::string worktree =
          sandbox_.add_worktree(repo, sandbox_.path("wt-" + label), {"-b", label}, "main");
      const std::string registration = sandbox_.registration_of(repo, worktree);
      // The registration's folder name is used again below Documents. When the worktrees folder
      // becomes a link to Documents, worktrees/NAME then leads to Documents/NAME, so a removal
      // that went by path would find something to delete.
      const std::string name = fs::path(registration).filename().string();
      // The folder a link would lead the removal to, holding what a person keeps.
      write_text(documents + "/" + name + "/precious.txt", "precious");
      // Named like a file of the checkout, so a removal working from a list of the checkout's
      // names would hit it.
      write_text(documents + "/" + name + "/README.md", "mine");
      const std::string worktrees = repo + "/.git/worktrees";

      ScanItem wt = item(label, worktree, ItemCategory::kWorktree);
      wt.parentRepo = repo;
      RemovalContext context = context_;
      // Each branch moves the real entry aside and puts a link in its place. The first two act
      // when the worktree is about to go, the third when the registration is, which is a separate
      // call with its own path. The path is compared so that the swap happens at the step the row
      // is about.
      context.before_removal = [&](const std::string& path) {
        const std::string what = c.swapped;
        if (what == "worktree" && path == worktree) {
          fs::rename(worktree, worktree + "-moved");
          fs::create_directory_symlink(documents + "/" + name, worktree);
        } else if (what == "worktrees folder" && path == worktree) {
          fs::rename(worktrees, worktrees + "-moved");
          fs::create_directory_symlink(documents, worktrees);
        } else if (what == "registration" && path == registration) {
          fs::rename(registration, registration + "-moved");
          fs::create_directory_symlink(documents + "/" + name, registration);
        }
      };
      // The outcome is ignored on purpose: the removal may refuse, or finish with what it had
      // already reached. The rule under test is only that the two files in Documents stay as they
      // were.
      delete_items({wt}, mode, context);
      EXPECT_EQ(read_text(documents + "/" + name + "/precious.txt"), "precious");
      EXPECT_EQ(read_text(documents + "/" + name + "/README.md"), "mine");
      // Cleared after each run, so the next row's checks read files written for that row.
      fs::remove_all(documents);
    }
  }
}

}  // namespace
}  // namespace quillmere
