// Which items and checkouts a scan keeps: the first registration of a path key wins, in the
// fixed order sources, folder items, source checkouts, repository results, linked worktrees.
#include "scanner/scan_acceptance.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace quillmere {
namespace {

// Items start as orphaned so that the switch to protected made by a matching pin can be seen in
// the pin test.
ScanItem item(const std::string& id, const std::string& path) {
  ScanItem i;
  i.id = id;
  i.path = path;
  i.sessionState = SessionState::kOrphaned;
  return i;
}

WorktreeCandidate checkout(const std::string& id, const std::string& path) {
  WorktreeCandidate c;
  c.id = id;
  c.path = path;
  return c;
}

// Returns the ids in acceptance order, so comparing the lists checks both which items survived and
// where they ended up.
std::vector<std::string> item_ids(ScanAcceptance& accepted) {
  std::vector<std::string> out;
  for (const ScanItem& i : accepted.items()) out.push_back(i.id);
  return out;
}

std::vector<std::string> candidate_ids(const ScanAcceptance& accepted) {
  std::vector<std::string> out;
  for (const WorktreeCandidate& c : accepted.worktree_candidates()) out.push_back(c.id);
  return out;
}

// The values are indexes into the five-element sources array, and their numeric order is also the
// order in which sources are registered. Reordering them would change which source wins in the
// cases below.
enum Source { kClaude, kAntigravity, kCursor, kCodex, kHermes };

// One input set with its expected survivors. Anything a case leaves unset is an empty list, so a
// case names only the inputs that compete for a path key.
struct AcceptanceCase {
  const char* name = "";
  std::array<SourceScanResult, 5> sources;
  std::vector<std::optional<ScanItem>> folderItems;
  std::vector<RepoScanResult> repos;
  std::vector<std::string> wantItems;
  std::vector<std::string> wantCandidates;
};

std::vector<AcceptanceCase> cases() {
  std::vector<AcceptanceCase> out;
  {
    AcceptanceCase c;
    c.name = "a source item wins over another source's folder item of the same place";
    c.sources[kClaude].items = {item("claude-item", "/h/.claude/cache")};
    // The folder path differs from the Claude item's only in letter case and a trailing slash,
    // which the key ignores, so it counts as a duplicate. The empty optional stands between two
    // real items to show that it is skipped without ending the list.
    c.folderItems = {item("hermes-folder", "/H/.Claude/Cache/"), std::nullopt,
                     item("cursor-folder", "/h/.cursor/cache")};
    c.wantItems = {"claude-item", "cursor-folder"};
    out.push_back(std::move(c));
  }
  {
    AcceptanceCase c;
    c.name = "items come in source order whatever the index of the source";
    // Hermes is filled in first here but has the highest index, so it must still come out last.
    c.sources[kHermes].items = {item("hermes", "/h/hermes")};
    c.sources[kClaude].items = {item("claude-b", "/h/b"), item("claude-a", "/h/a")};
    // "/h/A" has the same key as claude-a's "/h/a", so this item is dropped while its neighbour is
    // kept. The two Claude items keep their given order and are not sorted by path.
    c.sources[kCodex].items = {item("codex-dup", "/h/A"), item("codex", "/h/codex")};
    c.wantItems = {"claude-b", "claude-a", "codex", "hermes"};
    out.push_back(std::move(c));
  }
  {
    AcceptanceCase c;
    c.name = "the same checkout from two sources: the earlier source's candidate";
    c.sources[kCodex].worktreeCandidates = {checkout("codex-wt", "/w/x")};
    // Antigravity has index 1 and Codex index 3, so this candidate registers the shared key first
    // even though it is assigned second.
    c.sources[kAntigravity].worktreeCandidates = {checkout("ag-wt", "/W/X")};
    c.wantCandidates = {"ag-wt"};
    out.push_back(std::move(c));
  }
  {
    AcceptanceCase c;
    c.name = "a source's checkout wins over a repository's linked worktree";
    c.sources[kCursor].worktreeCandidates = {checkout("cursor-wt", "/w/x")};
    c.repos.resize(1);
    // The first linked worktree shares the Cursor checkout's key despite the trailing slash and is
    // dropped; the second has a new key and stays.
    c.repos[0].linkedWorktrees = {checkout("git-wt-x", "/w/x/"), checkout("git-wt-y", "/w/y")};
    c.wantCandidates = {"cursor-wt", "git-wt-y"};
    out.push_back(std::move(c));
  }
  {
    AcceptanceCase c;
    c.name = "a checkout with the key of an earlier source item or folder item is discarded";
    c.sources[kClaude].items = {item("claude-item", "/w/a")};
    c.folderItems = {item("folder-item", "/w/b")};
    // Items and checkouts share one set of keys: "/w/A" is already taken by the Claude item
    // "/w/a", and the folder item's "/w/b" later blocks the repository's Claude worktree in the
    // same way.
    c.sources[kCodex].worktreeCandidates = {checkout("codex-a", "/w/A"),
                                            checkout("codex-c", "/w/c")};
    c.repos.resize(1);
    c.repos[0].claudeWorktrees = {checkout("claude-b", "/w/b")};
    c.wantItems = {"claude-item", "folder-item"};
    c.wantCandidates = {"codex-c"};
    out.push_back(std::move(c));
  }
  {
    AcceptanceCase c;
    c.name = "an orphaned-metadata item with a source checkout's key is dropped";
    // Source checkouts register before any repository results, so this candidate takes the key
    // that orphan-x would need.
    c.sources[kCodex].worktreeCandidates = {checkout("codex-wt", "/r/.git/worktrees/x")};
    c.repos.resize(1);
    c.repos[0].items = {item("orphan-x", "/r/.git/worktrees/x"),
                        item("orphan-y", "/r/.git/worktrees/y")};
    c.wantItems = {"orphan-y"};
    c.wantCandidates = {"codex-wt"};
    out.push_back(std::move(c));
  }
  {
    AcceptanceCase c;
    c.name = "an orphaned-metadata item of an earlier repository beats a later Claude worktree";
    // The two paths clash in opposite directions across the repositories. Repository 1 is finished
    // with both its Claude worktree and its item before repository 2 begins, so it keeps "/q" as a
    // checkout and "/p" as an item, and repository 2 ends up with nothing.
    c.repos.resize(2);
    c.repos[0].items = {item("orphan-r1", "/p")};
    c.repos[1].claudeWorktrees = {checkout("claude-r2", "/p")};
    c.repos[1].items = {item("orphan-r2", "/q")};
    c.repos[0].claudeWorktrees = {checkout("claude-r1", "/q")};
    // Repository 1's Claude worktree is registered before repository 2's items.
    c.wantItems = {"orphan-r1"};
    c.wantCandidates = {"claude-r1"};
    out.push_back(std::move(c));
  }
  {
    AcceptanceCase c;
    c.name = "a Claude worktree beats an earlier repository's linked worktree";
    c.repos.resize(2);
    // Linked worktrees wait until the Claude worktrees of every repository are registered, so
    // repository 2's claim on this path comes before repository 1's.
    c.repos[0].linkedWorktrees = {checkout("git-wt-r1", "/r2/.claude/worktrees/t")};
    c.repos[1].claudeWorktrees = {checkout("claude-r2", "/R2/.claude/worktrees/t")};
    c.wantCandidates = {"claude-r2"};
    out.push_back(std::move(c));
  }
  {
    AcceptanceCase c;
    c.name = "checkouts in order: sources, Claude worktrees per repository, then linked";
    c.sources[kHermes].worktreeCandidates = {checkout("hermes-wt", "/s/h")};
    c.sources[kAntigravity].worktreeCandidates = {checkout("ag-wt", "/s/a")};
    c.repos.resize(2);
    c.repos[0].linkedWorktrees = {checkout("r1-linked", "/r1/l")};
    c.repos[0].claudeWorktrees = {checkout("r1-claude", "/r1/c")};
    c.repos[1].linkedWorktrees = {checkout("r2-linked", "/r2/l")};
    c.repos[1].claudeWorktrees = {checkout("r2-claude", "/r2/c")};
    c.repos[1].items = {item("r2-orphan", "/r2/.git/worktrees/o")};
    c.repos[0].items = {item("r1-orphan", "/r1/.git/worktrees/o")};
    c.wantItems = {"r1-orphan", "r2-orphan"};
    c.wantCandidates = {"ag-wt", "hermes-wt", "r1-claude", "r2-claude", "r1-linked", "r2-linked"};
    out.push_back(std::move(c));
  }
  return out;
}

// A new ScanAcceptance per case keeps the keys of one case from blocking paths in the next.
// Finished items have to go in before worktrees, because the earlier call claims the keys that the
// later one is checked against.
TEST(ScanAcceptanceTest, FirstRegistrationOfAPathKeyWins) {
  for (AcceptanceCase& c : cases()) {
    ScanAcceptance accepted({});
    accepted.accept_finished_items(c.sources, c.folderItems);
    accepted.accept_worktrees(c.sources, c.repos);
    EXPECT_EQ(item_ids(accepted), c.wantItems) << c.name;
    EXPECT_EQ(candidate_ids(accepted), c.wantCandidates) << c.name;
  }
}

// The pins use backslashes and lower case, while the items use forward slashes, mixed case or a
// trailing slash. The near misses show that a pin must match the whole key: "/h/sourcex" extends a
// pinned path and "/h/fold" is the start of one, and neither is pinned.
TEST(ScanAcceptanceTest, PinsEveryKindOfItemWhateverTheSpelling) {
  ScanAcceptance accepted({"\\h\\source", "\\h\\folder", "\\r\\.git\\worktrees\\o", "\\w\\wt"});
  std::array<SourceScanResult, 5> sources;
  sources[kCursor].items = {item("source", "/H/Source/"), item("source-near", "/h/sourcex")};
  std::vector<std::optional<ScanItem>> folders = {item("folder", "/h/folder"),
                                                  item("folder-near", "/h/fold")};
  std::vector<RepoScanResult> repos(1);
  repos[0].items = {item("orphan", "/r/.git/worktrees/o")};
  accepted.accept_finished_items(sources, folders);
  accepted.accept_worktrees(sources, repos);
  accepted.add_worktree_item(item("wt", "/w/wt"));
  accepted.add_worktree_item(item("wt-near", "/w/wt2"));

  const std::vector<std::pair<std::string, bool>> want = {
      {"source", true}, {"source-near", false}, {"folder", true},  {"folder-near", false},
      {"orphan", true}, {"wt", true},           {"wt-near", false}};
  // A fatal check, because the loop indexes the accepted items by the expected positions.
  ASSERT_EQ(accepted.items().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    const ScanItem& got = accepted.items()[i];
    EXPECT_EQ(got.id, want[i].first) << i;
    EXPECT_EQ(got.isPinned, want[i].second) << got.id;
    // A matching pin changes the state as well as the flag; items without one keep the orphaned
    // state they were built with.
    EXPECT_EQ(got.sessionState, want[i].second ? SessionState::kProtected : SessionState::kOrphaned)
        << got.id;
  }
}

// Accepting a checkout already registers its key, and the finished item for that checkout arrives
// later with the same path. If adding it applied the first-wins rule again, the item would be
// rejected as a duplicate of its own candidate.
TEST(ScanAcceptanceTest, WorktreeItemsAreNotCheckedAgainstTheirOwnCandidate) {
  ScanAcceptance accepted({});
  std::array<SourceScanResult, 5> sources;
  sources[kCodex].worktreeCandidates = {checkout("codex-wt", "/w/x")};
  std::vector<RepoScanResult> repos;
  accepted.accept_worktrees(sources, repos);
  // Confirms that "/w/x" is already held by the candidate; otherwise the final expectation would
  // prove nothing.
  ASSERT_EQ(candidate_ids(accepted), std::vector<std::string>{"codex-wt"});
  accepted.add_worktree_item(item("codex-wt", "/w/x"));
  EXPECT_EQ(item_ids(accepted), std::vector<std::string>{"codex-wt"});
}

}  // namespace
}  // namespace quillmere
