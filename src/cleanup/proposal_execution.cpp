#include "cleanup/proposal_execution.h"

#include <set>
#include <utility>

#include "cleanup/diet.h"
#include "cleanup/proposal_selection.h"
#include "cleanup/proposals.h"
#include "platform/atomic_file.h"
#include "scanner/worktree_facts.h"

namespace quillmere {

ValueOrError<ProposalExecution> execute_proposal(const std::string& dir, std::string_view id,
                                                 DeleteMode mode,
                                                 const std::vector<ScanItem>& fresh_items,
                                                 const ExecutionContext& context) {
  ValueOrError<LoadedProposal> loaded = load_proposal(dir, id);
  if (!loaded.ok()) return ValueOrError<ProposalExecution>::failure(loaded.error());
  return execute_loaded_proposal(dir, id, std::move(loaded).value(), mode, fresh_items, context);
}

ValueOrError<ProposalExecution> execute_loaded_proposal(const std::string& dir, std::string_view id,
                                                        LoadedProposal loaded, DeleteMode mode,
                                                        const std::vector<ScanItem>& fresh_items,
                                                        const ExecutionContext& context) {
  using Result = ValueOrError<ProposalExecution>;
  const ValueOrError<std::string> file = proposal_file_path(dir, id);
  if (!file.ok()) return Result::failure(file.error());
  const ProposalAction action = loaded.action;
  ProposalExecution execution;
  execution.proposal = std::move(loaded.record);
  const CleanupProposal& proposal = execution.proposal;
  const std::set<std::string> proposed(proposal.itemIds.begin(), proposal.itemIds.end());
  // Ids come from case-folded path keys, so on this system one id can name two folders; only
  // the path the user was shown may go.
  std::set<std::pair<std::string, std::string>> shown;
  for (const ProposalItemPreview& preview : proposal.itemsPreview) {
    shown.emplace(preview.id, preview.path);
  }

  std::vector<ScanItem> eligible;
  for (const ScanItem& fresh : fresh_items) {
    if (proposed.count(fresh.id) == 0 || shown.count({fresh.id, fresh.path}) == 0) continue;
    ScanItem item = fresh;
    if (item.category == ItemCategory::kWorktree) {
      if (const std::optional<bool> dirty = git_is_dirty(item.path)) {
        item.isDirty = *dirty;
        if (*dirty) {
          item.riskLevel = RiskLevel::kCautionBackup;
          item.impactCode = "dirty_worktree";
          item.safeToAutoSelect = false;
        }
      }
    }
    if (is_blocked(item) || !meets_action_rule(item, action)) continue;
    eligible.push_back(std::move(item));
  }
  if (eligible.empty()) return Result::failure(kNothingEligibleText);

  // Nothing the fresh scan lists as one to keep goes along with a folder above it.
  RemovalContext removal = context.removal;
  removal.held = held_paths(fresh_items);
  execution.result = action == ProposalAction::kDiet ? diet_items(eligible, mode, removal)
                                                     : delete_items(eligible, mode, removal);

  if (execution.result.succeeded > 0) {
    platform::remove_file(file.value());
  }
  if (execution.result.totalFreedBytes > 0 && context.record_freed) {
    context.record_freed(execution.result.totalFreedBytes, mode);
  }
  return execution;
}

}  // namespace quillmere
