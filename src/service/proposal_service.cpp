#include "service/proposal_service.h"

#include <utility>

#include "cleanup/proposals.h"
#include "service/running_tool_warnings.h"

namespace quillmere {
namespace {

ExecuteOutcome stopped(ExecuteStep step, std::string error) {
  ExecuteOutcome outcome;
  outcome.failed_step = step;
  outcome.error = std::move(error);
  return outcome;
}

}  // namespace

ValueOrError<CleanupProposal> propose_cleanup(Session& session, const ProposeRequest& request) {
  ValueOrError<ScanSnapshot> scan = session.load_and_scan();
  if (!scan.ok()) return ValueOrError<CleanupProposal>::failure(scan.error());
  ValueOrError<ProposalRequest> parsed =
      parse_proposal_request(request.preset, request.item_ids, request.action);
  if (!parsed.ok()) return ValueOrError<CleanupProposal>::failure(parsed.error());
  return create_proposal(proposals_dir(session.folders), scan.value().report.items, parsed.value(),
                         session.stamp);
}

ExecuteOutcome execute_saved_proposal(Session& session, const ExecuteRequest& request,
                                      Events& events) {
  const std::string& id = request.proposal_id;
  if (!request.confirmed) {
    return stopped(ExecuteStep::kConfirmation,
                   "Confirmation required: pass --confirm (or --confirm-proposal " + id +
                       ") to execute proposal '" + id + "'. Nothing was deleted.");
  }
  const std::string dir = proposals_dir(session.folders);
  ValueOrError<LoadedProposal> loaded = load_proposal(dir, id);
  if (!loaded.ok()) return stopped(ExecuteStep::kLoad, loaded.error());
  if (loaded.value().record.hasCautionOrDirty && !request.allow_cautious) {
    return stopped(ExecuteStep::kCaution,
                   "Refused: proposal '" + id +
                       "' has hasCautionOrDirty=true. Review its items and pass --force with "
                       "--confirm if intentional.");
  }

  ValueOrError<ScanSnapshot> scan = session.load_and_scan();
  if (!scan.ok()) return stopped(ExecuteStep::kScan, scan.error());
  const ScanReport& report = scan.value().report;
  ValueOrError<ProposalExecution> executed =
      execute_loaded_proposal(dir, id, std::move(loaded).value(), request.mode, report.items,
                              execution_context(session.folders, report.workspaceRoots));
  if (!executed.ok()) return stopped(ExecuteStep::kExecution, executed.error());

  ExecuteOutcome outcome;
  outcome.execution = std::move(executed).value();
  if (request.warn_running_tools) add_running_app_warnings(outcome.execution->result, report);
  events.cleanup_finished(*outcome.execution);
  return outcome;
}

}  // namespace quillmere
