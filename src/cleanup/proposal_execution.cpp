/*
 * Narrows a saved proposal to the items that a newer scan still allows, and deletes the proposal's
 * file once a removal has achieved something. The caller plans first, removes the eligible items
 * itself and then hands over the result; neither function here removes an item. Nothing is kept
 * between the two calls except the file, which both find through the same folder and id.
 */
#include "cleanup/proposal_execution.h"

#include <set>
#include <utility>

#include "cleanup/proposal_selection.h"
#include "cleanup/proposals.h"
#include "model/impact_codes.h"
#include "platform/atomic_file.h"
#include "scanner/worktree_facts.h"

namespace quillmere {

ValueOrError<ProposalPlan> plan_proposal_execution(const std::string& dir, std::string_view id,
                                                   LoadedProposal loaded,
                                                   const std::vector<ScanItem>& fresh_items) {
  using Result = ValueOrError<ProposalPlan>;
  const ValueOrError<std::string> file = proposal_file_path(dir, id);
  if (!file.ok()) return Result::failure(file.error());
  ProposalPlan plan;
  plan.action = loaded.action;
  plan.proposal = std::move(loaded.record);
  const CleanupProposal& proposal = plan.proposal;
  const std::set<std::string> proposed(proposal.itemIds.begin(), proposal.itemIds.end());
  // Ids come from case-folded path keys, so on this system one id can name two folders; only
  // the path the user was shown may go.
  std::set<std::pair<std::string, std::string>> shown;
  for (const ProposalItemPreview& preview : proposal.itemsPreview) {
    shown.emplace(preview.id, preview.path);
  }

  for (const ScanItem& fresh : fresh_items) {
    if (proposed.count(fresh.id) == 0 || shown.count({fresh.id, fresh.path}) == 0) continue;
    ScanItem item = fresh;
    if (item.category == ItemCategory::kWorktree) {
      // No answer leaves the scan's own values in force. A clean answer clears isDirty but does
      // not lower a caution_backup risk, so such an item still fails the delete rule.
      if (const std::optional<bool> dirty = git_is_dirty(item.path)) {
        item.isDirty = *dirty;
        if (*dirty) {
          item.riskLevel = RiskLevel::kCautionBackup;
          item.impactCode = kDirtyWorktreeImpact;
          item.safeToAutoSelect = false;
        }
      }
    }
    // Has to follow the git question, because the delete rule reads the isDirty and riskLevel just
    // set on the copy.
    if (is_blocked(item) || !meets_action_rule(item, plan.action)) continue;
    plan.eligible.push_back(std::move(item));
  }
  if (plan.eligible.empty()) return Result::failure(kNothingEligibleText);
  return plan;
}

void consume_executed_proposal(const std::string& dir, std::string_view id,
                               const CleanupResult& result) {
  if (result.succeeded == 0) return;
  const ValueOrError<std::string> file = proposal_file_path(dir, id);
  if (file.ok()) platform::remove_file(file.value());
}

}  // namespace quillmere
