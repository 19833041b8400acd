// Carries out a saved cleanup proposal against a fresh scan, after the user has confirmed it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/delete_items.h"
#include "cleanup/proposals.h"
#include "model/cleanup_records.h"
#include "model/scan_records.h"
#include "model/value_or_error.h"

namespace quillmere {

inline constexpr const char* kNothingEligibleText =
    "None of the proposed items remain eligible on disk (active, dirty, or caution items are "
    "blocked)";

// The proposal exactly as loaded, and what its execution did.
struct ProposalExecution {
  CleanupProposal proposal;
  CleanupResult result;
};

// Adds freed bytes to the freed-space statistics of the settings file (mode picks the counter).
using FreedBytesRecorder = std::function<void(std::uint64_t bytes, DeleteMode mode)>;

// What an execution needs besides the proposal.
struct ExecutionContext {
  RemovalContext removal;           // protection and the home trash, as for delete_items
  FreedBytesRecorder record_freed;  // called once with totalFreedBytes when it is above 0
};

// Executes proposal `id` of folder `dir` with `mode` over `fresh_items`, the items of a scan the
// caller has just run (report order; the caller's list is never changed; the pipeline's
// scan_environment gives them).
// 1. load_proposal; its errors come back unchanged (an unknown action is refused there).
// 2. Each fresh worktree item named by the proposal is asked again whether it is dirty
//    (git_is_dirty); a known answer replaces isDirty, and a dirty one also makes the copy
//    caution_backup, impactCode "dirty_worktree", not auto-selectable.
// 3. Eligible: named by the proposal with the path its preview showed (an id is a case-folded
//    path key and may name another folder now), not blocked (active, pinned, protected_active), and
//    for "diet" heavyArtifactsBytes > 0, for "delete" not dirty and not caution_backup. Proposed
//    ids the fresh scan lacks are dropped silently.
// 4. None eligible: kNothingEligibleText; nothing is removed and the file stays.
// 5. "diet": diet_items, "delete": delete_items, over the eligible copies in report order, with
//    the held_paths of `fresh_items` added to context.removal.
// 6. At least one success: the proposal file is removed (failures ignored), so it cannot run
//    twice; otherwise it stays and may be executed again.
// 7. totalFreedBytes > 0: context.record_freed(totalFreedBytes, mode).
// Blocking: git, removals, the settings file.
ValueOrError<ProposalExecution> execute_proposal(const std::string& dir, std::string_view id,
                                                 DeleteMode mode,
                                                 const std::vector<ScanItem>& fresh_items,
                                                 const ExecutionContext& context);

// execute_proposal from step 2 on, for `loaded`, the proposal as the caller loaded it
// (load_proposal) from file `id` of `dir` before its own checks. The file is not read again;
// it is the file removed in step 6. An invalid `id` is refused with load_proposal's text.
ValueOrError<ProposalExecution> execute_loaded_proposal(const std::string& dir, std::string_view id,
                                                        LoadedProposal loaded, DeleteMode mode,
                                                        const std::vector<ScanItem>& fresh_items,
                                                        const ExecutionContext& context);

}  // namespace quillmere
