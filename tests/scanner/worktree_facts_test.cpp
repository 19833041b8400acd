/*
 * Checks how a checkout is inspected: the text rules that need no repository, the walk that adds
 * up sizes and finds nested checkouts, and analyze_worktree, which joins both with what git
 * answers. Most tests build real repositories in a sandbox, bring one into a particular state and
 * compare the resulting facts. An empty optional stands for an unknown answer and is kept apart
 * from false or 0 throughout. Tests that change the PATH or the working directory put it back,
 * since the tests share one process.
 */
#include "scanner/worktree_facts.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scanner/scan_profile.h"
#include "support/git_fixture.h"
#include "support/private_mount.h"
#include "support/waiting_git.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::GitSandbox;

// Only the path and the parent vary; the id, name and note are fixed fillers. Without a parent
// there is no second repository to ask, so each fact has to come from the folder itself.
WorktreeCandidate candidate_at(const std::string& path,
                               std::optional<std::string> parent = std::nullopt) {
  WorktreeCandidate candidate;
  candidate.id = "git-wt::x";
  candidate.name = "name";
  candidate.path = path;
  candidate.note = "note";
  candidate.parentRepo = std::move(parent);
  return candidate;
}

// Replaces PATH with an empty folder for the lifetime of the object.
class NoGitOnPath {
 public:
  // PATH must be set at this point, because old_ is built from what getenv returns. The copy is
  // taken in the initializer list, before setenv replaces the value that the returned pointer
  // refers to.
  explicit NoGitOnPath(const std::string& empty_folder) : old_(std::getenv("PATH")) {
    GitSandbox::make_folder(empty_folder);
    setenv("PATH", empty_folder.c_str(), 1);
  }
  // Restoring in the destructor also covers a test body that returns early, so later tests in the
  // same process find git again.
  ~NoGitOnPath() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

// Google Test constructs a new fixture for each test, so every test has a sandbox_ object of its
// own and names such as "repo" can recur from one test to the next.
class WorktreeInspectTest : public ::testing::Test {
 protected:
  GitSandbox sandbox_;
};

// Three rules meet here. A marker folder of an agent in the path decides first and gives false;
// otherwise either a known branch name or a known ending of the folder name is enough for true.
TEST(IsPermanentCheckoutTest, FollowsBranchNamesFolderSuffixesAndAgentMarkers) {
  struct Case {
    const char* path;
    // With no branch given, the folder name alone has to decide.
    std::optional<std::string> branch;
    bool permanent;
  };
  // Branch names match as a whole and without regard to case, so "Main" counts and "main2" does
  // not. For folders the separator matters: "site.main" counts, "site-main" does not, and a
  // trailing slash changes nothing. "/home/a/.CODEX/Worktrees/x/app.prod" on "main" would qualify
  // twice, yet its marker makes it false. "/r/.cursor/worktree/w" lacks the final "s" of the
  // marker, so its branch "main" decides and the answer is true.
  const Case cases[] = {
      {"/src/feature", "Main", true},
      {"/src/feature", "PRODUCTION", true},
      {"/src/feature", "develop", true},
      {"/src/feature", "release", false},
      {"/src/feature", "HEAD", false},
      {"/src/feature", "main2", false},
      {"/src/feature", std::nullopt, false},
      {"/src/app.staging", std::nullopt, true},
      {"/src/API-PROD", std::nullopt, true},
      {"/src/site.main", std::nullopt, true},
      {"/src/site.main/", std::nullopt, true},
      {"/src/site-main", std::nullopt, false},
      {"/src/app.master", std::nullopt, false},
      {"/src/prod", std::nullopt, false},
      {"/home/a/.codex/worktrees/x/app", "main", false},
      {"/home/a/.CODEX/Worktrees/x/app.prod", "main", false},
      {"C:\\Users\\a\\.codex\\worktrees\\x", "main", false},
      {"/r/.claude/worktrees/w", "master", false},
      {"/r/.gemini/antigravity/worktrees/w", "main", false},
      {"/r/.cursor/worktrees/w", "main", false},
      {"/r/.cursor/worktree/w", "main", true},
      {"/src/\xff.prod", std::nullopt, false},
      {"/", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_permanent_checkout(c.path, c.branch), c.permanent)
        << c.path << " on " << c.branch.value_or("(none)");
  }
}

// The whole text has to be a number: "12a" is refused rather than read as 12. A leading plus sign
// and leading zeros are accepted, so "+3" gives 3 and "007" gives 7.
TEST(ParseGitCountTest, AcceptsOnlyPlainUnsigned32BitCounts) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> count;
  };
  // 4294967295 is the largest value 32 bits can hold. One more must give no count, because
  // wrapping round would turn it into 0, which reads as "no commits".
  const Case cases[] = {
      {"7", 7u},
      {"0", 0u},
      {"+3", 3u},
      {"007", 7u},
      {"4294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-1", std::nullopt},
      {"1 2", std::nullopt},
      {"12a", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_git_count(c.text), c.count) << c.text;
}

// Each file has a different size, so a wrong total shows which file was missed, counted twice or
// put in the wrong sum.
TEST_F(WorktreeInspectTest, CountsHeavyArtefactsAtAnyDepthOnce) {
  std::string root = sandbox_.path("co");
  GitSandbox::write_file(root + "/node_modules/a/b/c.js", std::string(100, 'x'));
  GitSandbox::write_file(root + "/src/main.rs", std::string(50, 'x'));
  // Two heavy names lie on this path, dist and node_modules. The 10 bytes must still be added to
  // the heavy sum once.
  GitSandbox::write_file(root + "/dist/node_modules/x", std::string(10, 'x'));
  GitSandbox::write_file(root + "/pkg/deep/target/out.o", std::string(7, 'x'));
  // Heavy names are compared with regard to case, so these 1000 bytes count towards the size only.
  GitSandbox::write_file(root + "/Node_Modules/big", std::string(1000, 'x'));
  GitSandbox::write_file(root + "/.cache", std::string(3, 'x'));  // a file named as heavy
  // The repository's own data is part of the size but is not heavy.
  GitSandbox::write_file(root + "/.git/objects/o", std::string(5, 'x'));
  CheckoutSize size = measure_checkout(root);
  // The size comes to 1175 bytes and the heavy part to 120. The heavy bytes are a subset of the
  // size, not an addition to it.
  EXPECT_EQ(size.sizeBytes, 100u + 50u + 10u + 7u + 1000u + 3u + 5u);
  EXPECT_EQ(size.heavyBytes, 100u + 10u + 7u + 3u);
}

// Following a link would count bytes that live elsewhere, and removing the checkout would not free
// them.
TEST_F(WorktreeInspectTest, NeverFollowsALinkNotEvenAtTheRoot) {
  GitSandbox::write_file(sandbox_.path("big/blob"), std::string(4096, 'x'));
  std::string root = sandbox_.path("co");
  GitSandbox::write_file(root + "/own", std::string(20, 'x'));
  GitSandbox::write_file(root + "/dist/app.js", std::string(30, 'x'));
  // The link carries a heavy name, so following it would add the 4096 bytes of the blob to both
  // sums.
  fs::create_directory_symlink(sandbox_.path("big"), root + "/node_modules");
  fs::create_symlink(sandbox_.path("big/blob"), root + "/blob-link");
  CheckoutSize size = measure_checkout(root);
  // Only the 20 and 30 bytes of the two regular files are left. The links add nothing, not even
  // the length of their own target paths.
  EXPECT_EQ(size.sizeBytes, 50u);
  EXPECT_EQ(size.heavyBytes, 30u);

  // A checkout that is itself a link holds nothing of its own, so nothing to diet either.
  fs::create_directory_symlink(root, sandbox_.path("co-link"));
  // The trailing slash is a case of its own: on POSIX systems it makes path lookup resolve the
  // final link, so even a call that does not follow links would see the folder behind it.
  for (const std::string& linked : {sandbox_.path("co-link"), sandbox_.path("co-link/")}) {
    CheckoutSize through = measure_checkout(linked);
    EXPECT_EQ(through.sizeBytes, 0u) << linked;
    EXPECT_EQ(through.heavyBytes, 0u) << linked;
  }
}

TEST_F(WorktreeInspectTest, StaysOnTheFileSystemOfTheCheckout) {
  // This has to come before the mount below, so that the mount is made in the private namespace
  // and does not appear in the rest of the system.
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  std::string root = sandbox_.path("co");
  GitSandbox::write_file(root + "/src/a", std::string(10, 'x'));
  GitSandbox::write_file(root + "/node_modules/m", std::string(5, 'x'));
  // The mount must be in place before "big" is written, otherwise its 4000 bytes would land on the
  // file system of the checkout. As a local object it is destroyed before the fixture's sandbox_.
  test_support::TmpfsMount mounted(root + "/target");
  ASSERT_TRUE(mounted.ok()) << mounted.error();
  GitSandbox::write_file(root + "/target/big", std::string(4000, 'x'));
  CheckoutSize size = measure_checkout(root);
  // 10 and 5 bytes remain. "target" is a heavy name, but being on another file system keeps it out
  // of both sums.
  EXPECT_EQ(size.sizeBytes, 15u);
  EXPECT_EQ(size.heavyBytes, 5u);
}

// What counts is whether ".git" is a folder. A linked worktree has a file there that points into
// the repository it belongs to.
TEST_F(WorktreeInspectTest, TellsARepositoryOfItsOwnFromALinkedWorktree) {
  std::string repo = sandbox_.init_repo("repo");
  std::string linked = sandbox_.add_worktree(repo, sandbox_.path("linked"), {"-b", "feature"});
  GitSandbox::make_folder(sandbox_.path("plain"));
  GitSandbox::make_folder(sandbox_.path("aliased"));
  // Here the link is followed, unlike in the size walk: a ".git" that leads to a folder makes the
  // checkout a repository of its own.
  fs::create_directory_symlink(repo + "/.git", sandbox_.path("aliased/.git"));
  struct Case {
    const char* name;
    std::string path;
    bool own;
  };
  const Case cases[] = {
      {"repository, .git a folder", repo, true},
      {"linked worktree, .git a file", linked, false},
      {"plain folder, no .git", sandbox_.path("plain"), false},
      {".git a link to a folder", sandbox_.path("aliased"), true},
      {"missing folder", sandbox_.path("missing"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(analyze_worktree(candidate_at(c.path)).ownRepository, c.own) << c.name;
  }
}

// A folder that is no checkout of its own below a repository, or whose ".git" leads nowhere:
// git must not answer for the repository around it, nor guess.
TEST_F(WorktreeInspectTest, AFolderWithoutAWorkingGitOfItsOwnHasNoGitFacts) {
  std::string repo = sandbox_.init_repo("repo");
  sandbox_.add_github_origin(repo, "octo/around");
  // Ignoring ".claude/" makes a wrong answer look harmless: if git answered for the surrounding
  // repository, it would report a clean tree although the notes below exist nowhere else.
  sandbox_.commit(repo, ".gitignore", ".claude/\n");
  const std::string trees = repo + "/.claude/worktrees";
  GitSandbox::write_file(trees + "/plain/notes.txt", "work in no repository\n");
  GitSandbox::write_file(trees + "/empty-git/notes.txt", "x\n");
  // An empty ".git" folder is not a repository to git, which then goes on searching in the parent
  // folders and would find the one around it.
  GitSandbox::make_folder(trees + "/empty-git/.git");
  // A ".git" file has to name a folder after "gitdir: ". This one names none, so git has nothing
  // to open.
  GitSandbox::write_file(trees + "/garbled/.git", "gitdir\n");

  std::string moved_repo = sandbox_.init_repo("moved");
  std::string moved = sandbox_.add_worktree(moved_repo, trees + "/moved", {"-b", "m"});
  GitSandbox::write_file(moved + "/notes.txt", "uncommitted\n");
  // The worktree is added first and its repository renamed afterwards, so the path stored in the
  // worktree's ".git" file no longer leads anywhere.
  fs::rename(moved_repo, sandbox_.path("moved-elsewhere"));

  for (const char* name : {"plain", "empty-git", "garbled", "moved"}) {
    WorktreeFacts facts = analyze_worktree(candidate_at(trees + "/" + name));
    EXPECT_EQ(facts.branch, std::nullopt) << name;
    EXPECT_EQ(facts.headSha, std::nullopt) << name;
    EXPECT_EQ(facts.dirty, std::nullopt) << name;
    EXPECT_EQ(facts.unpushed, std::nullopt) << name;
    EXPECT_EQ(facts.mergedLocal, std::nullopt) << name;
    // The surrounding repository does have a GitHub origin, so "octo/around" here would mean that
    // git had answered for the wrong one.
    EXPECT_EQ(facts.githubRepo, std::nullopt) << name;
    // The facts are missing because git has no answer, which must stay distinct from git taking
    // too long.
    EXPECT_FALSE(facts.gitTimedOut) << name;
  }
}

TEST_F(WorktreeInspectTest, AnotherUsersCheckoutHasNoGitFacts) {
  std::string repo = sandbox_.init_repo("theirs");
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(repo, ec)) {
    // lchown changes a link itself and not its target. Giving files away normally needs
    // privileges, so for an ordinary user the test is skipped rather than failed.
    if (::lchown(entry.path().c_str(), 4242, 4242) != 0) GTEST_SKIP() << "cannot change owners";
  }
  // The recursive iterator does not yield the folder it starts from, so the root needs a call of
  // its own.
  if (::lchown(repo.c_str(), 4242, 4242) != 0) GTEST_SKIP() << "cannot change owners";
  WorktreeFacts facts = analyze_worktree(candidate_at(repo));
  EXPECT_EQ(facts.branch, std::nullopt) << "git refuses a repository of dubious ownership";
  EXPECT_EQ(facts.dirty, std::nullopt);
  EXPECT_EQ(facts.unpushed, std::nullopt);
}

// Every git command run in a worktree whose HEAD is a FIFO waits for ever.
TEST_F(WorktreeInspectTest, AHeadThatNeverAnswersCostsOneTimeOutAndLeavesTheFactsUnknown) {
  std::string repo = sandbox_.init_repo("repo");
  sandbox_.add_github_origin(repo, "octo/app");
  std::string stuck = sandbox_.add_worktree(repo, sandbox_.path("stuck"), {"-b", "stuck"});
  sandbox_.make_head_a_fifo(repo, stuck);

  // Runs in the worktree can only wait and are cut short; the parent's are given all the time
  // they need, so a second time-out can only come from asking the worktree again.
  GitBudget budget(test_support::limit_by_waiting(), std::chrono::hours(1));
  // The parent is passed as well, so there is a second repository to ask once the worktree has
  // proved stuck.
  WorktreeFacts facts = analyze_worktree(candidate_at(stuck, repo), nullptr, &budget);
  EXPECT_TRUE(facts.gitTimedOut);
  EXPECT_EQ(facts.branch, std::nullopt);
  EXPECT_EQ(facts.dirty, std::nullopt);
  EXPECT_EQ(facts.unpushed, std::nullopt);
  EXPECT_EQ(facts.mergedLocal, std::nullopt);
  EXPECT_EQ(facts.githubRepo, "octo/app") << "the parent repository still answers";
  // Sizes come from walking the files and not from git, so they are known even when git hangs.
  EXPECT_GT(facts.sizeBytes, 0u);
  // The first run in the worktree times out, and after that further questions to it are refused
  // without starting git. With the parent's run that makes 2 runs and 1 time-out. The refusals
  // have only a lower bound, so the number of questions asked about a worktree may change.
  const GitBudgetCounts counts = budget.counts();
  EXPECT_EQ(counts.timeouts, 1u);
  EXPECT_EQ(counts.runs, 2u) << "one run in the worktree, one in its parent";
  EXPECT_GE(counts.refused, 1u);
}

TEST_F(WorktreeInspectTest, ASpentBudgetAsksNothing) {
  std::string repo = sandbox_.init_repo("repo");
  // The second argument is the one that leaves nothing to spend; the first would still give a run
  // an hour.
  GitBudget budget(std::chrono::hours(1), std::chrono::milliseconds(0));
  WorktreeFacts facts = analyze_worktree(candidate_at(repo), nullptr, &budget);
  // No run was started, yet the flag is set, so the reader of the facts can tell "no time to ask"
  // from "not a checkout".
  EXPECT_TRUE(facts.gitTimedOut);
  EXPECT_EQ(facts.branch, std::nullopt);
  EXPECT_EQ(facts.dirty, std::nullopt);
  EXPECT_EQ(budget.counts().runs, 0u);
}

// git status sees neither ignored folders nor another repository's work; the walk finds them.
TEST_F(WorktreeInspectTest, ListsTheCheckoutsNestedInsideWithoutFollowingLinks) {
  std::string outer = sandbox_.init_repo("outer");
  // These patterns keep the outer repository clean in the eyes of git status, which the check on
  // dirty below relies on. "linked-repo" has no trailing slash because such a pattern matches only
  // folders, and to git a link is not one.
  sandbox_.commit(outer, ".gitignore", ".claude/\nvendor/\nlinked-repo\n");
  std::string clone = outer + "/vendor/lib";
  GitSandbox::make_folder(clone);
  sandbox_.git(clone, {"init", "-q", "-b", "main"});
  sandbox_.commit(clone, "lib.c", "int lib;\n");
  std::string nested = sandbox_.add_worktree(outer, outer + "/.claude/worktrees/y", {"-b", "y"});
  // A bare repository holds commits too, with no ".git" entry to give it away.
  std::string bare = outer + "/vendor/experiments.git";
  sandbox_.git(outer, {"init", "-q", "--bare", bare});
  std::string elsewhere = sandbox_.init_repo("elsewhere");
  // The link leads to a real repository, so it would turn up as a fourth entry if the walk
  // followed it.
  fs::create_directory_symlink(elsewhere, outer + "/linked-repo");

  std::vector<std::string> found = measure_checkout(outer).nestedCheckouts;
  // The order in which a folder is read is not fixed, so the list is sorted first. In byte order
  // ".claude" comes before "vendor", and "experiments.git" before "lib".
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{nested, bare, clone}));

  WorktreeFacts facts = analyze_worktree(candidate_at(outer));
  EXPECT_EQ(facts.dirty, false) << "git status alone sees nothing of them";
  EXPECT_EQ(facts.nestedCheckouts.size(), 3u);

  EXPECT_TRUE(measure_checkout(nested).nestedCheckouts.empty()) << "its own .git is no nested one";
  EXPECT_TRUE(measure_checkout(elsewhere).nestedCheckouts.empty());
}

TEST_F(WorktreeInspectTest, ANestedCheckoutOnAnotherFileSystemIsNotEntered) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  std::string outer = sandbox_.init_repo("outer");
  test_support::TmpfsMount mounted(outer + "/mnt");
  ASSERT_TRUE(mounted.ok()) << mounted.error();
  // The folder is made after the mount, so it lies on the other file system and can only be found
  // by crossing into it.
  GitSandbox::make_folder(outer + "/mnt/inner/.git");
  EXPECT_TRUE(measure_checkout(outer).nestedCheckouts.empty());
}

// The root has to be an existing folder. A plain file of 5 bytes gives 0, not 5, and a missing
// path gives 0 without an error.
TEST_F(WorktreeInspectTest, MeasuresNothingForAMissingRootOrAFile) {
  GitSandbox::write_file(sandbox_.path("file"), "12345");
  EXPECT_EQ(measure_checkout(sandbox_.path("missing")).sizeBytes, 0u);
  EXPECT_EQ(measure_checkout(sandbox_.path("file")).sizeBytes, 0u);
}

// One repository goes from clean to dirty through a single untracked file. Where git cannot
// answer, the result is empty rather than false, because false would present unexamined work as
// clean.
TEST_F(WorktreeInspectTest, GitIsDirtyTellsCleanChangedAndUnknown) {
  std::string repo = sandbox_.init_repo("repo");
  EXPECT_EQ(git_is_dirty(repo), false) << "clean";
  GitSandbox::write_file(repo + "/untracked.txt", "new");
  EXPECT_EQ(git_is_dirty(repo), true) << "untracked file";
  EXPECT_EQ(git_is_dirty(sandbox_.path("missing")), std::nullopt) << "missing folder";
  GitSandbox::make_folder(sandbox_.path("plain"));
  EXPECT_EQ(git_is_dirty(sandbox_.path("plain")), std::nullopt) << "not a checkout";
}

// Settings and index flags that make git status quiet about work: untracked files hidden by the
// repository's configuration are asked for anyway, and a tracked file git was told not to look
// at leaves the answer unknown, edited or not.
TEST_F(WorktreeInspectTest, GitIsDirtySeesThroughSettingsThatHideWork) {
  struct Case {
    const char* name;
    const char* config;             // status.showUntrackedFiles, or "" for none
    std::vector<std::string> flag;  // update-index options for "tracked.txt", or none
    bool edit_tracked;              // "tracked.txt" changed in the work tree
    bool add_notes;                 // an untracked "notes.txt"
    std::optional<bool> want;
  };
  // Any change git can see gives true. Failing that, a flagged file makes the answer unknown, and
  // only without one is it false. In "both hiding at once" the untracked notes are found in spite
  // of the setting, so the answer is true although "tracked.txt" is flagged. In "skip-worktree
  // file edited" nothing visible has changed and the flag alone leaves it unknown.
  const std::vector<Case> cases = {
      {"hidden untracked file", "no", {}, false, true, true},
      {"untracked files hidden, none there", "no", {}, false, false, false},
      {"all untracked files asked, one there", "all", {}, false, true, true},
      {"skip-worktree file edited", "", {"--skip-worktree"}, true, false, std::nullopt},
      {"skip-worktree file untouched", "", {"--skip-worktree"}, false, false, std::nullopt},
      {"assume-unchanged file edited", "", {"--assume-unchanged"}, true, false, std::nullopt},
      {"assume-unchanged file and an untracked one", "", {"--assume-unchanged"}, false, true, true},
      {"both hiding at once", "no", {"--skip-worktree"}, true, true, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one sandbox, so each needs a repository name of its own.
    std::string repo = sandbox_.init_repo("repo" + std::to_string(index++));
    sandbox_.commit(repo, "tracked.txt", "committed\n");
    if (*c.config != '\0') sandbox_.git(repo, {"config", "status.showUntrackedFiles", c.config});
    // update-index changes entries that are already in the index, so the file has to be committed
    // before it can be flagged.
    if (!c.flag.empty()) sandbox_.git(repo, {"update-index", c.flag.front(), "tracked.txt"});
    if (c.edit_tracked) GitSandbox::write_file(repo + "/tracked.txt", "edited, never committed\n");
    if (c.add_notes) GitSandbox::write_file(repo + "/notes.txt", "only copy\n");
    EXPECT_EQ(git_is_dirty(repo), c.want);
    // analyze_worktree must reach the same answer as the direct call, unknown included.
    EXPECT_EQ(analyze_worktree(candidate_at(repo)).dirty, c.want) << "the scan asks the same";
  }
}

// The listing has the form git ls-files prints with tags and stages: tag, mode, object id and
// stage, then a tab, the path and a NUL.
TEST(ParseIndexListingTest, FlagsEveryEntryStatusMayNotLookAt) {
  using namespace std::string_literals;
  // 40 characters, the length of a SHA-1 object name.
  const std::string id = std::string(40, 'a');
  struct Case {
    const char* name;
    std::string listing;
    // True as soon as one entry has a tag other than "H" or "M". A missing or unfamiliar tag
    // counts as hiding too, so a surprise leads to "unknown" and not to "clean".
    bool hides;
    std::vector<std::string> gitlinks;
  };
  // The s suffix keeps the NUL bytes inside the literals; a plain literal would end at the first
  // one. Mode 160000 marks a submodule, whose path is collected in gitlinks. A flagged submodule
  // sets hidesWork and is left out of that list. The last case shows that an entry still counts
  // when its closing NUL is missing.
  const std::vector<Case> cases = {
      {"empty index", "", false, {}},
      {"plain entries", "H 100644 " + id + " 0\ta.txt\0H 100755 "s + id + " 0\tb c\0"s, false, {}},
      {"unmerged stages", "M 100644 " + id + " 1\ta\0M 100644 "s + id + " 2\ta\0"s, false, {}},
      {"skip-worktree", "H 100644 " + id + " 0\ta\0S 100644 "s + id + " 0\tb\0"s, true, {}},
      {"assume-unchanged", "h 100644 " + id + " 0\ta\0"s, true, {}},
      {"both flags", "s 100644 " + id + " 0\ta\0"s, true, {}},
      {"unknown tag", "C 100644 " + id + " 0\ta\0"s, true, {}},
      {"no tag", "100644 " + id + " 0\ta\0"s, true, {}},
      {"submodule", "H 160000 " + id + " 0\tlib/sub\0"s, false, {"lib/sub"}},
      {"flagged submodule", "S 160000 " + id + " 0\tsub\0"s, true, {}},
      {"last entry without its NUL", "H 160000 " + id + " 0\tsub", false, {"sub"}},
  };
  for (const Case& c : cases) {
    const IndexListing parsed = parse_index_listing(c.listing);
    EXPECT_EQ(parsed.hidesWork, c.hides) << c.name;
    EXPECT_EQ(parsed.gitlinks, c.gitlinks) << c.name;
  }
}

TEST_F(WorktreeInspectTest, AFreshBranchWithRemotesIsMergedAndFullyPushed) {
  std::string repo = sandbox_.init_repo("repo");
  std::string head = sandbox_.git(repo, {"rev-parse", "HEAD"});
  sandbox_.add_github_origin(repo, "octo/app");
  // The remote's main is put at the current commit, so nothing reachable from the new branch is
  // missing on the remote.
  sandbox_.set_remote_ref(repo, "main", head);
  std::string wt = sandbox_.add_worktree(repo, sandbox_.path("repo-feature"), {"-b", "feature"});
  GitSandbox::write_file(wt + "/node_modules/m.js", std::string(100, 'x'));

  WorktreeFacts facts = analyze_worktree(candidate_at(wt, repo));
  // The candidate is carried along in the facts unchanged.
  EXPECT_EQ(facts.candidate.path, wt);
  EXPECT_EQ(facts.candidate.parentRepo, repo);
  EXPECT_EQ(facts.branch, "feature");
  EXPECT_EQ(facts.headSha, head);
  EXPECT_EQ(facts.dirty, true) << "node_modules is untracked";
  EXPECT_EQ(facts.unpushed, 0u);
  // The branch has no commits of its own, so local main already contains its head.
  EXPECT_EQ(facts.mergedLocal, true);
  EXPECT_FALSE(facts.permanent);
  EXPECT_EQ(facts.githubRepo, "octo/app");
  EXPECT_EQ(facts.heavyBytes, 100u);
  EXPECT_GT(facts.sizeBytes, 100u);
  EXPECT_GT(facts.mtime, 0);
}

TEST_F(WorktreeInspectTest, CountsCommitsNoRemoteHas) {
  std::string repo = sandbox_.init_repo("repo");
  sandbox_.add_github_origin(repo, "octo/app");
  // The remote ref is set before the two commits are made, which is why exactly those two count as
  // unpushed.
  sandbox_.set_remote_ref(repo, "main", sandbox_.git(repo, {"rev-parse", "HEAD"}));
  std::string wt = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "work"});
  sandbox_.commit(wt, "a.txt");
  sandbox_.commit(wt, "b.txt");
  WorktreeFacts facts = analyze_worktree(candidate_at(wt));
  EXPECT_EQ(facts.unpushed, 2u);
  EXPECT_EQ(facts.mergedLocal, false);
  EXPECT_EQ(facts.dirty, false);
}

// With no remote to compare with, the commits that local main lacks are counted instead, here the
// three made in the worktree.
TEST_F(WorktreeInspectTest, WithoutRemotesCountsAgainstLocalMain) {
  std::string repo = sandbox_.init_repo("repo");
  std::string wt = sandbox_.add_worktree(repo, sandbox_.path("wt"), {"-b", "work"});
  sandbox_.commit(wt, "1.txt");
  sandbox_.commit(wt, "2.txt");
  sandbox_.commit(wt, "3.txt");
  WorktreeFacts facts = analyze_worktree(candidate_at(wt));
  EXPECT_EQ(facts.unpushed, 3u);
  EXPECT_EQ(facts.mergedLocal, false);
  EXPECT_EQ(facts.githubRepo, std::nullopt);
}

TEST_F(WorktreeInspectTest, WithoutRemotesOrMainOrMasterTheCountIsUnknown) {
  std::string repo = sandbox_.init_repo("repo");
  // Renaming the only branch leaves neither main nor master to count from. The count is then
  // unknown, whereas mergedLocal is a definite false.
  sandbox_.git(repo, {"branch", "-m", "main", "develop"});
  WorktreeFacts facts = analyze_worktree(candidate_at(repo));
  EXPECT_EQ(facts.branch, "develop");
  EXPECT_EQ(facts.unpushed, std::nullopt);
  EXPECT_EQ(facts.mergedLocal, false);
  EXPECT_TRUE(facts.permanent) << "develop is a permanent branch";
}

TEST_F(WorktreeInspectTest, ADetachedHeadReportsHead) {
  std::string repo = sandbox_.init_repo("repo");
  std::string wt = sandbox_.add_worktree(repo, sandbox_.path("wt-main"), {"--detach"});
  WorktreeFacts facts = analyze_worktree(candidate_at(wt));
  // For a detached head the branch is the literal word "HEAD", which is not a permanent name. The
  // folder "wt-main" does not help either, since "-main" is no recognised ending.
  EXPECT_EQ(facts.branch, "HEAD");
  EXPECT_FALSE(facts.permanent);
  EXPECT_EQ(facts.mergedLocal, true);
  EXPECT_EQ(facts.unpushed, 0u);
}

TEST_F(WorktreeInspectTest, TellsALockedWorktreeFromAnUnlockedOne) {
  std::string repo = sandbox_.init_repo("repo");
  std::string locked = sandbox_.add_worktree(repo, sandbox_.path("locked"), {"-b", "l"});
  std::string plain = sandbox_.add_worktree(repo, sandbox_.path("plain"), {"-b", "p"});
  sandbox_.lock_worktree(repo, locked);
  EXPECT_TRUE(analyze_worktree(candidate_at(locked, repo)).locked);
  EXPECT_FALSE(analyze_worktree(candidate_at(plain, repo)).locked);
  // A main checkout and a missing folder both read as not locked.
  EXPECT_FALSE(analyze_worktree(candidate_at(repo)).locked) << "a main checkout";
  EXPECT_FALSE(analyze_worktree(candidate_at(sandbox_.path("gone"))).locked);
}

TEST_F(WorktreeInspectTest, AForcedSecondCheckoutOfMainIsPermanent) {
  std::string repo = sandbox_.init_repo("repo");
  // Git refuses to check out a branch that another worktree already has, hence the force option.
  // The folder name "copy" says nothing, so only the branch makes this checkout permanent.
  std::string wt = sandbox_.add_worktree(repo, sandbox_.path("copy"), {"-f"}, "main");
  WorktreeFacts facts = analyze_worktree(candidate_at(wt));
  EXPECT_EQ(facts.branch, "main");
  EXPECT_TRUE(facts.permanent);
}

// Before the first commit there is no head to name, compare or count from, but git status still
// works, so dirty is known.
TEST_F(WorktreeInspectTest, AnUnbornHeadLeavesCommitFactsUnknown) {
  std::string repo = sandbox_.init_empty_repo("empty");
  WorktreeFacts facts = analyze_worktree(candidate_at(repo));
  EXPECT_EQ(facts.headSha, std::nullopt);
  EXPECT_EQ(facts.mergedLocal, std::nullopt);
  EXPECT_EQ(facts.unpushed, std::nullopt);
  EXPECT_EQ(facts.dirty, false);
}

TEST_F(WorktreeInspectTest, TakesTheParentsGithubRepositoryWhenTheCheckoutHasNone) {
  std::string repo = sandbox_.init_repo("repo");
  sandbox_.add_github_origin(repo, "octo/parent");
  GitSandbox::write_file(sandbox_.path("plain/file.txt"), "abc");
  // The folder has no repository, so only the GitHub name is taken from the parent. Branch and
  // dirty must not be borrowed, because they would describe another checkout.
  WorktreeFacts facts = analyze_worktree(candidate_at(sandbox_.path("plain"), repo));
  EXPECT_EQ(facts.githubRepo, "octo/parent");
  EXPECT_EQ(facts.branch, std::nullopt);
  EXPECT_EQ(facts.dirty, std::nullopt);
  EXPECT_EQ(facts.sizeBytes, 3u);
}

TEST_F(WorktreeInspectTest, AMissingCheckoutHasOnlyNameFacts) {
  std::string repo = sandbox_.init_repo("repo");
  sandbox_.add_github_origin(repo, "octo/parent");
  // The ending ".prod" is judged from the path alone, so the checkout is permanent although
  // nothing exists there. Size and mtime fall back to 0.
  WorktreeFacts facts = analyze_worktree(candidate_at(sandbox_.path("gone.prod"), repo));
  EXPECT_EQ(facts.branch, std::nullopt);
  EXPECT_EQ(facts.headSha, std::nullopt);
  EXPECT_EQ(facts.dirty, std::nullopt);
  EXPECT_EQ(facts.unpushed, std::nullopt);
  EXPECT_EQ(facts.mergedLocal, std::nullopt);
  EXPECT_EQ(facts.sizeBytes, 0u);
  EXPECT_EQ(facts.mtime, 0);
  EXPECT_TRUE(facts.permanent);
  EXPECT_EQ(facts.githubRepo, "octo/parent");
}

TEST_F(WorktreeInspectTest, CountsOneSizeMeasurementPerInspection) {
  ScanCounters counters;
  // A missing folder is counted as a measurement too, so two inspections give 2.
  analyze_worktree(candidate_at(sandbox_.path("missing")), &counters);
  GitSandbox::write_file(sandbox_.path("co/f"), "abc");
  analyze_worktree(candidate_at(sandbox_.path("co")), &counters);
  EXPECT_EQ(counters.wtSizeCalls.load(), 2u);
}

TEST_F(WorktreeInspectTest, WithoutGitFactsAreUnknownButSizesAreMeasured) {
  std::string repo = sandbox_.init_repo("repo");
  sandbox_.add_github_origin(repo, "octo/app");
  // Git is hidden only after the repository is set up, since the sandbox needs it for that.
  NoGitOnPath no_git(sandbox_.path("empty-bin"));
  WorktreeFacts facts = analyze_worktree(candidate_at(repo, repo));
  EXPECT_EQ(facts.branch, std::nullopt);
  EXPECT_EQ(facts.headSha, std::nullopt);
  EXPECT_EQ(facts.dirty, std::nullopt);
  EXPECT_EQ(facts.unpushed, std::nullopt);
  EXPECT_EQ(facts.mergedLocal, std::nullopt);
  // The origin is configured in the repository, so an empty value shows that it is asked of git
  // and not read in some other way.
  EXPECT_EQ(facts.githubRepo, std::nullopt);
  EXPECT_GT(facts.sizeBytes, 0u);
  EXPECT_GT(facts.mtime, 0);
}

TEST_F(WorktreeInspectTest, ShellCharactersInAFolderNameRunNothing) {
  std::string repo = sandbox_.init_repo("repo");
  // Passed through a shell, this name would end quotes and start commands, and each touch would
  // leave a file behind.
  std::string name = "wt $(touch PWNED) ;'\"`touch PWNED2`";
  std::string wt = sandbox_.add_worktree(repo, sandbox_.path(name), {"-b", "odd"});
  fs::path old_cwd = fs::current_path();
  // touch would create its file relative to the working directory, so that is moved into the
  // sandbox, where the checks below can find it. The old one is restored before any expectation.
  fs::current_path(sandbox_.root());
  WorktreeFacts facts = analyze_worktree(candidate_at(wt, repo));
  fs::current_path(old_cwd);
  EXPECT_EQ(facts.branch, "odd");
  EXPECT_EQ(facts.dirty, false);
  for (const char* made : {"PWNED", "PWNED2"}) {
    EXPECT_FALSE(fs::exists(sandbox_.path(made))) << made;
    EXPECT_FALSE(fs::exists(wt + "/" + made)) << made;
    EXPECT_FALSE(fs::exists(repo + "/" + made)) << made;
  }
}

TEST_F(WorktreeInspectTest, AnInvalidUtf8FolderNameIsInspected) {
  std::string repo = sandbox_.init_repo("repo");
  // The byte 0xff occurs in no valid UTF-8 text, so the path has to reach git and the walk as raw
  // bytes.
  std::string wt = sandbox_.add_worktree(repo, sandbox_.path("wt-\xff"), {"-b", "bytes"});
  WorktreeFacts facts = analyze_worktree(candidate_at(wt));
  EXPECT_EQ(facts.branch, "bytes");
  EXPECT_EQ(facts.dirty, false);
  EXPECT_GT(facts.sizeBytes, 0u);
}

}  // namespace
}  // namespace quillmere
