/*
 * Checks the report's ordering, byte totals and per-tool summaries against hand-built scan items.
 * Items come from a small builder that fills in identity, state and size, and each test then sets
 * only the flags its rule depends on, such as pinning, risk or auto-selection. The items go
 * through the sorting, totalling or summarising call, and the results are compared with literal
 * values. Summaries are read by position, so the tests confirm that there are six entries before
 * indexing into them.
 */
#include "scanner/report_summary.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Risk level, pinning, auto-selection and heavy bytes stay at the ScanItem defaults, so a test
// that depends on one of them has to set it afterwards.
ScanItem make_item(const std::string& id, AppKind app, SessionState state, std::uint64_t size) {
  ScanItem item;
  item.id = id;
  item.app = app;
  item.appLabel = std::string(app_label(app));
  item.sessionState = state;
  item.sizeBytes = size;
  return item;
}

std::vector<std::string> ids(const std::vector<ScanItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.id);
  return out;
}

// State decides the group before size does: r1 with 1 byte still sorts ahead of a50 with 50.
// Within a group the larger size comes first, and the app plays no part, which is why the Cursor
// items p7a and p7b land between a20 and a5. The equal pairs o3a/o3b and p7a/p7b must keep their
// input order, so an unstable sort could break this expectation.
TEST(ReportOrderTest, ReclaimableFirstThenLargerFirstStable) {
  std::vector<ScanItem> items = {
      make_item("a5", AppKind::kClaude, SessionState::kActive, 5),
      make_item("a50", AppKind::kClaude, SessionState::kActive, 50),
      make_item("r1", AppKind::kClaude, SessionState::kNeedsReview, 1),
      make_item("a20", AppKind::kClaude, SessionState::kActive, 20),
      make_item("r10", AppKind::kClaude, SessionState::kNeedsReview, 10),
      make_item("p7a", AppKind::kCursor, SessionState::kProtected, 7),
      make_item("o3a", AppKind::kCursor, SessionState::kOrphaned, 3),
      make_item("p7b", AppKind::kCursor, SessionState::kProtected, 7),
      make_item("o3b", AppKind::kCursor, SessionState::kSafeCache, 3),
  };
  sort_scan_items(items);
  EXPECT_EQ(ids(items), (std::vector<std::string>{"r10", "o3a", "o3b", "r1", "a50", "a20", "p7a",
                                                  "p7b", "a5"}));
}

TEST(ReportOrderTest, ReclaimableStates) {
  const struct {
    SessionState state;
    bool want;
  } cases[] = {
      {SessionState::kActive, false},         {SessionState::kOrphaned, true},
      {SessionState::kInactiveSession, true}, {SessionState::kSafeCache, true},
      {SessionState::kNeedsReview, true},     {SessionState::kProtected, false},
  };
  for (const auto& c : cases) {
    // The wire name is streamed so that a failure says which state was wrong, since the loop
    // shares one assertion.
    EXPECT_EQ(is_reclaimable(c.state), c.want) << wire_name(c.state);
  }
}

// The sizes and heavy sizes are distinct, so a wrong sum points to the item that was wrongly added
// or left out. For example, a reclaimable total of 101107 instead of 100107 would mean the pinned
// item's 1000 bytes had slipped in.
TEST(ReportTotalsTest, PinnedActiveAndCautionItems) {
  // No risk level is set here, so the expected 100 safe bytes also rely on the default risk
  // counting as safe.
  auto safe = make_item("safe", AppKind::kClaude, SessionState::kSafeCache, 100);
  safe.safeToAutoSelect = true;
  safe.heavyArtifactsBytes = 1;
  auto pinned = make_item("pinned", AppKind::kClaude, SessionState::kProtected, 1000);
  pinned.isPinned = true;
  pinned.heavyArtifactsBytes = 2000;
  auto active = make_item("active", AppKind::kCursor, SessionState::kActive, 10000);
  active.heavyArtifactsBytes = 4000;
  auto dirty = make_item("dirty", AppKind::kGitWorkspace, SessionState::kNeedsReview, 100000);
  dirty.riskLevel = RiskLevel::kCautionBackup;
  dirty.heavyArtifactsBytes = 30;
  // Unpushed commits with a merged pull request: auto-selectable but caution, so not "safe".
  auto unpushed = make_item("unpushed", AppKind::kGitWorkspace, SessionState::kOrphaned, 7);
  unpushed.riskLevel = RiskLevel::kCautionBackup;
  unpushed.safeToAutoSelect = true;
  unpushed.heavyArtifactsBytes = 500;
  // Safe and auto-selectable but not reclaimable state never counts.
  auto protected_safe = make_item("prot", AppKind::kHermes, SessionState::kProtected, 9);
  protected_safe.safeToAutoSelect = true;

  const auto t = compute_totals({safe, pinned, active, dirty, unpushed, protected_safe});
  EXPECT_EQ(t.totalReclaimableBytes, 100u + 100000u + 7u);
  EXPECT_EQ(t.safeReclaimableBytes, 100u);
  // Heavy bytes follow the reclaimable state and the pin, not the risk or auto-select flag: dirty
  // gives 30 and unpushed 500 despite their caution level, while the pinned 2000 and active 4000
  // stay out.
  EXPECT_EQ(t.dietReclaimableBytes, 1u + 30u + 500u);
}

// Each row is totalled alone, so one condition cannot hide behind another item's bytes. The total
// needs only a reclaimable state; the diet sum also needs the item to be unpinned; the safe sum
// needs both of these plus the zero-loss risk and auto-selection. The pinned kSafeCache row
// separates them: it adds 100 to the total but 0 to the other two.
TEST(ReportTotalsTest, EachTotalChecksItsOwnConditions) {
  struct Row {
    const char* name;
    SessionState state;
    RiskLevel risk;
    bool autoSelect;
    bool pinned;
    std::uint64_t total, safe, diet;  // what the item adds (size 100, heavy 7)
  };
  const Row rows[] = {
      {"safe, auto, unpinned", SessionState::kOrphaned, RiskLevel::kSafeZeroLoss, true, false, 100,
       100, 7},
      {"safe but not auto-selectable", SessionState::kInactiveSession, RiskLevel::kSafeZeroLoss,
       false, false, 100, 0, 7},
      {"auto but history_old", SessionState::kInactiveSession, RiskLevel::kHistoryOld, true, false,
       100, 0, 7},
      {"needs_review counts", SessionState::kNeedsReview, RiskLevel::kSafeZeroLoss, true, false,
       100, 100, 7},
      {"pinned though reclaimable", SessionState::kSafeCache, RiskLevel::kSafeZeroLoss, true, true,
       100, 0, 0},
      {"active never counts", SessionState::kActive, RiskLevel::kSafeZeroLoss, true, false, 0, 0,
       0},
      {"protected never counts", SessionState::kProtected, RiskLevel::kSafeZeroLoss, true, false, 0,
       0, 0},
  };
  for (const Row& row : rows) {
    auto i = make_item(row.name, AppKind::kCursor, row.state, 100);
    i.riskLevel = row.risk;
    i.safeToAutoSelect = row.autoSelect;
    i.isPinned = row.pinned;
    i.heavyArtifactsBytes = 7;
    const auto t = compute_totals({i});
    EXPECT_EQ(t.totalReclaimableBytes, row.total) << row.name;
    EXPECT_EQ(t.safeReclaimableBytes, row.safe) << row.name;
    EXPECT_EQ(t.dietReclaimableBytes, row.diet) << row.name;
  }
}

// The pinned item is in a protected state, so it raises the item count to 2 while the bytes stay
// at the dirty item's 300. The last argument is the repository count, and its text keeps the
// plural even for 1.
TEST(ReportSummaryTest, PinnedItemsCountButAddNoBytesAndDirtyWorktreesDo) {
  auto pinned = make_item("pinned", AppKind::kGitWorkspace, SessionState::kProtected, 1000);
  pinned.isPinned = true;
  auto dirty = make_item("dirty", AppKind::kGitWorkspace, SessionState::kNeedsReview, 300);
  dirty.riskLevel = RiskLevel::kCautionBackup;
  const auto s = build_summaries({pinned, dirty}, {}, {}, ProcessSnapshot{}, 1);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_EQ(s[5].totalItems, 2u);
  EXPECT_EQ(s[5].reclaimableBytes, 300u);
  EXPECT_EQ(s[5].detectedPaths, std::vector<std::string>{"1 Git repositories scanned"});
}

// A pointer to member picks the flag to raise in each row, and all six summaries are checked, so a
// flag wired to a second tool would fail too. Index 5, the Git workspace, has no row and must stay
// not running throughout.
TEST(ReportSummaryTest, EachToolFollowsItsOwnRunningFlag) {
  const struct {
    const char* name;
    bool ProcessSnapshot::*flag;
    std::size_t index;
  } rows[] = {
      {"claude", &ProcessSnapshot::claude, 0}, {"antigravity", &ProcessSnapshot::antigravity, 1},
      {"cursor", &ProcessSnapshot::cursor, 2}, {"codex", &ProcessSnapshot::codex_chat_gpt, 3},
      {"hermes", &ProcessSnapshot::hermes, 4},
  };
  for (const auto& row : rows) {
    // A fresh snapshot per row keeps the flag from the previous row from staying set.
    ProcessSnapshot snapshot;
    snapshot.*row.flag = true;
    const auto s = build_summaries({}, {}, {}, snapshot, 0);
    ASSERT_EQ(s.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(s[i].processRunning, i == row.index) << row.name << " summary " << i;
    }
  }
}

TEST(ReportSummaryTest, SixSummariesInReportOrderWithCounts) {
  std::vector<ScanItem> items = {
      make_item("c1", AppKind::kClaude, SessionState::kOrphaned, 10),
      make_item("c2", AppKind::kClaude, SessionState::kActive, 20),
      make_item("g1", AppKind::kGitWorkspace, SessionState::kInactiveSession, 5),
  };
  std::vector<ActiveSession> sessions(3);
  sessions[0].app = AppKind::kClaude;
  sessions[0].isRunning = true;
  sessions[1].app = AppKind::kClaude;
  sessions[1].isRunning = false;  // ended: listed in the report but not counted
  sessions[2].app = AppKind::kHermes;
  sessions[2].isRunning = true;
  ProcessSnapshot snapshot;
  snapshot.hermes = true;
  // Claude appears twice, with another app in between, to check that paths of one app are gathered
  // in input order and that a later entry does not replace an earlier one.
  const std::vector<std::pair<AppKind, std::vector<std::string>>> detected = {
      {AppKind::kClaude, {"/h/.claude"}},
      {AppKind::kGitWorkspace, {"/w"}},
      {AppKind::kClaude, {"/h/.config/Claude"}},
  };

  const auto s = build_summaries(items, sessions, detected, snapshot, 12);
  ASSERT_EQ(s.size(), 6u);
  const AppKind order[] = {AppKind::kClaude,       AppKind::kAntigravity, AppKind::kCursor,
                           AppKind::kCodexChatGpt, AppKind::kHermes,      AppKind::kGitWorkspace};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(s[i].app, order[i]) << i;
    EXPECT_EQ(s[i].label, app_label(order[i])) << i;
  }
  EXPECT_EQ(s[0].detectedPaths, (std::vector<std::string>{"/h/.claude", "/h/.config/Claude"}));
  EXPECT_EQ(s[0].activeSessionsCount, 1u);
  EXPECT_EQ(s[0].totalItems, 2u);
  // Both Claude items are counted, but only the orphaned c1 adds bytes; the active c2's 20 are
  // left out.
  EXPECT_EQ(s[0].reclaimableBytes, 10u);
  EXPECT_FALSE(s[0].processRunning);
  EXPECT_TRUE(s[4].processRunning);  // Hermes runs even with no item
  EXPECT_EQ(s[4].totalItems, 0u);
  EXPECT_EQ(s[4].activeSessionsCount, 1u);
  // The repository count line comes after the detected paths, in the same list.
  EXPECT_EQ(s[5].detectedPaths, (std::vector<std::string>{"/w", "12 Git repositories scanned"}));
  EXPECT_FALSE(s[5].processRunning);
  EXPECT_EQ(s[5].reclaimableBytes, 5u);
}

// With a count of 0 the repository line is left out altogether, so the workspace summary has no
// paths. The six summaries are still produced when there is nothing to report.
TEST(ReportSummaryTest, NoRepositoriesLeavesWorkspacePathsEmpty) {
  const auto s = build_summaries({}, {}, {}, ProcessSnapshot{}, 0);
  ASSERT_EQ(s.size(), 6u);
  for (const auto& summary : s) {
    EXPECT_TRUE(summary.detectedPaths.empty()) << summary.label;
    EXPECT_EQ(summary.totalItems, 0u) << summary.label;
  }
}

}  // namespace
}  // namespace quillmere
