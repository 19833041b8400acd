// The warnings added after a removal for each removed item of an agent tool that was running.
#pragma once

#include "model/cleanup_records.h"
#include "model/scan_records.h"

namespace quillmere {

// Appends to `result.warnings`, in outcome order, "{appLabel} was running while '{name}'
// ({path}) was removed — part of the active environment may have been deleted." for every
// successful outcome whose item (the first of `report` with its id) belongs to a tool that
// some AppSummary shows running and is part of the live environment: not a worktree, or
// active, or protected_active, or with an activeReason. An outcome is skipped when some
// warning already names "(" + its path + ")", as both the removal's and this warning do; a
// path that is only a prefix of a named one ("/x/wt-1" beside "/x/wt-10") still gets its own.
void add_running_app_warnings(CleanupResult& result, const ScanReport& report);

}  // namespace quillmere
