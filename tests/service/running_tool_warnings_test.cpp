/*
 * Checks which removals earn a warning that the item's tool was still running. Each test builds
 * items, turns them into removal outcomes and passes the result with a scan report to
 * add_running_app_warnings, which appends to the result's own warnings. The outcomes tell what was
 * removed, while the report tells which tools run and describes the items, so a warning needs
 * both. Warnings already in the result count as well: a path that one of them names is not warned
 * about again.
 */
#include "service/running_tool_warnings.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// The defaults describe an item that nothing uses: an inactive session state, the lowest risk and
// no active reason. A worktree made here is therefore quiet until a test changes one of these
// fields.
ScanItem item(std::string id, std::string path, AppKind app, ItemCategory category) {
  ScanItem it;
  it.id = std::move(id);
  it.path = std::move(path);
  it.name = "name-" + it.id;
  it.app = app;
  it.appLabel = std::string(app_label(app));
  it.category = category;
  it.sessionState = SessionState::kInactiveSession;
  it.riskLevel = RiskLevel::kSafeZeroLoss;
  return it;
}

CleanupOutcome success(const ScanItem& it) {
  return {it.id, it.path, true, 10, std::nullopt};
}

// Codex is listed but its running flag is left at the default, so its items serve as those of a
// tool that is not running, whatever claude_running says.
ScanReport report_with(std::vector<ScanItem> items, bool claude_running) {
  ScanReport report;
  AppSummary claude;
  claude.app = AppKind::kClaude;
  claude.processRunning = claude_running;
  AppSummary codex;
  codex.app = AppKind::kCodexChatGpt;
  report.apps = {claude, codex};
  report.items = std::move(items);
  return report;
}

// Spells out the full expected sentence, so the tests pin the wording, the label, the name and the
// path, not just the number of warnings.
std::string warning_for(const ScanItem& it) {
  return it.appLabel + " was running while '" + it.name + "' (" + it.path +
         ") was removed \u2014 part of the active environment may have been deleted.";
}

// A session and a cache are warned about on the strength of the running tool alone, with no sign
// of use on the item itself. The warnings follow the order of the outcomes.
TEST(RunningToolWarningsTest, WarnsForLiveItemsOfRunningTools) {
  ScanItem session =
      item("s", "/h/.claude/projects/p", AppKind::kClaude, ItemCategory::kSessionData);
  ScanItem cache = item("c", "/h/.claude/cache", AppKind::kClaude, ItemCategory::kCache);
  CleanupResult result;
  result.outcomes = {success(session), success(cache)};
  add_running_app_warnings(result, report_with({session, cache}, true));
  EXPECT_EQ(result.warnings, (std::vector<std::string>{warning_for(session), warning_for(cache)}));
}

TEST(RunningToolWarningsTest, SkipsWhatIsNotALiveItemOfARunningTool) {
  ScanItem quiet_wt = item("w", "/x/wt", AppKind::kClaude, ItemCategory::kWorktree);
  ScanItem active_wt = item("a", "/x/active", AppKind::kClaude, ItemCategory::kWorktree);
  active_wt.sessionState = SessionState::kActive;
  ScanItem protected_wt = item("p", "/x/prot", AppKind::kClaude, ItemCategory::kWorktree);
  protected_wt.riskLevel = RiskLevel::kProtectedActive;
  ScanItem reason_wt = item("r", "/x/reason", AppKind::kClaude, ItemCategory::kWorktree);
  reason_wt.activeReason = "cwd of a running session";
  ScanItem codex =
      item("k", "/h/.codex/sessions", AppKind::kCodexChatGpt, ItemCategory::kSessionData);
  ScanItem failed = item("f", "/h/.claude/failed", AppKind::kClaude, ItemCategory::kCache);

  struct Case {
    const char* name;
    ScanItem item;
    bool running;
    bool outcome_success;
    bool in_report;
    bool warned;
  };
  // A worktree needs a sign of use besides the running tool: an active state, a protected risk
  // level or an active reason. The three warned rows each set just one of these on the quiet
  // worktree, so each is shown to be enough alone. The last two rows share one cache item, which
  // would be warned about if its removal had succeeded and the report had held it.
  const Case cases[] = {
      {"quiet worktree while running", quiet_wt, true, true, true, false},
      {"active worktree while running", active_wt, true, true, true, true},
      {"protected worktree while running", protected_wt, true, true, true, true},
      {"worktree with reason while running", reason_wt, true, true, true, true},
      {"session of a tool not running", codex, true, true, true, false},
      {"active worktree, tool stopped", active_wt, false, true, true, false},
      {"failed outcome", failed, true, false, true, false},
      {"outcome not in report", failed, true, true, false, false},
  };
  for (const Case& c : cases) {
    CleanupResult result;
    CleanupOutcome outcome = success(c.item);
    outcome.success = c.outcome_success;
    result.outcomes = {outcome};
    std::vector<ScanItem> items;
    if (c.in_report) items.push_back(c.item);
    add_running_app_warnings(result, report_with(items, c.running));
    EXPECT_EQ(result.warnings.size(), c.warned ? 1u : 0u) << c.name;
  }
}

TEST(RunningToolWarningsTest, PathNamedInAnEarlierWarningIsNotWarnedTwice) {
  ScanItem active = item("a", "/x/wt-1", AppKind::kClaude, ItemCategory::kWorktree);
  active.sessionState = SessionState::kActive;
  CleanupResult result;
  result.outcomes = {success(active)};
  // This earlier warning has other words but names the same path, so the match must be made on the
  // path and not on the whole text.
  result.warnings = {
      "In-use item removed (active session or protected item): 'wt-1' (/x/wt-1) "
      "\u2014 active process environment may be affected."};
  add_running_app_warnings(result, report_with({active}, true));
  EXPECT_EQ(result.warnings.size(), 1u);
}

TEST(RunningToolWarningsTest, PathThatIsOnlyAPrefixOfANamedOneStillGetsItsWarning) {
  // The longer path has to come first. Its warning then already contains the text "/x/wt-1" inside
  // "/x/wt-10", and a plain substring search would wrongly drop the warning for the second item.
  ScanItem wt10 = item("b", "/x/wt-10", AppKind::kClaude, ItemCategory::kSessionData);
  ScanItem wt1 = item("a", "/x/wt-1", AppKind::kClaude, ItemCategory::kSessionData);
  CleanupResult result;
  result.outcomes = {success(wt10), success(wt1)};
  add_running_app_warnings(result, report_with({wt10, wt1}, true));
  EXPECT_EQ(result.warnings, (std::vector<std::string>{warning_for(wt10), warning_for(wt1)}));
}

}  // namespace
}  // namespace quillmere
