// What a saved cleanup proposal may still remove after a fresh scan, and its file once it ran.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// A loaded proposal and what of it may still go.
struct ProposalPlan {
  CleanupProposal proposal;  // exactly as loaded
  ProposalAction action = ProposalAction::kDelete;
  std::vector<ScanItem> eligible;  // copies of fresh items, report order
};

// Decides what proposal `id` of folder `dir`, loaded by the caller as `loaded` (load_proposal,
// before its own checks; the file is not read again), may still remove of `fresh_items`, the
// items of a scan the caller has just run (report order; the caller's list is never changed).
// An invalid `id` is refused with load_proposal's text.
// 1. Each fresh worktree item named by the proposal is asked again whether it is dirty
//    (git_is_dirty); a known answer replaces isDirty, and a dirty one also makes the copy
//    caution_backup, impactCode "dirty_worktree", not auto-selectable.
// 2. Eligible: named by the proposal with the path its preview showed (an id is a case-folded
//    path key and may name another folder now), not blocked (active, pinned, protected_active), and
//    for "diet" heavyArtifactsBytes > 0, for "delete" not dirty and not caution_backup. Proposed
//    ids the fresh scan lacks are dropped silently.
// 3. None eligible: kNothingEligibleText; nothing is removed and the file stays.
// Blocking: git.
ValueOrError<ProposalPlan> plan_proposal_execution(const std::string& dir, std::string_view id,
                                                   LoadedProposal loaded,
                                                   const std::vector<ScanItem>& fresh_items);

// After the removal of a plan: with at least one success in `result`, the file of proposal `id`
// in `dir` is removed (failures ignored), so it cannot run twice; otherwise it stays and may be
// executed again.
void consume_executed_proposal(const std::string& dir, std::string_view id,
                               const CleanupResult& result);

}  // namespace quillmere
