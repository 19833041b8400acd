// Creating and carrying out cleanup proposals for every face: a fresh scan each time, and for an
// execution one read of the proposal file and one set of guards.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/proposal_execution.h"
#include "cleanup/proposals.h"
#include "model/cleanup_records.h"
#include "model/value_or_error.h"
#include "platform/known_folders.h"
#include "service/events.h"
#include "service/proposal_context.h"
#include "service/session.h"

namespace quillmere {

// What to propose, as the face received it; checked by parse_proposal_request after the scan.
struct ProposeRequest {
  std::optional<std::string> preset;                 // absent: "express"; unused with item_ids
  std::optional<std::vector<std::string>> item_ids;  // given (even empty): exactly these ids
  std::string action = "delete";                     // "delete" or "diet"
};

// session.load_and_scan, then parse_proposal_request, then create_proposal over the fresh items in
// the proposals folder of the session's configuration folder, stamped by session.stamp. Each error
// text comes back unchanged. Writes the proposal file (and prunes old ones); removes nothing else.
ValueOrError<CleanupProposal> propose_cleanup(Session& session, const ProposeRequest& request);

// What to execute and under which guards.
struct ExecuteRequest {
  std::string proposal_id;
  DeleteMode mode = DeleteMode::kRecycleBin;
  bool confirmed = false;           // the user confirmed this very proposal
  bool allow_cautious = false;      // run even when hasCautionOrDirty (the command line's --force)
  bool warn_running_tools = false;  // add_running_app_warnings over the result
};

// The step at which an execution stopped.
enum class ExecuteStep { kConfirmation, kLoad, kCaution, kScan, kExecution };

// A finished execution, or the step that stopped it and why.
struct ExecuteOutcome {
  std::optional<ProposalExecution> execution;         // set on success
  ExecuteStep failed_step = ExecuteStep::kExecution;  // meaningful only without `execution`
  std::string error;                                  // set on failure
  bool ok() const { return execution.has_value(); }
};

// Carries out proposal `request.proposal_id` of the session's proposals folder, in order, the
// first failure ending it:
// 1. kConfirmation, not confirmed: "Confirmation required: pass --confirm (or
//    --confirm-proposal {id}) to execute proposal '{id}'. Nothing was deleted."; nothing is read.
// 2. kLoad: load_proposal, its text unchanged. This is the only read of the file: the guard
//    below and the execution both work on what it held then.
// 3. kCaution: hasCautionOrDirty without allow_cautious: "Refused: proposal '{id}' has
//    hasCautionOrDirty=true. Review its items and pass --force with --confirm if intentional."
// 4. kScan: session.load_and_scan, its text unchanged.
// 5. kExecution: execute_loaded_proposal over the fresh report, with the running-tool warnings
//    when `request.warn_running_tools`; its text unchanged.
// Then events.cleanup_finished. Nothing is removed when it stops in steps 1 to 4; the faces give
// steps 1 and 3 their own texts and exit codes.
ExecuteOutcome execute_saved_proposal(Session& session, const ExecuteRequest& request,
                                      Events& events);

// Carries out proposal `id` of the proposals folder of `folders`, loaded by the caller as
// `loaded` (load_proposal), over `fresh`, the report of a scan the caller has just run:
// plan_proposal_execution over its items (what is still eligible; its errors come back
// unchanged and nothing is removed), then remove_items ("diet": diet_items, "delete":
// delete_items, with `mode`, removal_scope(fresh), the freed bytes added to the settings file,
// and with `warn_running_tools` the running-tool warnings of `fresh`), then
// consume_executed_proposal. The report is never changed. Blocking: git, removals, the settings
// file.
ValueOrError<ProposalExecution> execute_loaded_proposal(const platform::KnownFolders& folders,
                                                        std::string_view id, LoadedProposal loaded,
                                                        DeleteMode mode, const ScanReport& fresh,
                                                        bool warn_running_tools = false);

}  // namespace quillmere
