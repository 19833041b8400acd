/*
 * These tests check how checkouts, cleanup leftovers, agent stores and caches in a fake home
 * become candidates or items. Some call find_cursor_checkouts directly to pin down its folder
 * rules; the rest go through scan(), which supplies one app root, one store root and a fixed
 * clock. Worktrees, leftovers and caches come back as candidates, whereas agent stores come back
 * as measured items with a state and a selection flag. Activity depends on both the process flag
 * and the folder's age, so the tests vary the two separately.
 */
#include "scanner/cursor_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "files/path_key.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

using test_support::FakeHome;
using test_support::hours_before;

// Idle hours from which an agent store may be selected automatically; the limit is inclusive, as
// the store rows below show.
constexpr double kCursorStale = 48.0;

// Takes its argument by value, so the caller's list keeps its order. Both sides of a comparison go
// through it because the order in which checkouts are found is not part of what is tested.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

class CursorScannerTest : public ::testing::Test {
 protected:
  // Only the process flag varies between calls; the roots, the stale limit and the clock stay the
  // same, so two scans of one tree differ only by whether the app runs.
  SourceScanResult scan(bool running) {
    ProcessSnapshot snapshot;
    snapshot.cursor = running;
    return scan_cursor(fh_.home(), {fh_.roaming() + "/Cursor"}, {store_root()}, snapshot,
                       kCursorStale, now);
  }
  std::string store_root() const { return fh_.local() + "/Cursor/AgentStores/cursor_agent_stores"; }

  FakeHome fh_;
  std::int64_t now = test_support::now_epoch();
};

TEST_F(CursorScannerTest, FindsCheckoutsAtMostTwoLevelsDown) {
  const std::string wt = ".cursor/worktrees/";
  // A folder with its own .git is a checkout and the search stops there, so a/sub is not reported
  // although it holds a .git file.
  fh_.make_folder(wt + "a/.git");
  fh_.write_file(wt + "a/sub/.git", "gitdir: /nowhere/.git/worktrees/sub\n");
  // Having one child with .git makes b a group: b/x is reported, b/y is dropped for lacking .git,
  // and b/z is dropped because its .git lies one level too deep.
  fh_.make_folder(wt + "b/x");
  fh_.write_file(wt + "b/x/.git", "gitdir: /nowhere/.git/worktrees/x\n");
  fh_.make_folder(wt + "b/y");
  fh_.make_folder(wt + "b/z/deeper/.git");
  // With no .git in the folder or its children, the folder itself is taken as the checkout. That
  // covers c, which has a plain child, and d, which is empty.
  fh_.make_folder(wt + "c/child");
  fh_.make_folder(wt + "d");
  fh_.write_file(wt + "file", "");

  std::vector<std::string> found = find_cursor_checkouts(fh_.path(".cursor/worktrees"));
  EXPECT_EQ(sorted(found), sorted({fh_.path(wt + "a"), fh_.path(wt + "b/x"), fh_.path(wt + "c"),
                                   fh_.path(wt + "d")}));
  EXPECT_TRUE(find_cursor_checkouts(fh_.path("missing")).empty());
}

// A user's own repository reached through a link (".git" a folder, branch main) must never
// become a checkout, at either level, nor through a linked worktrees folder.
TEST_F(CursorScannerTest, NeverFindsCheckoutsThroughALink) {
  const std::string wt = ".cursor/worktrees/";
  fh_.make_folder("work/app/.git");
  fh_.make_folder("work/lib/.git");
  fh_.make_folder(wt + "real/.git");
  // A real group with a real child shows that the search does descend to the second level, so the
  // missing linked-child is due to its link and not to its depth.
  fh_.make_folder(wt + "group/child/.git");
  fh_.make_link(wt + "linked-entry", fh_.path("work"));     // children hold .git
  fh_.make_link(wt + "linked-repo", fh_.path("work/app"));  // holds .git itself
  fh_.make_link(wt + "group/linked-child", fh_.path("work/lib"));

  EXPECT_EQ(sorted(find_cursor_checkouts(fh_.path(".cursor/worktrees"))),
            sorted({fh_.path(wt + "real"), fh_.path(wt + "group/child")}));

  // The target still holds two real checkouts, so the empty result comes from the root being a
  // link.
  fh_.make_link("alias-worktrees", fh_.path(".cursor/worktrees"));
  EXPECT_TRUE(find_cursor_checkouts(fh_.path("alias-worktrees")).empty());
}

// A ".git" file in an agent's folder can name any repository's registration; only one that git
// made, whose registration names the checkout back, brings its repository into the scan.
TEST_F(CursorScannerTest, AForgedGitFileBringsInNoRepository) {
  test_support::GitSandbox git;
  std::string victim = git.init_repo("private/victim");
  std::string x = git.add_worktree(victim, git.path("private/x"), {"-b", "x"});
  // The registration is genuine, but it names private/x as its checkout. The forged folder
  // therefore remains a candidate of its own, with no parent repository.
  fh_.write_file(".cursor/worktrees/forged/.git",
                 "gitdir: " + git.registration_of(victim, x) + "\n");

  SourceScanResult r = scan(false);
  ASSERT_EQ(r.worktreeCandidates.size(), 1u);
  EXPECT_EQ(r.worktreeCandidates[0].path, fh_.path(".cursor/worktrees/forged"));
  EXPECT_EQ(r.worktreeCandidates[0].parentRepo, std::nullopt);
  EXPECT_TRUE(r.parentRepos.empty());
}

TEST_F(CursorScannerTest, MakesWorktreeCandidates) {
  test_support::GitSandbox git;
  std::string repo = git.init_repo("repo");
  std::string recent =
      git.add_worktree(repo, fh_.path(".cursor/worktrees/proj/recent"), {"--detach"});
  std::string old = fh_.make_folder(".cursor/worktrees/old");
  // Set after both folders are complete, since filling them would renew their times. The ages of
  // 1.5 and 2 hours sit on either side of the limit for a recent worktree.
  fh_.set_time(recent, hours_before(now, 1.5));
  fh_.set_time(old, hours_before(now, 2));

  SourceScanResult r = scan(true);
  ASSERT_EQ(r.worktreeCandidates.size(), 2u);
  // Both point into r, which must outlive them. They are found by path because the order of the
  // candidates is not assumed.
  const WorktreeCandidate* rc = nullptr;
  const WorktreeCandidate* oc = nullptr;
  for (const WorktreeCandidate& c : r.worktreeCandidates) {
    if (c.path == recent) rc = &c;
    if (c.path == old) oc = &c;
  }
  ASSERT_NE(rc, nullptr);
  ASSERT_NE(oc, nullptr);
  EXPECT_EQ(rc->id, "cursor-wt::" + path_key(recent));
  EXPECT_EQ(rc->name, "recent");
  EXPECT_EQ(rc->note, "Cursor worktree checkout");
  EXPECT_EQ(rc->parentRepo, repo);
  EXPECT_EQ(rc->sessionId, std::nullopt);
  EXPECT_TRUE(rc->active);
  EXPECT_EQ(rc->activeReason, "Cursor running with recent worktree");
  EXPECT_FALSE(rc->orphan);
  EXPECT_EQ(rc->app, AppKind::kCursor);
  EXPECT_FALSE(oc->active);  // exactly two hours is no longer recent
  EXPECT_EQ(oc->activeReason, std::nullopt);
  EXPECT_EQ(r.parentRepos, (std::set<std::string>{repo}));
  EXPECT_TRUE(r.activeSessions.empty());

  // The tree and its ages are unchanged, so the recent checkout alone is not enough: with the app
  // idle, whichever candidate comes first is inactive.
  EXPECT_FALSE(scan(false).worktreeCandidates[0].active);
}

TEST_F(CursorScannerTest, ProposesCleanupLeftovers) {
  const std::string projects = ".cursor/projects/";
  struct Row {
    const char* name;
    bool folder;
    bool leftover;
  };
  // A leftover must be a folder whose name begins with exactly ".agent-data-cleanup", with any
  // suffix allowed. The other rows each break one part: letter case, a missing last letter, a
  // missing leading dot, and a file in place of a folder.
  const Row rows[] = {
      {".agent-data-cleanup", true, true},  {".agent-data-cleanup-1700000000", true, true},
      {".Agent-data-cleanup", true, false}, {".agent-data-cleanu", true, false},
      {"agent-data-cleanup", true, false},  {".agent-data-cleanup-file", false, false},
  };
  for (const Row& row : rows) {
    if (row.folder) {
      fh_.make_folder(projects + row.name);
    } else {
      fh_.write_file(projects + row.name, "x");
    }
  }
  SourceScanResult r = scan(false);
  for (const Row& row : rows) {
    auto it = std::find_if(
        r.folderCandidates.begin(), r.folderCandidates.end(),
        [&](const FolderCandidate& c) { return c.path == fh_.path(projects + row.name); });
    ASSERT_EQ(it != r.folderCandidates.end(), row.leftover) << row.name;
    // The row was just shown to be absent, so the iterator is end() and must not be read by the
    // checks below.
    if (!row.leftover) continue;
    EXPECT_EQ(it->name, std::string("Cursor Cleanup Remnant (") + row.name + ")") << row.name;
    EXPECT_EQ(it->note, "Sobras antigas de limpeza de dados de agente do Cursor") << row.name;
    EXPECT_EQ(it->sessionState, SessionState::kOrphaned) << row.name;
    EXPECT_EQ(it->category, ItemCategory::kCache) << row.name;
    EXPECT_EQ(it->riskLevel, RiskLevel::kSafeZeroLoss) << row.name;
    EXPECT_EQ(it->impactCode, "cache_regenerable") << row.name;
    EXPECT_TRUE(it->safeByDefault) << row.name;
    EXPECT_FALSE(it->runningLock) << row.name;
  }
}

TEST_F(CursorScannerTest, MakesAgentStoreItems) {
  struct Row {
    const char* name;
    std::uint64_t bytes;
    double idle_hours;
    bool item;
  };
  // Each row tests one rule: 4095 bytes is too small and 4096 is enough, 48 idle hours meets the
  // stale limit and 1 does not, and a leading dot excludes a store whatever its size and age.
  const Row rows[] = {
      {"too-small", 4095, 100, false},
      {"just-enough", 4096, 100, true},
      {"a-very-long-store-name", 5000, kCursorStale, true},
      {"fresh", 5000, 1, true},
      {".hidden", 5000, 100, false},
  };
  std::vector<FakeHome::Entry> tree;
  for (const Row& row : rows) {
    std::int64_t time = hours_before(now, row.idle_hours);
    // The data file and its folder get the same time, so the idle age is the same whichever of the
    // two is read.
    tree.push_back(FakeHome::file(store_root() + "/" + row.name + "/data", row.bytes, time));
    tree.push_back(FakeHome::folder(store_root() + "/" + row.name, time));
  }
  // Large enough to qualify by size, but it is not a folder; the count of three items below shows
  // it is left out.
  tree.push_back(FakeHome::file(store_root() + "/loose-file", 9000));
  fh_.build(tree);

  SourceScanResult r = scan(false);
  for (const Row& row : rows) {
    std::string path = store_root() + "/" + row.name;
    auto it = std::find_if(r.items.begin(), r.items.end(),
                           [&](const ScanItem& i) { return i.path == path; });
    ASSERT_EQ(it != r.items.end(), row.item) << row.name;
  }
  ASSERT_EQ(r.items.size(), 3u);

  // Returns a copy of the item. The row loop above has already proved that the three stores
  // requested here are present, so the search result can be read directly.
  auto item_at = [&](const char* name) {
    std::string path = store_root() + "/" + name;
    return *std::find_if(r.items.begin(), r.items.end(),
                         [&](const ScanItem& i) { return i.path == path; });
  };
  ScanItem small = item_at("just-enough");
  EXPECT_EQ(small.id, "cursor-store::" + path_key(small.path));
  EXPECT_EQ(small.name, "Cursor AgentStore just-enough");
  EXPECT_EQ(small.sizeBytes, 4096u);
  EXPECT_EQ(small.sessionNote, "Store de agente local do Cursor");
  EXPECT_EQ(small.category, ItemCategory::kSessionData);
  EXPECT_EQ(small.impactCode, "inactive_session");
  EXPECT_EQ(small.riskLevel, RiskLevel::kHistoryOld);
  EXPECT_TRUE(small.safeToAutoSelect);

  ScanItem long_name = item_at("a-very-long-store-name");
  // The display name keeps the first 12 characters of the store name, here "a-very-long-", while
  // the session id keeps it whole. "just-enough" has 11 and is not cut.
  EXPECT_EQ(long_name.name, "Cursor AgentStore a-very-long-");
  EXPECT_EQ(long_name.sessionId, "a-very-long-store-name");
  EXPECT_TRUE(long_name.safeToAutoSelect);  // exactly the threshold

  ScanItem fresh = item_at("fresh");
  // With the app idle even a store used an hour ago is inactive, but one hour is below the 48-hour
  // limit, so it is not selected automatically.
  EXPECT_EQ(fresh.sessionState, SessionState::kInactiveSession);
  EXPECT_FALSE(fresh.safeToAutoSelect);

  // The same tree with the app running turns the fresh store into a protected active one, so its
  // state comes from the process flag and not only from its files.
  SourceScanResult running = scan(true);
  auto active = std::find_if(running.items.begin(), running.items.end(),
                             [&](const ScanItem& i) { return i.sessionId == "fresh"; });
  ASSERT_NE(active, running.items.end());
  EXPECT_EQ(active->sessionState, SessionState::kActive);
  EXPECT_EQ(active->riskLevel, RiskLevel::kProtectedActive);
  EXPECT_EQ(active->impactCode, "active_session");
  EXPECT_EQ(active->activeReason, "Cursor em execução");
  EXPECT_FALSE(active->safeToAutoSelect);
}

TEST_F(CursorScannerTest, WithoutItsDotFolderStillScansStoresAndCaches) {
  fh_.make_folder(store_root());
  fh_.make_folder(".config/Cursor");
  SourceScanResult r = scan(true);
  ASSERT_EQ(r.detectedPaths.size(), 2u);
  // An empty store root still counts as detected. Store roots come before app roots in the list,
  // and the agent's dot folder precedes both once it exists.
  EXPECT_EQ(r.detectedPaths[0], std::make_pair(AppKind::kCursor, store_root()));
  EXPECT_EQ(r.detectedPaths[1], std::make_pair(AppKind::kCursor, fh_.roaming() + "/Cursor"));
  std::vector<std::string> names;
  for (const FolderCandidate& c : r.folderCandidates) {
    names.push_back(c.name);
    EXPECT_TRUE(c.runningLock) << c.name;
    EXPECT_EQ(c.note, "Cache/logs regeneráveis do Cursor") << c.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Cursor Cache", "Cursor Code Cache", "Cursor GPUCache",
                                             "Cursor DawnGraphiteCache", "Cursor DawnWebGPUCache",
                                             "Cursor CachedExtensionVSIXs", "Cursor Crashpad",
                                             "Cursor logs"}));
  EXPECT_EQ(r.folderCandidates[1].path, fh_.roaming() + "/Cursor/Code Cache");

  fh_.make_folder(".cursor");
  SourceScanResult with_dot = scan(false);
  EXPECT_EQ(with_dot.detectedPaths.front().second, fh_.path(".cursor"));
  // The lock on the first candidate follows the process flag: the running scan above locked its
  // caches, this idle one does not.
  EXPECT_FALSE(with_dot.folderCandidates.front().runningLock);
}

}  // namespace
}  // namespace quillmere
