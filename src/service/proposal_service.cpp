/*
 * Creates cleanup proposals and carries them out, starting a new scan for each through the
 * session. An execution passes its guards first, then scans, plans against the new items, removes
 * what is still eligible and finally consumes the proposal. The loaded proposal is handed on by
 * move, so the guards and the plan work on the same content.
 */
#include "service/proposal_service.h"

#include <utility>

#include "cleanup/proposals.h"
#include "service/removal_service.h"

namespace quillmere {
namespace {

// Leaves execution unset, which is what makes ok() false for the caller.
ExecuteOutcome stopped(ExecuteStep step, std::string error) {
  ExecuteOutcome outcome;
  outcome.failed_step = step;
  outcome.error = std::move(error);
  return outcome;
}

}  // namespace

ValueOrError<ProposalExecution> execute_loaded_proposal(const platform::KnownFolders& folders,
                                                        std::string_view id, LoadedProposal loaded,
                                                        DeleteMode mode, const ScanReport& fresh,
                                                        bool warn_running_tools) {
  const std::string dir = proposals_dir(folders);
  ValueOrError<ProposalPlan> plan =
      plan_proposal_execution(dir, id, std::move(loaded), fresh.items);
  // Returning here keeps a failed plan from reaching either the removal or the consuming step.
  if (!plan.ok()) return ValueOrError<ProposalExecution>::failure(plan.error());

  RemovalOrder order;
  order.action =
      plan.value().action == ProposalAction::kDiet ? RemovalAction::kDiet : RemovalAction::kDelete;
  order.items = std::move(plan.value().eligible);
  order.mode = mode;
  order.scope = removal_scope(fresh);
  // The order only borrows the report, so fresh has to stay alive until remove_items returns.
  if (warn_running_tools) order.running_tools = &fresh;
  ProposalExecution execution;
  execution.result = remove_items(folders, order);
  execution.proposal = std::move(plan.value().proposal);
  // Has to follow the removal because it takes the result, including any items that failed.
  consume_executed_proposal(dir, id, execution.result);
  return execution;
}

ValueOrError<CleanupProposal> propose_cleanup(Session& session, const ProposeRequest& request) {
  ValueOrError<ScanSnapshot> scan = session.load_and_scan();
  if (!scan.ok()) return ValueOrError<CleanupProposal>::failure(scan.error());
  // Parsing comes after the scan, so when both would fail the caller gets the scan's error.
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
  // This has to read the record before loaded is moved into the execution below. A refusal here
  // also avoids the cost of a scan.
  if (loaded.value().record.hasCautionOrDirty && !request.allow_cautious) {
    return stopped(ExecuteStep::kCaution,
                   "Refused: proposal '" + id +
                       "' has hasCautionOrDirty=true. Review its items and pass --force with "
                       "--confirm if intentional.");
  }

  ValueOrError<ScanSnapshot> scan = session.load_and_scan();
  if (!scan.ok()) return stopped(ExecuteStep::kScan, scan.error());
  ValueOrError<ProposalExecution> executed =
      execute_loaded_proposal(session.folders, id, std::move(loaded).value(), request.mode,
                              scan.value().report, request.warn_running_tools);
  if (!executed.ok()) return stopped(ExecuteStep::kExecution, executed.error());

  ExecuteOutcome outcome;
  outcome.execution = std::move(executed).value();
  // Reached only on success, once the execution is stored in the outcome; the sink gets a
  // reference to that stored value, not a copy of its own.
  events.cleanup_finished(*outcome.execution);
  return outcome;
}

}  // namespace quillmere
