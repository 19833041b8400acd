// Which scan items a cleanup proposal takes: the actions, the presets and the eligibility rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/scan_records.h"

namespace quillmere {

// What a proposal does with its items. Wire texts "delete" and "diet".
enum class ProposalAction { kDelete, kDiet };

// How items are picked when no ids are given. Wire texts "express", "recommended", "deep".
enum class ProposalPreset { kExpress, kRecommended, kDeep };

// The age from which "recommended" and "deep" take items that are not safe_zero_loss.
inline constexpr double kRecommendedMinAgeHours = 168.0;
inline constexpr double kDeepMinAgeHours = 720.0;

// Exactly "delete" or "diet" (byte for byte, so "Delete" is nothing).
std::optional<ProposalAction> parse_proposal_action(std::string_view text);
std::string_view proposal_action_text(ProposalAction action);

// Exactly "express", "recommended" or "deep"; anything else, the empty text included, is nothing.
std::optional<ProposalPreset> parse_proposal_preset(std::string_view text);

// Never proposed nor executed: sessionState active, pinned, or riskLevel protected_active.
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
