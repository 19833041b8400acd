/*
 * Exercises collect_heavy_artifacts and diet_items against real folders, links, mounts and git
 * worktrees on disk. The usual path is to lay out a tree, wrap its root in a ScanItem, run the
 * diet with a RemovalContext built from the sandbox's own folders, then check both the returned
 * CleanupResult and what is left on disk. Collector tests pin down depth, exact names, order,
 * links and mounts. Diet tests separate three endings: an outcome with success or failure, a
 * refusal that gives a warning but no outcome, and silence when there is nothing to do. Trees must
 * be complete before the call, because the collector and the diet read the disk at that moment.
 */
#include "cleanup/diet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/child_process.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"
#include "support/private_mount.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::GitSandbox;

// symlink_status looks at the link itself, so a link counts as present even if its target is gone.
// With plain fs::exists, a check that a link survived would really be testing its target. The
// error_code overload makes a missing path return false instead of throwing.
bool exists_no_follow(const std::string& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Builds an item the diet accepts by default; tests then change the one field they are about. The
// sizes 1 and 7 match no tree in these tests, so a result that echoed them instead of measured
// bytes would fail the freedBytes checks. The name is the last path component, which is empty for
// a path ending in a slash, so such an item needs its name set by hand.
ScanItem worktree_item(const std::string& id, const std::string& path) {
  ScanItem item;
  item.id = id;
  item.name = fs::path(path).filename();
  item.path = path;
  item.category = ItemCategory::kWorktree;
  item.sessionState = SessionState::kInactiveSession;
  item.riskLevel = RiskLevel::kSafeZeroLoss;
  item.sizeBytes = 1;
  item.heavyArtifactsBytes = 7;  // the scan's number; the diet measures again
  return item;
}

class DietTest : public ::testing::Test {
 protected:
  // Built anew on each call and returned by value, so a test can alter its copy, for instance by
  // filling in held, without affecting another call.
  RemovalContext context() const {
    platform::KnownFolders folders(home_.folders());
    return removal_context(folders);
  }
  // Depth 0 stands for the folder itself, so its direct children are level 1. Directory listing
  // order is unspecified, hence the sort before comparing with a fixed list.
  std::vector<std::string> collect(const std::string& folder) const {
    std::vector<std::string> found;
    collect_heavy_artifacts(folder, 0, found);
    std::sort(found.begin(), found.end());
    return found;
  }

  // GoogleTest constructs a new fixture for each test, so short names such as "w" can be reused
  // between tests.
  FakeHome home_;
};

TEST_F(DietTest, CollectsOneToFourLevelsDownWithExactNames) {
  const std::string w = home_.make_folder("w");
  home_.make_folder("w/node_modules/pkg/node_modules");  // outer one only
  home_.make_folder("w/a/dist");                         // level 2
  home_.make_folder("w/a/b/target");                     // level 3
  home_.make_folder("w/a/b/c/.venv");                    // level 4
  home_.make_folder("w/a/b/c/d/node_modules");           // level 5: too deep
  home_.make_folder("w/Node_Modules/.cache");            // not heavy, entered
  home_.make_folder("w/Dist");                           // letter case differs
  home_.make_folder("w/.git/node_modules");              // never inside .git
  home_.write_file("w/coverage", "a file, not a folder");
  home_.make_folder("outside/dist");
  home_.make_link("w/pkg/dist", home_.path("outside/dist"));  // a link is never collected
  home_.make_link("w/linked", home_.path("outside"));         // nor entered

  // The expected list is in byte order: 'N' sorts before 'a', and '.venv' is reached through
  // "a/b/c", which sorts before "a/b/target". Comparing the whole list also proves the absences,
  // such as the inner node_modules, "Dist" and both links.
  EXPECT_EQ(collect(w),
            (std::vector<std::string>{w + "/Node_Modules/.cache", w + "/a/b/c/.venv",
                                      w + "/a/b/target", w + "/a/dist", w + "/node_modules"}));
}

// A checkout nested in the dieted one (a pinned or dirty worktree inside it, say) keeps its own
// build folders; the outer checkout's go.
TEST_F(DietTest, LeavesTheBuildFoldersOfAHeldItemInsideAlone) {
  const std::string outer = home_.make_folder("outer");
  home_.write_file("outer/node_modules/a.js", "a");
  // The nested build folders sit at level 4 of the outer checkout (.claude, worktrees, y,
  // node_modules), still within the collector's reach. They therefore survive because of the held
  // entry and not because they are too deep.
  const std::string nested = home_.make_folder("outer/.claude/worktrees/y");
  home_.write_file("outer/.claude/worktrees/y/node_modules/b.js", "b");
  home_.write_file("outer/.claude/worktrees/y/dist/c.js", "c");
  RemovalContext held_context = context();
  held_context.held = {outer, nested};  // the outer item itself may be held too (dirty)

  const CleanupResult r =
      diet_items({worktree_item("outer", outer)}, DeleteMode::kPermanent, held_context);

  EXPECT_FALSE(exists_no_follow(outer + "/node_modules"));
  EXPECT_TRUE(exists_no_follow(nested + "/node_modules/b.js"));
  EXPECT_TRUE(exists_no_follow(nested + "/dist/c.js"));
  ASSERT_EQ(r.outcomes.size(), 1u);
  EXPECT_TRUE(r.outcomes[0].success);
  // Two folders are spared in the nested checkout, node_modules and dist, and two warnings are
  // expected. Sparing them does not turn the outer item's outcome into a failure.
  ASSERT_EQ(r.warnings.size(), 2u);
  EXPECT_NE(r.warnings[0].find("lies in " + nested), std::string::npos) << r.warnings[0];
}

TEST_F(DietTest, CollectsChildrenBeforeTheNextSibling) {
  const std::string w = home_.make_folder("w");
  home_.make_folder("w/only/deeper/dist");
  home_.make_folder("w/only/target");
  std::vector<std::string> found;
  // Called directly instead of through collect(), whose sort would hide the order under test.
  collect_heavy_artifacts(w, 0, found);
  // "only" is the sole child of w; its own listing order decides between its two findings,
  // and the deeper one is found while "deeper" is entered.
  ASSERT_EQ(found.size(), 2u);
  std::vector<std::string> listed;
  // Reads the same unchanged folder again to learn its listing order. If "deeper" is listed first,
  // its dist must come before target; otherwise target comes first.
  for (const auto& e : fs::directory_iterator(w + "/only")) listed.push_back(e.path().filename());
  const std::vector<std::string> expected =
      listed[0] == "deeper" ? std::vector<std::string>{w + "/only/deeper/dist", w + "/only/target"}
                            : std::vector<std::string>{w + "/only/target", w + "/only/deeper/dist"};
  EXPECT_EQ(found, expected);
}

TEST_F(DietTest, RemovesHeavyFoldersOfAGitWorktreeAndKeepsTheCheckout) {
  GitSandbox git;
  const std::string repo = git.init_repo("repo");
  const std::string wt = git.add_worktree(repo, git.path("wt"), {"-b", "feature"});
  GitSandbox::write_file(wt + "/src/main.c", "int main() {}\n");
  GitSandbox::write_file(wt + "/node_modules/left-pad/index.js", std::string(1000, 'a'));
  GitSandbox::write_file(wt + "/node_modules/.bin/tool", std::string(24, 'b'));
  GitSandbox::write_file(wt + "/packages/web/dist/app.js", std::string(500, 'c'));
  GitSandbox::write_file(git.path("kept/dist/keep.js"), std::string(300, 'd'));
  // A link with a heavy name, pointing outside the worktree. Following it would add 300 bytes to
  // the total and empty a folder the worktree does not own.
  fs::create_directory_symlink(git.path("kept/dist"), wt + "/dist");

  // The worktree lives in the git sandbox and not under home_, so the removal context is built
  // from the sandbox root instead of the fixture's context().
  platform::KnownFolders folders{git.root(), git.root() + "/.config", git.root() + "/.local/share"};
  const CleanupResult r = diet_items({worktree_item("git-wt::wt", wt)}, DeleteMode::kPermanent,
                                     removal_context(folders));

  EXPECT_EQ(r.totalRequested, 1u);
  EXPECT_EQ(r.succeeded, 1u);
  EXPECT_EQ(r.failed, 0u);
  // 1000 + 24 from node_modules plus 500 from packages/web/dist gives 1524; the 300 bytes behind
  // the link are left out.
  EXPECT_EQ(r.totalFreedBytes, 1524u);
  ASSERT_EQ(r.outcomes.size(), 1u);
  EXPECT_TRUE(r.outcomes[0].success);
  EXPECT_EQ(r.outcomes[0].freedBytes, 1524u);
  EXPECT_EQ(r.outcomes[0].id, "git-wt::wt");
  EXPECT_EQ(r.outcomes[0].path, wt);
  EXPECT_FALSE(r.outcomes[0].error.has_value());
  EXPECT_TRUE(r.warnings.empty());

  EXPECT_FALSE(exists_no_follow(wt + "/node_modules"));
  EXPECT_FALSE(exists_no_follow(wt + "/packages/web/dist"));
  EXPECT_TRUE(exists_no_follow(wt + "/packages/web"));
  EXPECT_TRUE(exists_no_follow(wt + "/src/main.c"));
  EXPECT_TRUE(exists_no_follow(wt + "/README.md"));
  EXPECT_TRUE(exists_no_follow(wt + "/.git"));
  EXPECT_TRUE(exists_no_follow(wt + "/dist"));  // the link stays, and so does its target
  EXPECT_TRUE(exists_no_follow(git.path("kept/dist/keep.js")));
  // Git must still list the worktree after the diet. The newline in the search string ends the
  // path, so a longer path that merely starts the same way would not match.
  const std::string listed = git.git(repo, {"worktree", "list", "--porcelain"});
  EXPECT_NE(listed.find("worktree " + wt + "\n"), std::string::npos) << listed;
  EXPECT_EQ(git.git(wt, {"rev-parse", "--abbrev-ref", "HEAD"}), "feature");
}

TEST_F(DietTest, RecycleBinModeMovesEachHeavyFolderToTheTrash) {
  const std::string w = home_.make_folder("projects/w");
  home_.write_sized_file("projects/w/node_modules/big", 4096);
  home_.write_sized_file("projects/w/app/.next/cache", 100);
  const CleanupResult r = diet_items({worktree_item("wt", w)}, DeleteMode::kRecycleBin, context());
  ASSERT_EQ(r.outcomes.size(), 1u);
  EXPECT_TRUE(r.outcomes[0].success) << r.outcomes[0].error.value_or("");
  // 4096 + 100: bytes moved to the trash count as freed in this mode too.
  EXPECT_EQ(r.totalFreedBytes, 4196u);
  EXPECT_FALSE(exists_no_follow(w + "/node_modules"));
  EXPECT_FALSE(exists_no_follow(w + "/app/.next"));
  const std::string trash = home_.local() + "/Trash";
  // Each folder lands in the trash under its own last name, so app/.next becomes files/.next
  // without its parent. The matching entry under info/ is the freedesktop.org record that goes
  // with a trashed folder.
  EXPECT_TRUE(exists_no_follow(trash + "/files/node_modules/big"));
  EXPECT_TRUE(exists_no_follow(trash + "/files/.next/cache"));
  EXPECT_TRUE(exists_no_follow(trash + "/info/node_modules.trashinfo"));
}

TEST_F(DietTest, SkippedItemsGetNoOutcome) {
  home_.make_folder("pinned/node_modules");
  home_.make_folder("cache/node_modules");
  home_.make_folder("light/src");
  home_.make_folder("node_modules");  // inside the (protected) home folder itself
  ScanItem pinned = worktree_item("pinned", home_.path("pinned"));
  pinned.isPinned = true;
  ScanItem cache = worktree_item("cache", home_.path("cache"));
  cache.category = ItemCategory::kCache;
  ScanItem missing = worktree_item("missing", home_.path("missing"));
  ScanItem light = worktree_item("light", home_.path("light"));
  ScanItem home = worktree_item("home", home_.home());
  const CleanupResult r =
      diet_items({pinned, cache, missing, light, home}, DeleteMode::kPermanent, context());
  // Skipped items are not counted as requested either, so five inputs give a total of 0.
  EXPECT_EQ(r.totalRequested, 0u);
  EXPECT_EQ(r.succeeded + r.failed, 0u);
  EXPECT_TRUE(r.outcomes.empty());
  EXPECT_TRUE(exists_no_follow(home_.path("pinned/node_modules")));
  EXPECT_TRUE(exists_no_follow(home_.path("cache/node_modules")));
  EXPECT_TRUE(exists_no_follow(home_.path("node_modules")));
}

// An active session does not block the diet: the item gets a normal successful outcome, and the
// warning comes on top of it.
TEST_F(DietTest, ActiveWorktreeSucceedsWithTheInUseWarning) {
  const std::string w = home_.make_folder("busy");
  home_.write_sized_file("busy/target/debug/app", 10);
  ScanItem item = worktree_item("busy-id", w);
  item.name = "busy";
  item.sessionState = SessionState::kActive;
  const CleanupResult r = diet_items({item}, DeleteMode::kPermanent, context());
  ASSERT_EQ(r.outcomes.size(), 1u);
  EXPECT_TRUE(r.outcomes[0].success);
  ASSERT_EQ(r.warnings.size(), 1u);
  // The three escapes are the UTF-8 bytes of an em dash. The space after \x94 matters, since a hex
  // escape swallows any hex digits that follow it directly.
  EXPECT_EQ(r.warnings[0], "In-use item removed (active session or protected item): 'busy' (" + w +
                               ") \xE2\x80\x94 active process environment may be affected.");
}

TEST_F(DietTest, ItemsAreHandledInOrderAndCountedSeparately) {
  const std::string a = home_.make_folder("a");
  const std::string b = home_.make_folder("b");
  home_.write_sized_file("a/dist/x", 30);
  home_.write_sized_file("b/venv/y", 12);
  // Passed as b, then a, so a diet that sorted its items would fail the id checks below. The total
  // is 12 + 30 = 42.
  const CleanupResult r =
      diet_items({worktree_item("b", b), worktree_item("a", a)}, DeleteMode::kPermanent, context());
  ASSERT_EQ(r.outcomes.size(), 2u);
  EXPECT_EQ(r.outcomes[0].id, "b");
  EXPECT_EQ(r.outcomes[0].freedBytes, 12u);
  EXPECT_EQ(r.outcomes[1].id, "a");
  EXPECT_EQ(r.outcomes[1].freedBytes, 30u);
  EXPECT_EQ(r.totalFreedBytes, 42u);
}

// Marks a file immutable (chattr +i), which stops even root from removing it, and clears the
// mark again at the end. `ok()` false where the file system or the container does not allow it.
class ImmutableFile {
 public:
  explicit ImmutableFile(std::string path) : path_(std::move(path)) {
    ok_ = platform::run_child({"chattr", "+i", path_}).ok();
  }
  // Clears the mark only if it was set here. A local in a test body is destroyed before the
  // fixture's members, so the file is removable again by the time home_ is torn down.
  ~ImmutableFile() {
    if (ok_) platform::run_child({"chattr", "-i", path_});
  }
  bool ok() const { return ok_; }

 private:
  std::string path_;
  bool ok_ = false;
};

TEST_F(DietTest, AFolderThatCannotBeRemovedFailsTheItemButOthersAreTried) {
  const std::string w = home_.make_folder("w");
  home_.write_sized_file("w/a/node_modules/m", 100);
  const std::string stuck = home_.write_sized_file("w/b/dist/d", 50);
  ImmutableFile immutable(stuck);
  // Skipping returns from the test at once; the destructor then runs no command, because ok_ is
  // false.
  if (!immutable.ok()) GTEST_SKIP() << "chattr +i is not available here";

  const CleanupResult r = diet_items({worktree_item("w", w)}, DeleteMode::kPermanent, context());
  ASSERT_EQ(r.outcomes.size(), 1u);
  EXPECT_FALSE(r.outcomes[0].success);
  // The item's own outcome keeps the 100 bytes that a/node_modules gave up, while the overall
  // total below stays 0 because the item failed. The checks hold whichever of a and b is visited
  // first.
  EXPECT_EQ(r.outcomes[0].freedBytes, 100u);
  // rfind with position 0 can match only at the start, so this is a prefix test. A missing error
  // becomes an empty string, which yields npos and fails the check.
  EXPECT_EQ(r.outcomes[0].error.value_or("").rfind("Failed to delete artifact: ", 0), 0u)
      << r.outcomes[0].error.value_or("");
  EXPECT_EQ(r.totalFreedBytes, 0u);
  EXPECT_EQ(r.failed, 1u);
  EXPECT_EQ(r.succeeded, 0u);
  EXPECT_EQ(r.totalRequested, 1u);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_FALSE(exists_no_follow(w + "/a/node_modules"));
  EXPECT_TRUE(exists_no_follow(stuck));
}

// A heavy folder that is itself a mount point is neither collected nor emptied, and a mounted
// folder is not entered. A worktree that holds a mount point is protected as a whole, so the diet
// leaves it alone.
TEST_F(DietTest, NeverCrossesIntoAnotherMount) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string w = home_.make_folder("w");
  home_.write_sized_file("w/a/node_modules/m", 100);
  test_support::TmpfsMount heavy_mount(w + "/c/target");
  ASSERT_TRUE(heavy_mount.ok()) << heavy_mount.error();
  // Written after the mount, so the file lies on the mounted file system; written earlier, it
  // would be hidden beneath it. The same goes for d/node_modules below.
  home_.write_sized_file("w/c/target/keep", 6);
  test_support::TmpfsMount plain_mount(w + "/d");
  ASSERT_TRUE(plain_mount.ok()) << plain_mount.error();
  home_.write_sized_file("w/d/node_modules/keep", 7);

  std::vector<std::string> found;
  collect_heavy_artifacts(w, 0, found);
  // The collector still finds the folder on the worktree's own file system, so the empty result of
  // the diet below comes from the refusal and not from an empty list.
  EXPECT_EQ(found, (std::vector<std::string>{w + "/a/node_modules"}));

  const CleanupResult r = diet_items({worktree_item("w", w)}, DeleteMode::kPermanent, context());
  EXPECT_TRUE(r.outcomes.empty());
  EXPECT_EQ(r.totalRequested, 0u);
  // The refusal is told apart from "nothing to do".
  EXPECT_EQ(r.warnings,
            (std::vector<std::string>{"Diet skipped (" + std::string(kDietMountReason) +
                                      "): 'w' (" + w + ") \u2014 nothing was removed from it."}));
  EXPECT_TRUE(exists_no_follow(w + "/a/node_modules/m"));
  EXPECT_TRUE(exists_no_follow(w + "/c/target/keep"));
  EXPECT_TRUE(exists_no_follow(w + "/d/node_modules/keep"));
}

// A worktree item that is itself a link (to an unrelated project, here) has nothing of its own
// to diet: its target's build folders are never collected, measured or removed.
TEST_F(DietTest, AnItemThatIsALinkIsNeverDieted) {
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    home_.write_sized_file("work/rust/target/debug/app", 300);
    home_.write_sized_file("work/web/dist/app.js", 200);
    home_.write_sized_file("work/coverage/lcov.info", 100);
    const std::string link = home_.make_link(".cursor/worktrees/x", home_.path("work"));
    // A trailing slash makes the system resolve the link, so even a no-follow check on this
    // spelling sees the target folder. Both spellings must be refused.
    const std::string slashed = link + "/";

    std::vector<std::string> found;
    // Both calls append to the same vector, so one emptiness check covers the two spellings.
    collect_heavy_artifacts(link, 0, found);
    collect_heavy_artifacts(slashed, 0, found);
    EXPECT_TRUE(found.empty()) << found.size();

    ScanItem item = worktree_item("cursor-wt::x", link);
    item.name = "x";
    ScanItem with_slash = worktree_item("cursor-wt::x/", slashed);
    with_slash.name = "x/";
    const CleanupResult r = diet_items({item, with_slash}, mode, context());
    EXPECT_TRUE(r.outcomes.empty());
    EXPECT_EQ(r.totalFreedBytes, 0u);
    const std::string reason = "Diet skipped (" + std::string(kDietLinkReason) + "): ";
    EXPECT_EQ(r.warnings,
              (std::vector<std::string>{
                  reason + "'x' (" + link + ") \u2014 nothing was removed from it.",
                  reason + "'x/' (" + slashed + ") \u2014 nothing was removed from it."}));
    for (const char* kept :
         {"work/rust/target/debug/app", "work/web/dist/app.js", "work/coverage/lcov.info"}) {
      EXPECT_TRUE(exists_no_follow(home_.path(kept))) << kept;
    }
    EXPECT_TRUE(exists_no_follow(link));
    // The link has to go before the second mode creates it again at the same path.
    home_.remove(".cursor");
  }
}

// A refusal names the item and why; an item with nothing to diet stays silent.
TEST_F(DietTest, EachRefusalIsWarnedAndNothingToDoIsSilent) {
  home_.make_folder("pinned/node_modules");
  home_.make_folder("cache/node_modules");
  home_.make_folder("light/src");
  home_.make_folder("node_modules");
  ScanItem pinned = worktree_item("pinned", home_.path("pinned"));
  pinned.isPinned = true;
  ScanItem cache = worktree_item("cache", home_.path("cache"));
  cache.category = ItemCategory::kCache;
  ScanItem home = worktree_item("home", home_.home());
  // An empty reason means the case must stay silent. The name only labels failures; the warning
  // text is built from item.name, which can differ, as with "not a worktree" and 'cache'.
  struct Case {
    const char* name;
    ScanItem item;
    std::optional<std::string_view> reason;
  };
  const Case cases[] = {
      {"pinned", pinned, kDietPinnedReason},
      {"not a worktree", cache, kDietNotWorktreeReason},
      {"the home folder", home, kDietProtectedReason},
      {"missing", worktree_item("missing", home_.path("missing")), std::nullopt},
      {"no heavy folder", worktree_item("light", home_.path("light")), std::nullopt},
  };
  for (const Case& c : cases) {
    // One call for each item, so the warnings compared below can belong only to that case.
    // Comparing the whole vector also fixes their number at one.
    const CleanupResult r = diet_items({c.item}, DeleteMode::kPermanent, context());
    EXPECT_TRUE(r.outcomes.empty()) << c.name;
    if (!c.reason) {
      EXPECT_TRUE(r.warnings.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(r.warnings, (std::vector<std::string>{"Diet skipped (" + std::string(*c.reason) +
                                                    "): '" + c.item.name + "' (" + c.item.path +
                                                    ") \u2014 nothing was removed from it."}))
        << c.name;
  }
  EXPECT_TRUE(exists_no_follow(home_.path("pinned/node_modules")));
  EXPECT_TRUE(exists_no_follow(home_.path("cache/node_modules")));
  EXPECT_TRUE(exists_no_follow(home_.path("node_modules")));
}

}  // namespace
}  // namespace quillmere
