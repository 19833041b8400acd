/*
 * Carries out a stored cleanup proposal once the request is confirmed, then adds warnings to its
 * result. execute_confirmed tests the confirmation, loads the proposal and tests its caution flag
 * before it hands the report's items to execute_proposal, so each of these refusals returns with
 * nothing removed. After a successful run, add_running_app_warnings matches outcomes to report
 * items by id and appends to that same result. App and session states come from the report passed
 * in, so they are only as fresh as that scan.
 */
#include "agent_bridge/cli_execute.h"

#include <algorithm>

#include "cleanup/proposals.h"

namespace quillmere {
namespace {

bool tool_running(const ScanReport& report, AppKind app) {
  return std::any_of(report.apps.begin(), report.apps.end(), [&](const AppSummary& summary) {
    return summary.app == app && summary.processRunning;
  });
}

// An item of another category than worktree counts whatever its session state. A worktree counts
// only with an active session, the protected-active risk level or an activeReason, so an idle one
// adds no warning even while its tool runs.
bool part_of_live_environment(const ScanItem& item) {
  return item.category != ItemCategory::kWorktree || item.sessionState == SessionState::kActive ||
         item.riskLevel == RiskLevel::kProtectedActive || item.activeReason.has_value();
}

// The pointer leads into report.items, so it holds only while that vector is unchanged. With
// duplicate ids the first item wins.
const ScanItem* find_item(const ScanReport& report, const std::string& id) {
  for (const ScanItem& item : report.items) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

}  // namespace

void add_running_app_warnings(CleanupResult& result, const ScanReport& report) {
  for (const CleanupOutcome& outcome : result.outcomes) {
    if (!outcome.success) continue;
    const ScanItem* item = find_item(report, outcome.id);
    if (!item) continue;
    if (!tool_running(report, item->app) || !part_of_live_environment(*item)) continue;
    // Both warning texts name the path in parentheses; a bare substring test would let
    // "/x/wt-10" silence the warning of "/x/wt-1".
    std::string named = "(" + outcome.path + ")";
    bool already = std::any_of(result.warnings.begin(), result.warnings.end(),
                               [&](const std::string& w) { return w.find(named) != w.npos; });
    if (already) continue;
    result.warnings.push_back(item->appLabel + " was running while '" + item->name + "' " + named +
                              " was removed \u2014 part of the active environment may have been "
                              "deleted.");
  }
}

ValueOrError<ProposalExecution> execute_confirmed(const std::string& dir, std::string_view id,
                                                  const ConfirmedExecution& request,
                                                  const ScanReport& report,
                                                  const ExecutionContext& context) {
  using Result = ValueOrError<ProposalExecution>;
  std::string id_text(id);
  if (!request.confirmed) {
    return Result::failure("Confirmation required: pass --confirm (or --confirm-proposal " +
                           id_text + ") to execute proposal '" + id_text +
                           "'. Nothing was deleted.");
  }
  ValueOrError<LoadedProposal> loaded = load_proposal(dir, id);
  if (!loaded.ok()) return Result::failure(loaded.error());
  if (loaded.value().record.hasCautionOrDirty && !request.force) {
    return Result::failure("Refused: proposal '" + id_text +
                           "' has hasCautionOrDirty=true. Review its items and pass --force with "
                           "--confirm if intentional.");
  }
  Result executed = execute_proposal(dir, id, request.mode, report.items, context);
  // A failure carries no result that warnings could be added to.
  if (!executed.ok()) return executed;
  add_running_app_warnings(executed.value().result, report);
  return executed;
}

}  // namespace quillmere
