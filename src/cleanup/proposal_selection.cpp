/*
 * Picks scan items by preset or by id, and holds the blocking test and the action rule that
 * execution applies again to fresh items. Both selectors walk the items, drop blocked ones, copy
 * what passes and keep the input order. Nothing is read from disk, so a choice is only as current
 * as the items passed in.
 */
#include "cleanup/proposal_selection.h"

#include <set>

#include "cleanup/removal_guard.h"

namespace quillmere {
namespace {

// An unknown state counts as not dirty, so an item without isDirty can pass the delete rules.
bool is_dirty(const ScanItem& item) {
  return item.isDirty.value_or(false);
}

bool preset_takes_for_delete(const ScanItem& item, ProposalPreset preset) {
  const bool safe = item.riskLevel == RiskLevel::kSafeZeroLoss;
  const bool caution = item.riskLevel == RiskLevel::kCautionBackup;
  switch (preset) {
    case ProposalPreset::kExpress:
      return safe && item.safeToAutoSelect && !is_dirty(item);
    case ProposalPreset::kRecommended:
      // A NaN age compares false, so it never passes the age test.
      return !is_dirty(item) && !caution && item.safeToAutoSelect &&
             (safe || item.ageHours >= kRecommendedMinAgeHours);
    case ProposalPreset::kDeep:
      // Does not ask for safeToAutoSelect, unlike the other two presets: a clean item of 800 hours
      // passes without it, while one of 700 hours passes only when it is safe_zero_loss.
      return !is_dirty(item) && !caution && (safe || item.ageHours >= kDeepMinAgeHours);
  }
  // Reached only for a value outside the enumerators, which then takes nothing.
  return false;
}

}  // namespace

bool is_blocked(const ScanItem& item) {
  return is_never_removable(item) || item.sessionState == SessionState::kActive;
}

bool meets_action_rule(const ScanItem& item, ProposalAction action) {
  if (action == ProposalAction::kDiet) return item.heavyArtifactsBytes > 0;
  return !is_dirty(item) && item.riskLevel != RiskLevel::kCautionBackup;
}

std::vector<ScanItem> select_by_preset(const std::vector<ScanItem>& items, ProposalPreset preset,
                                       ProposalAction action) {
  std::vector<ScanItem> selected;
  for (const ScanItem& item : items) {
    if (is_blocked(item)) continue;
    const bool takes = action == ProposalAction::kDiet ? item.heavyArtifactsBytes > 0
                                                       : preset_takes_for_delete(item, preset);
    if (takes) selected.push_back(item);
  }
  return selected;
}

std::vector<ScanItem> select_by_ids(const std::vector<ScanItem>& items,
                                    const std::vector<std::string>& ids, ProposalAction action) {
  const std::set<std::string> wanted(ids.begin(), ids.end());
  // Filled only once an item has passed the tests, so a blocked item does not keep a later
  // eligible one with the same id out.
  std::set<std::string> taken;
  std::vector<ScanItem> selected;
  for (const ScanItem& item : items) {
    if (wanted.count(item.id) == 0 || is_blocked(item) || !meets_action_rule(item, action))
      continue;
    // A report holds each id once; a hand-made list might not, and an item goes in only once.
    if (!taken.insert(item.id).second) continue;
    selected.push_back(item);
  }
  return selected;
}

}  // namespace quillmere
