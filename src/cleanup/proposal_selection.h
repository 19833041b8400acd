// Which scan items a cleanup proposal takes: the presets' choices and the eligibility rules.
#pragma once

#include <string>
#include <vector>

#include "model/enums.h"
#include "model/scan_records.h"

namespace quillmere {

// The age from which "recommended" and "deep" take items that are not safe_zero_loss.
inline constexpr double kRecommendedMinAgeHours = 168.0;
inline constexpr double kDeepMinAgeHours = 720.0;

// Never proposed nor executed: never removable (is_never_removable: pinned or permanent) or in an
// active session; for items of a scan, sessionState active, pinned, or riskLevel
// protected_active.
bool is_blocked(const ScanItem& item);

// The action's own condition, checked on an unblocked item both when proposing by ids and when
// executing: "delete" needs isDirty not true and riskLevel not caution_backup; "diet" needs
// heavyArtifactsBytes > 0 (dirty worktrees may be dieted).
bool meets_action_rule(const ScanItem& item, ProposalAction action);

// The unblocked items the preset takes for the action, in the order of `items`.
// "delete": express = safe_zero_loss, auto-selectable and not dirty; recommended = not dirty, not
// caution_backup, auto-selectable and (safe_zero_loss or ageHours >= 168); deep = not dirty, not
// caution_backup and (safe_zero_loss or ageHours >= 720). A NaN age fails both age tests.
// "diet": every preset takes the items with heavyArtifactsBytes > 0, of any category.
std::vector<ScanItem> select_by_preset(const std::vector<ScanItem>& items, ProposalPreset preset,
                                       ProposalAction action);

// The unblocked items whose id equals one of `ids` exactly and that meet the action's rule, in
// the order of `items`, each at most once; unknown ids are dropped, order and repetitions of
// `ids` do not matter, and an empty `ids` selects nothing.
std::vector<ScanItem> select_by_ids(const std::vector<ScanItem>& items,
                                    const std::vector<std::string>& ids, ProposalAction action);

}  // namespace quillmere
