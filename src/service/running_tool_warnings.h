// Executes a saved proposal for the command line: the confirmation and caution guards, the
// execution itself, then a warning for each removed item of a running agent tool.
#pragma once

#include <string>
#include <string_view>

#include "cleanup/proposal_execution.h"
#include "cleanup/value_or_error.h"
#include "model/cleanup_records.h"
#include "model/scan_records.h"

namespace quillmere {

// The guarded execution's inputs besides the proposal folder and id.
struct ConfirmedExecution {
  DeleteMode mode = DeleteMode::kRecycleBin;
  bool confirmed = false;  // the user confirmed this very proposal
  bool force = false;      // the user accepts caution or dirty items
};

// Runs proposal `id` of folder `dir`, in order:
// 1. not confirmed: "Confirmation required: pass --confirm (or --confirm-proposal {id}) to
//    execute proposal '{id}'. Nothing was deleted." - nothing is read;
// 2. load_proposal; its error text unchanged;
// 3. hasCautionOrDirty without force: "Refused: proposal '{id}' has hasCautionOrDirty=true.
//    Review its items and pass --force with --confirm if intentional.";
// 4. execute_proposal over `report`'s items (the scan the caller ran just before); its error
//    text unchanged;
// 5. add_running_app_warnings over the result.
// Nothing is removed when it fails in steps 1 to 3.
ValueOrError<ProposalExecution> execute_confirmed(const std::string& dir, std::string_view id,
                                                  const ConfirmedExecution& request,
                                                  const ScanReport& report,
                                                  const ExecutionContext& context);

// Appends to `result.warnings`, in outcome order, "{appLabel} was running while '{name}'
// ({path}) was removed — part of the active environment may have been deleted." for every
// successful outcome whose item (the first of `report` with its id) belongs to a tool that
// some AppSummary shows running and is part of the live environment: not a worktree, or
// active, or protected_active, or with an activeReason. An outcome is skipped when some
// warning already names "(" + its path + ")", as both the removal's and this warning do; a
// path that is only a prefix of a named one ("/x/wt-1" beside "/x/wt-10") still gets its own.
void add_running_app_warnings(CleanupResult& result, const ScanReport& report);

}  // namespace quillmere
