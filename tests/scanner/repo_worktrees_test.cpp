/*
 * Checks what scan_repo_worktrees() reports for one repository: folders under .claude/worktrees,
 * live linked worktrees, and registrations whose checkout is gone or damaged. The tests build
 * worktrees through GitSandbox, then delete folders, rewrite gitdir files or change file times,
 * and scan against a fixed clock. The path in gitdir decides: a matching checkout gives a linked
 * candidate, a missing one an orphan item, and an unreadable or foreign one nothing. An orphan is
 * zero loss only if it is unlocked, past the prune grace and has a HEAD some ref still reaches;
 * otherwise it is listed for review.
 */
#include "scanner/repo_worktrees.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "files/path_key.h"
#include "platform/child_process.h"
#include "scanner/dir_size.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::GitSandbox;

// The scan measures age against this value, not the real clock. Files a test has just made carry
// the real time, so while that lies further before kNow than the default grace, they count as old;
// ADeletedWorktreeLeavesASafeOrphanItem relies on this, as it sets no file times.
constexpr std::int64_t kNow = 1'900'000'000;

// The file clock's epoch is unspecified and need not be the Unix one, so seconds must go through
// from_sys before last_write_time can take them.
fs::file_time_type file_time(std::int64_t epoch) {
  return std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(epoch)));
}

class RepoWorktreesTest : public ::testing::Test {
 protected:
  void SetUp() override { repo_ = sandbox_.init_repo("app"); }

  // `live` holds path keys, not paths, of the folders in which a session is running. Left out,
  // nothing is active.
  RepoScanResult scan(const std::set<std::string>& live = {}) {
    return scan_repo_worktrees(repo_, live, kNow);
  }

  GitSandbox sandbox_;
  std::string repo_;
};

TEST_F(RepoWorktreesTest, APlainRepositoryGivesNothing) {
  RepoScanResult result = scan();
  EXPECT_TRUE(result.claudeWorktrees.empty());
  EXPECT_TRUE(result.linkedWorktrees.empty());
  EXPECT_TRUE(result.items.empty());
}

TEST_F(RepoWorktreesTest, AMissingRepositoryGivesNothing) {
  RepoScanResult result = scan_repo_worktrees(sandbox_.path("missing"), {}, kNow);
  EXPECT_TRUE(result.claudeWorktrees.empty());
  EXPECT_TRUE(result.linkedWorktrees.empty());
  EXPECT_TRUE(result.items.empty());
}

TEST_F(RepoWorktreesTest, EveryFolderInTheClaudeWorktreesFolderIsACandidate) {
  std::string folder = repo_ + "/.claude/worktrees/";
  // Has no .git, yet is a candidate: being a folder here is enough.
  GitSandbox::make_folder(folder + "empty");
  GitSandbox::write_file(folder + "notes.txt", "a file is ignored");
  RepoScanResult result = scan();
  ASSERT_EQ(result.claudeWorktrees.size(), 1u);
  const WorktreeCandidate& c = result.claudeWorktrees[0];
  EXPECT_EQ(c.id, "repo-claude-wt::" + path_key(folder + "empty"));
  EXPECT_EQ(c.name, "app / empty");
  EXPECT_EQ(c.path, folder + "empty");
  EXPECT_EQ(c.note, "Worktree Claude dentro do repositório");
  EXPECT_EQ(c.parentRepo, repo_);
  EXPECT_EQ(c.sessionId, std::nullopt);
  EXPECT_FALSE(c.active);
  EXPECT_EQ(c.activeReason, std::nullopt);
  EXPECT_FALSE(c.orphan);
  EXPECT_EQ(c.app, AppKind::kClaude);
}

TEST_F(RepoWorktreesTest, LinksInTheWorktreeFoldersAreNeverListedThrough) {
  std::string outside = sandbox_.init_repo("outside");
  std::string folder = repo_ + "/.claude/worktrees/";
  std::string real = folder + "real";
  GitSandbox::make_folder(real);
  fs::create_directory_symlink(outside, folder + "linked");
  // A registration of a worktree that is gone would be an orphan item if it were listed.
  GitSandbox::write_file(sandbox_.path("regs/ghost/gitdir"), sandbox_.path("ghost/.git") + "\n");
  // A repository gets this folder with its first worktree, so here it must be made by hand.
  GitSandbox::make_folder(repo_ + "/.git/worktrees");
  fs::create_directory_symlink(sandbox_.path("regs/ghost"), repo_ + "/.git/worktrees/ghost");
  RepoScanResult result = scan();
  ASSERT_EQ(result.claudeWorktrees.size(), 1u);
  // The one real folder proves that the scan did read the directory and passed over the link
  // beside it.
  EXPECT_EQ(result.claudeWorktrees[0].path, real);
  EXPECT_TRUE(result.linkedWorktrees.empty());
  EXPECT_TRUE(result.items.empty());

  // Folders that are themselves links list nothing either.
  GitSandbox::remove_tree(repo_ + "/.claude/worktrees");
  GitSandbox::remove_tree(repo_ + "/.git/worktrees");
  // Gives the link something to find: were it followed, "wt" would be a candidate.
  GitSandbox::make_folder(sandbox_.path("elsewhere/wt"));
  fs::create_directory_symlink(sandbox_.path("elsewhere"), repo_ + "/.claude/worktrees");
  fs::create_directory_symlink(sandbox_.path("regs"), repo_ + "/.git/worktrees");
  RepoScanResult linked = scan();
  EXPECT_TRUE(linked.claudeWorktrees.empty());
  EXPECT_TRUE(linked.items.empty());

  // And so does a ".claude" folder that is a link.
  GitSandbox::remove_tree(repo_ + "/.claude");
  GitSandbox::make_folder(sandbox_.path("shared/worktrees/wt"));
  fs::create_directory_symlink(sandbox_.path("shared"), repo_ + "/.claude");
  EXPECT_TRUE(scan().claudeWorktrees.empty());
}

TEST_F(RepoWorktreesTest, ALiveClaudeKeyMakesClaudeAndLinkedCandidatesActive) {
  std::string claude = repo_ + "/.claude/worktrees/busy";
  GitSandbox::make_folder(claude);
  std::string linked = sandbox_.add_worktree(repo_, sandbox_.path("app-wt"), {"-b", "feature"});
  // The two lists share one set of keys but give different reasons: a running Claude process for
  // the first, a session in the folder for the second. Both worktrees go in as path_key() values,
  // the form in which the scan looks them up.
  RepoScanResult result = scan({path_key(claude), path_key(linked)});
  ASSERT_EQ(result.claudeWorktrees.size(), 1u);
  EXPECT_TRUE(result.claudeWorktrees[0].active);
  EXPECT_EQ(result.claudeWorktrees[0].activeReason, "PID Claude ativo nesta worktree");
  ASSERT_EQ(result.linkedWorktrees.size(), 1u);
  EXPECT_TRUE(result.linkedWorktrees[0].active);
  EXPECT_EQ(result.linkedWorktrees[0].activeReason, "Sessão ativa neste diretório");
}

TEST_F(RepoWorktreesTest, ALinkedWorktreeBecomesAGitCandidate) {
  std::string wt = sandbox_.add_worktree(repo_, sandbox_.path("app-wt"), {"-b", "feature"});
  std::string detached = sandbox_.add_worktree(repo_, sandbox_.path("app-detached"), {"--detach"});
  RepoScanResult result = scan();
  EXPECT_TRUE(result.items.empty());
  ASSERT_EQ(result.linkedWorktrees.size(), 2u);
  // The order of linkedWorktrees is left open here, so the paths are gathered in a set; the size
  // check above still catches a duplicate or the main checkout.
  std::set<std::string> paths;
  for (const WorktreeCandidate& c : result.linkedWorktrees) {
    paths.insert(c.path);
    EXPECT_EQ(c.id, "git-wt::" + path_key(c.path)) << c.path;
    EXPECT_EQ(c.name, "app / " + fs::path(c.path).filename().string()) << c.path;
    EXPECT_EQ(c.note, "Worktree Git vinculada a " + repo_) << c.path;
    EXPECT_EQ(c.parentRepo, repo_) << c.path;
    EXPECT_FALSE(c.active) << c.path;
    EXPECT_FALSE(c.orphan) << c.path;
    EXPECT_EQ(c.app, AppKind::kGitWorkspace) << c.path;
  }
  EXPECT_EQ(paths, (std::set<std::string>{wt, detached}));
}

TEST_F(RepoWorktreesTest, ADeletedWorktreeLeavesASafeOrphanItem) {
  std::string wt = sandbox_.add_worktree(repo_, sandbox_.path("app-wt"), {"-b", "feature"});
  std::string registration = sandbox_.registration_of(repo_, wt);
  GitSandbox::remove_tree(wt);
  RepoScanResult result = scan();
  EXPECT_TRUE(result.linkedWorktrees.empty());
  ASSERT_EQ(result.items.size(), 1u);
  const ScanItem& item = result.items[0];
  EXPECT_EQ(item.id, "git-meta-orphan::" + path_key(registration));
  EXPECT_EQ(item.app, AppKind::kGitWorkspace);
  EXPECT_EQ(item.appLabel, "Git / Workspace");
  EXPECT_EQ(item.category, ItemCategory::kOrphanedGitMeta);
  EXPECT_EQ(item.sessionState, SessionState::kOrphaned);
  EXPECT_EQ(item.riskLevel, RiskLevel::kSafeZeroLoss);
  EXPECT_EQ(item.impactCode, "git_meta_orphan");
  EXPECT_EQ(item.name, "Metadado Git órfão: app-wt");
  EXPECT_EQ(item.path, registration);
  EXPECT_GT(item.sizeBytes, 0u);
  EXPECT_EQ(item.sizeBytes, dir_size(registration));
  EXPECT_GT(item.lastModifiedEpoch, 0);
  // Hours keep their fraction because the cast comes before the division: 5400 seconds give 1.5,
  // not 1.
  EXPECT_DOUBLE_EQ(item.ageHours, static_cast<double>(kNow - item.lastModifiedEpoch) / 3600.0);
  // The note names the worktree folder, without the "/.git" that ends the path in gitdir.
  EXPECT_EQ(
      item.sessionNote,
      "Aponta para pasta removida (" + wt +
          ") \u2014 remova s\u00f3 este registro (o pr\u00f3prio item ou git worktree remove)");
  EXPECT_EQ(item.parentRepo, repo_);
  EXPECT_EQ(item.branch, std::nullopt);
  EXPECT_EQ(item.isDirty, std::nullopt);
  EXPECT_EQ(item.activeReason, std::nullopt);
  EXPECT_EQ(item.heavyArtifactsBytes, 0u);
  EXPECT_FALSE(item.isPinned);
  EXPECT_FALSE(item.isPermanentBranch);
  // Zero loss, because branch "feature" outlives the folder and the files are old against kNow.
  EXPECT_TRUE(item.safeToAutoSelect);
}

TEST_F(RepoWorktreesTest, ALockedRegistrationIsNeverAutoSelected) {
  std::string wt = sandbox_.add_worktree(repo_, sandbox_.path("usb-wt"), {"-b", "usb"});
  // Git puts a "locked" file into the registration, and git worktree prune passes such a
  // registration over. The branch still exists, as in the test above, so the lock alone turns the
  // item from zero loss into caution.
  sandbox_.lock_worktree(repo_, wt);
  EXPECT_TRUE(fs::exists(sandbox_.registration_of(repo_, wt) + "/locked"));
  GitSandbox::remove_tree(wt);
  RepoScanResult result = scan();
  ASSERT_EQ(result.items.size(), 1u);
  EXPECT_EQ(result.items[0].category, ItemCategory::kOrphanedGitMeta);
  EXPECT_EQ(result.items[0].sessionState, SessionState::kOrphaned);
  EXPECT_EQ(result.items[0].riskLevel, RiskLevel::kCautionBackup);
  EXPECT_EQ(result.items[0].impactCode, "git_meta_orphan_review");
  EXPECT_FALSE(result.items[0].safeToAutoSelect);
}

// A worktree whose folder vanished may live on a drive that is only unplugged: its
// registration is zero loss only once git itself would prune it and only when its HEAD stays
// reachable without it.
TEST_F(RepoWorktreesTest, AVanishedWorktreesRegistrationIsZeroLossOnlyWhenGitWouldPruneIt) {
  enum class Head { kBranch, kDeletedBranch, kDetachedOnMain, kLoneCommit, kPushedCommit };
  struct Case {
    std::string name;
    Head head;
    std::int64_t age_days;  // of the registration's "gitdir" file
    std::optional<std::string> prune_expire;
    bool want_safe;
  };
  // Age and reachability must both hold. A branch at 100 days passes the default grace and at 92
  // does not; with "2.weeks.ago" the limit is 14 days, so 20 are enough, while "1.year.ago" holds
  // back 100. A lone commit fails even with "now", since age cannot make up for a HEAD that no ref
  // reaches. An unparsable value falls back to the default, so 30 days stay too young.
  const Case cases[] = {
      {"branch, older than the default grace", Head::kBranch, 100, std::nullopt, true},
      {"branch, unplugged a month ago", Head::kBranch, 30, std::nullopt, false},
      {"branch, one day short of 93 days", Head::kBranch, 92, std::nullopt, false},
      {"detached on main, old", Head::kDetachedOnMain, 100, std::nullopt, true},
      {"detached commit on no branch, old", Head::kLoneCommit, 400, std::nullopt, false},
      {"detached commit on no branch, no grace", Head::kLoneCommit, 400, "now", false},
      {"detached commit on a remote-tracking ref", Head::kPushedCommit, 100, std::nullopt, true},
      {"branch deleted, old", Head::kDeletedBranch, 400, std::nullopt, false},
      {"the repository says now", Head::kBranch, 0, "now", true},
      {"the repository says never", Head::kBranch, 4000, "never", false},
      {"the repository's shorter grace", Head::kBranch, 20, "2.weeks.ago", true},
      {"the repository's longer grace", Head::kBranch, 100, "1.year.ago", false},
      {"the repository's unparsable grace", Head::kBranch, 30, "soonish", false},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string id = std::to_string(index++);
    const std::string repo = sandbox_.init_repo("vanished-" + id);
    if (c.prune_expire) sandbox_.git(repo, {"config", "gc.worktreePruneExpire", *c.prune_expire});
    const std::string folder = sandbox_.path("drive/wt-" + id);
    std::string wt;
    switch (c.head) {
      case Head::kBranch:
      case Head::kDeletedBranch:
        wt = sandbox_.add_worktree(repo, folder, {"-b", "topic"});
        break;
      case Head::kDetachedOnMain:
        wt = sandbox_.add_worktree(repo, folder, {"--detach"});
        break;
      case Head::kLoneCommit:
      case Head::kPushedCommit: {
        wt = sandbox_.add_worktree(repo, folder, {"--detach"});
        const std::string commit = sandbox_.commit(wt, "work.txt");
        // The remote-tracking ref is all that separates the two cases: with it the commit survives
        // the registration, without it the registration is its last holder.
        if (c.head == Head::kPushedCommit) sandbox_.set_remote_ref(repo, "topic", commit);
        break;
      }
    }
    const std::string registration = sandbox_.registration_of(repo, wt);
    GitSandbox::remove_tree(wt);
    // git refuses to delete a branch a registration still has checked out.
    if (c.head == Head::kDeletedBranch)
      sandbox_.git(repo, {"update-ref", "-d", "refs/heads/topic"});
    // Age comes from the newest file in the registration, so this date decides only while the
    // other files, stamped by the real clock, are older.
    fs::last_write_time(registration + "/gitdir", file_time(kNow - c.age_days * 24 * 3600));

    RepoScanResult result = scan_repo_worktrees(repo, {}, kNow);
    ASSERT_EQ(result.items.size(), 1u) << c.name;
    const ScanItem& item = result.items[0];
    EXPECT_EQ(item.path, registration) << c.name;
    EXPECT_EQ(item.sessionState, SessionState::kOrphaned) << c.name;
    EXPECT_EQ(item.safeToAutoSelect, c.want_safe) << c.name;
    EXPECT_EQ(item.riskLevel, c.want_safe ? RiskLevel::kSafeZeroLoss : RiskLevel::kCautionBackup)
        << c.name;
    EXPECT_EQ(item.impactCode, c.want_safe ? "git_meta_orphan" : "git_meta_orphan_review")
        << c.name;
  }
}

// Every git command in a worktree touches its registration's index (and a commit its HEAD and
// logs/HEAD), while "gitdir" is written once when the worktree is made: a worktree made long ago
// but used today is young, whichever of them shows it.
TEST_F(RepoWorktreesTest, AVanishedWorktreeIsAsOldAsTheNewestFileOfItsRegistration) {
  struct Case {
    std::string name;
    std::vector<std::string> used_today;  // registration files written a day before kNow
    std::vector<std::string> missing;     // registration files removed
    bool fifo_index = false;              // "index" replaced by a FIFO written a day before kNow
    bool want_safe = false;
  };
  // In every row the branch still exists, so age alone decides. A row is safe only if no file is
  // newer than 100 days; a missing index or log adds no age of its own and does not block the
  // verdict.
  const Case cases[] = {
      {"every file 100 days old", {}, {}, false, true},
      {"index written today", {"index"}, {}, false, false},
      {"HEAD written today", {"HEAD"}, {}, false, false},
      {"logs/HEAD written today", {"logs/HEAD"}, {}, false, false},
      {"gitdir written today", {"gitdir"}, {}, false, false},
      {"no index, the rest old", {}, {"index"}, false, true},
      {"no index or logs, HEAD written today", {"HEAD"}, {"index", "logs/HEAD"}, false, false},
      {"index a FIFO written today", {}, {}, true, false},
  };
  const std::int64_t old = kNow - 100 * 24 * 3600;
  const std::int64_t today = kNow - 24 * 3600;
  const std::vector<std::string> files = {"index", "HEAD", "logs/HEAD", "gitdir"};
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = std::to_string(index++);
    const std::string repo = sandbox_.init_repo("used-" + id);
    const std::string wt =
        sandbox_.add_worktree(repo, sandbox_.path("unplugged/wt-" + id), {"-b", "topic"});
    sandbox_.git(wt, {"status", "--porcelain"});  // writes the registration's index
    const std::string registration = sandbox_.registration_of(repo, wt);
    GitSandbox::remove_tree(wt);
    for (const std::string& file : files) {
      ASSERT_TRUE(fs::exists(registration + "/" + file)) << file;
      // Backdates the four files first, so that the later steps alone decide what looks recent.
      // The existence check precedes it because last_write_time throws on a missing file.
      fs::last_write_time(registration + "/" + file, file_time(old));
    }
    for (const std::string& file : c.missing) fs::remove(registration + "/" + file);
    if (c.fifo_index) {
      // The old index must go first, since mkfifo fails on an existing name. The FIFO's time has
      // to count although it is not a regular file: skipped, it would leave only files 100 days
      // old and the item would look safe.
      fs::remove(registration + "/index");
      ASSERT_TRUE(platform::run_child({"mkfifo", registration + "/index"}).ok());
      fs::last_write_time(registration + "/index", file_time(today));
    }
    for (const std::string& file : c.used_today) {
      fs::last_write_time(registration + "/" + file, file_time(today));
    }

    RepoScanResult result = scan_repo_worktrees(repo, {}, kNow);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].safeToAutoSelect, c.want_safe);
    EXPECT_EQ(result.items[0].impactCode,
              c.want_safe ? "git_meta_orphan" : "git_meta_orphan_review");
  }
}

TEST_F(RepoWorktreesTest, ARelativeGitdirIsResolvedAgainstTheRegistrationFolder) {
  std::string wt = sandbox_.add_worktree(repo_, sandbox_.path("rel-wt"), {"-b", "rel"});
  std::string registration = sandbox_.registration_of(repo_, wt);
  // As git writes it with relative worktree paths: from app/.git/worktrees/rel-wt up to the
  // sandbox, then down into the worktree.
  GitSandbox::write_file(registration + "/gitdir", "../../../../rel-wt/.git\n");

  RepoScanResult live = scan();
  EXPECT_TRUE(live.items.empty()) << "a live worktree must not look orphaned";
  ASSERT_EQ(live.linkedWorktrees.size(), 1u);
  EXPECT_EQ(live.linkedWorktrees[0].path, wt);
  EXPECT_EQ(live.linkedWorktrees[0].id, "git-wt::" + path_key(wt));
  EXPECT_EQ(live.linkedWorktrees[0].name, "app / rel-wt");

  GitSandbox::remove_tree(wt);
  RepoScanResult gone = scan();
  EXPECT_TRUE(gone.linkedWorktrees.empty());
  ASSERT_EQ(gone.items.size(), 1u);
  EXPECT_EQ(
      gone.items[0].sessionNote,
      "Aponta para pasta removida (" + wt +
          ") \u2014 remova s\u00f3 este registro (o pr\u00f3prio item ou git worktree remove)");
}

TEST_F(RepoWorktreesTest, ARelativeGitdirIsNotResolvedAgainstTheWorkingFolder) {
  std::string wt = sandbox_.add_worktree(repo_, sandbox_.path("cwd-wt"), {"-b", "cwd"});
  std::string registration = sandbox_.registration_of(repo_, wt);
  GitSandbox::write_file(registration + "/gitdir", "cwd-wt/.git\n");
  // From the sandbox as working folder, "cwd-wt/.git" exists; from the registration it does not.
  fs::path old_cwd = fs::current_path();
  // The working folder is process-wide, so it is changed for the scan alone and put back before
  // the checks.
  fs::current_path(sandbox_.root());
  RepoScanResult result = scan();
  fs::current_path(old_cwd);
  // Resolved from the registration, the path is app/.git/worktrees/cwd-wt/cwd-wt/.git, which does
  // not exist, so the registration counts as an orphan although its worktree is there.
  EXPECT_TRUE(result.linkedWorktrees.empty());
  EXPECT_EQ(result.items.size(), 1u);
}

TEST_F(RepoWorktreesTest, ARegistrationWithoutGitdirIsSkipped) {
  GitSandbox::make_folder(repo_ + "/.git/worktrees/bare");
  // The byte 0xff cannot occur in UTF-8, so this gitdir does not yield a path.
  GitSandbox::write_file(repo_ + "/.git/worktrees/bad-utf8/gitdir", "/x/\xff/.git\n");
  GitSandbox::make_folder(repo_ + "/.git/worktrees/fifo");
  // A FIFO would block a plain open; it is never opened.
  ASSERT_TRUE(platform::run_child({"mkfifo", repo_ + "/.git/worktrees/fifo/gitdir"}).ok());
  RepoScanResult result = scan();
  // With no readable path, nothing shows whether the checkout still exists, so the registration is
  // not called an orphan.
  EXPECT_TRUE(result.linkedWorktrees.empty());
  EXPECT_TRUE(result.items.empty());
}

// A registration whose path now holds something that is not its checkout (a file, another
// registration's worktree) is neither a worktree to remove nor orphaned metadata.
TEST_F(RepoWorktreesTest, ARegistrationWhosePathIsNotItsCheckoutIsLeftOut) {
  GitSandbox::write_file(sandbox_.path("as-file"), "not a folder");
  // The newline sits inside the argument, so it ends the file's content as git would write it. The
  // path exists but is a file.
  GitSandbox::write_file(repo_ + "/.git/worktrees/as-file/gitdir", sandbox_.path("as-file\n"));
  std::string other = sandbox_.add_worktree(repo_, sandbox_.path("other"), {"-b", "other"});
  // The folder is a live checkout, but its .git file names the registration "other", not "stolen",
  // so the link back does not match.
  GitSandbox::write_file(repo_ + "/.git/worktrees/stolen/gitdir", other + "/.git\n");

  RepoScanResult result = scan();
  EXPECT_TRUE(result.items.empty());
  ASSERT_EQ(result.linkedWorktrees.size(), 1u);
  EXPECT_EQ(result.linkedWorktrees[0].path, other);  // listed once, for its own registration
}

// A checkout whose removal stopped half-way has lost its ".git" but not its folder: it is no
// worktree any more, and its registration is not gone either. The registration is listed for
// review, never auto-selected, saying what happened; the folder's leftovers are not touched by
// removing it.
TEST_F(RepoWorktreesTest, ARegistrationOfAPartlyRemovedCheckoutIsListedForReview) {
  struct Case {
    const char* name;
    std::function<std::string()> make;  // returns the registration
  };
  const Case cases[] = {
      {"a worktree whose .git went first",
       [&] {
         const std::string wt = sandbox_.add_worktree(repo_, sandbox_.path("half"), {"--detach"});
         sandbox_.commit(wt, "only-here.txt");
         fs::remove(wt + "/.git");
         return sandbox_.registration_of(repo_, wt);
       }},
      {"a registration naming a folder that holds no checkout",
       [&] {
         // The subfolder makes plain exist while holding no .git, so it is neither missing nor a
         // checkout.
         GitSandbox::make_folder(sandbox_.path("plain/sub"));
         GitSandbox::write_file(repo_ + "/.git/worktrees/plain/gitdir",
                                sandbox_.path("plain/.git\n"));
         return repo_ + "/.git/worktrees/plain";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string registration = c.make();
    // Long past git's own grace, which must not make it zero loss.
    fs::last_write_time(registration + "/gitdir", file_time(kNow - 400 * 86400));
    // The folder's own time is set back too, so no recent time on it can be what holds the item
    // for review.
    fs::last_write_time(registration, file_time(kNow - 400 * 86400));
    RepoScanResult result = scan();
    EXPECT_TRUE(result.linkedWorktrees.empty());
    ASSERT_EQ(result.items.size(), 1u);
    const ScanItem& item = result.items[0];
    EXPECT_EQ(item.path, registration);
    EXPECT_EQ(item.category, ItemCategory::kOrphanedGitMeta);
    EXPECT_EQ(item.riskLevel, RiskLevel::kCautionBackup);
    EXPECT_EQ(item.impactCode, "git_meta_orphan_review");
    EXPECT_FALSE(item.safeToAutoSelect);
    // Looks for one phrase, which sets this note apart from the "pasta removida" note of a
    // vanished folder.
    EXPECT_NE(item.sessionNote.find("removido em parte"), std::string::npos) << item.sessionNote;
    // Both cases use repo_, so a leftover registration would make the next scan return two items.
    GitSandbox::remove_tree(registration);
  }
}

TEST_F(RepoWorktreesTest, ACapitalGitComponentIsKeptAndTestedAsWritten) {
  std::string wt = sandbox_.add_worktree(repo_, sandbox_.path("caps"), {"-b", "caps"});
  std::string registration = sandbox_.registration_of(repo_, wt);
  // On a file system that tells case apart, wt/.GIT does not exist though wt/.git does, so the
  // registration is an orphan.
  GitSandbox::write_file(registration + "/gitdir", wt + "/.GIT\n");
  RepoScanResult result = scan();
  EXPECT_TRUE(result.linkedWorktrees.empty());
  ASSERT_EQ(result.items.size(), 1u);
  // The closing bracket pins the end of the path: unlike ".git", ".GIT" is not cut off in the
  // note.
  EXPECT_NE(result.items[0].sessionNote.find(wt + "/.GIT)"), std::string::npos);
}

TEST_F(RepoWorktreesTest, ALinkedWorktreeInsideTheClaudeFolderHasTheClaudeCandidatesKey) {
  std::string inside =
      sandbox_.add_worktree(repo_, repo_ + "/.claude/worktrees/agent-1", {"-b", "agent-1"});
  // The scan of one repository does not merge the two lists; the same folder comes back in both,
  // under ids with different prefixes.
  RepoScanResult result = scan();
  ASSERT_EQ(result.claudeWorktrees.size(), 1u);
  ASSERT_EQ(result.linkedWorktrees.size(), 1u);
  // Same path key: the scan keeps the Claude candidate, which it is offered first.
  EXPECT_EQ(path_key(result.claudeWorktrees[0].path), path_key(result.linkedWorktrees[0].path));
  EXPECT_EQ(result.claudeWorktrees[0].id, "repo-claude-wt::" + path_key(inside));
  EXPECT_EQ(result.linkedWorktrees[0].id, "git-wt::" + path_key(inside));
}

TEST_F(RepoWorktreesTest, InvalidUtf8NamesBecomeReplacementCharacters) {
  std::string raw_name = "wt-\xff";
  std::string folder = repo_ + "/.claude/worktrees/" + raw_name;
  GitSandbox::make_folder(folder);
  std::string registration = repo_ + "/.git/worktrees/" + raw_name;
  // Invalid bytes rule a registration out only in the content of gitdir, as tested above. In the
  // name of a registration or folder they are accepted, and this gitdir is readable text naming a
  // missing folder.
  GitSandbox::write_file(registration + "/gitdir", sandbox_.path("gone/.git\n"));
  RepoScanResult result = scan();
  ASSERT_EQ(result.claudeWorktrees.size(), 1u);
  // Paths keep the raw byte because file operations need the exact name; names and ids are text
  // and carry U+FFFD in its place.
  EXPECT_EQ(result.claudeWorktrees[0].path, folder) << "the raw path stays usable";
  EXPECT_EQ(result.claudeWorktrees[0].name, "app / wt-\uFFFD");
  EXPECT_EQ(result.claudeWorktrees[0].id,
            "repo-claude-wt::" + path_key(repo_) + "\\.claude\\worktrees\\wt-\uFFFD");
  ASSERT_EQ(result.items.size(), 1u);
  EXPECT_EQ(result.items[0].name, "Metadado Git órfão: wt-\uFFFD");
  EXPECT_NE(result.items[0].id.find("wt-\uFFFD"), std::string::npos);
}

// Listing works from the repository's files, so it does not need git. The branch "gone" still
// exists, and with git on the PATH this registration would be zero loss, like the one in
// ADeletedWorktreeLeavesASafeOrphanItem; not being able to ask is treated as a no.
TEST_F(RepoWorktreesTest, ListsEverythingWithoutGitOnThePath) {
  std::string wt = sandbox_.add_worktree(repo_, sandbox_.path("kept"), {"-b", "kept"});
  std::string gone = sandbox_.add_worktree(repo_, sandbox_.path("gone"), {"-b", "gone"});
  GitSandbox::remove_tree(gone);
  std::string old_path = std::getenv("PATH");
  GitSandbox::make_folder(sandbox_.path("empty-bin"));
  // Changed only after the worktrees exist, as making them needs git.
  setenv("PATH", sandbox_.path("empty-bin").c_str(), 1);
  RepoScanResult result = scan();
  setenv("PATH", old_path.c_str(), 1);
  ASSERT_EQ(result.linkedWorktrees.size(), 1u);
  EXPECT_EQ(result.linkedWorktrees[0].path, wt);
  ASSERT_EQ(result.items.size(), 1u);
  // Without git nothing shows that the registration's commits live on: never zero loss.
  EXPECT_EQ(result.items[0].riskLevel, RiskLevel::kCautionBackup);
  EXPECT_FALSE(result.items[0].safeToAutoSelect);
}

}  // namespace
}  // namespace quillmere
