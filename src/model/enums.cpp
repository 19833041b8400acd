/*
 * Translates the model's enumerations to wire names and display labels, and two of them back from
 * text. Each table is indexed by the enumerator's numeric value: `lookup` goes from value to text
 * and `named` searches the same table for the way back, so the two directions cannot disagree.
 */
#include "model/enums.h"

#include <cstddef>

namespace quillmere {

namespace {

// Entries must follow the declaration order of the enum, whose values count up from zero:
// `kCodexChatGpt` is 3 and finds "codex_chat_gpt" at index 3. Reordering only one side would
// silently swap names.
constexpr std::string_view kAppKindNames[] = {"claude",         "cursor", "antigravity",
                                              "codex_chat_gpt", "hermes", "git_workspace"};
constexpr std::string_view kAppKindLabels[] = {"Claude",          "Cursor", "Antigravity",
                                               "Codex / ChatGPT", "Hermes", "Git / Workspace"};
constexpr std::string_view kItemCategoryNames[] = {"worktree", "orphaned_git_meta", "session_data",
                                                   "archived_history", "cache"};
constexpr std::string_view kSessionStateNames[] = {"active",     "orphaned",     "inactive_session",
                                                   "safe_cache", "needs_review", "protected"};
constexpr std::string_view kRiskLevelNames[] = {"safe_zero_loss", "history_old", "caution_backup",
                                                "protected_active"};
constexpr std::string_view kDeleteModeNames[] = {"recycle_bin", "permanent"};
constexpr std::string_view kProposalActionNames[] = {"delete", "diet"};
constexpr std::string_view kProposalPresetNames[] = {"express", "recommended", "deep"};

// `v` must be a declared enumerator with an entry in the table, because the index is not checked.
template <typename E, std::size_t N>
std::string_view lookup(const std::string_view (&table)[N], E v) {
  return table[static_cast<std::size_t>(v)];
}

// The value whose name in `table` (indexed by value) is `text`.
template <typename E, std::size_t N>
std::optional<E> named(const std::string_view (&table)[N], std::string_view text) {
  // The index of the match is cast back to the enum: "diet" is found at 1, which is `kDiet`.
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace

// The view refers to a string literal, so it stays valid for the whole run.
std::string_view wire_name(AppKind v) {
  return lookup(kAppKindNames, v);
}
std::string_view wire_name(ItemCategory v) {
  return lookup(kItemCategoryNames, v);
}
std::string_view wire_name(SessionState v) {
  return lookup(kSessionStateNames, v);
}
std::string_view wire_name(RiskLevel v) {
  return lookup(kRiskLevelNames, v);
}
std::string_view wire_name(DeleteMode v) {
  return lookup(kDeleteModeNames, v);
}
std::string_view wire_name(ProposalAction v) {
  return lookup(kProposalActionNames, v);
}
std::string_view wire_name(ProposalPreset v) {
  return lookup(kProposalPresetNames, v);
}
// The enum type is given explicitly because it appears only in the return type of `named` and
// cannot be deduced.
std::optional<ProposalAction> parse_proposal_action(std::string_view text) {
  return named<ProposalAction>(kProposalActionNames, text);
}
std::optional<ProposalPreset> parse_proposal_preset(std::string_view text) {
  return named<ProposalPreset>(kProposalPresetNames, text);
}
std::string_view app_label(AppKind v) {
  return lookup(kAppKindLabels, v);
}

}  // namespace quillmere
