// The closed enumerations of the model, their wire names and the tool labels.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quillmere {

// The agent tool (or the workspace) an item, session or summary belongs to.
enum class AppKind : std::uint8_t {
  kClaude,
  kCursor,
  kAntigravity,
  kCodexChatGpt,
  kHermes,
  kGitWorkspace
};

// What a scan item is.
enum class ItemCategory : std::uint8_t {
  kWorktree,
  kOrphanedGitMeta,
  kSessionData,
  kArchivedHistory,
  kCache
};

// Whether an item is in use and whether it may go.
enum class SessionState : std::uint8_t {
  kActive,
  kOrphaned,
  kInactiveSession,
  kSafeCache,
  kNeedsReview,
  kProtected
};

// What a removal could lose.
enum class RiskLevel : std::uint8_t {
  kSafeZeroLoss,
  kHistoryOld,
  kCautionBackup,
  kProtectedActive
};

// How a removal is carried out.
enum class DeleteMode : std::uint8_t { kRecycleBin, kPermanent };

// What a cleanup proposal does with its items.
enum class ProposalAction : std::uint8_t { kDelete, kDiet };

// How a cleanup proposal picks items when no ids are given.
enum class ProposalPreset : std::uint8_t { kExpress, kRecommended, kDeep };

inline constexpr AppKind kAllAppKinds[] = {AppKind::kClaude,      AppKind::kCursor,
                                           AppKind::kAntigravity, AppKind::kCodexChatGpt,
                                           AppKind::kHermes,      AppKind::kGitWorkspace};

// Wire names: the only form in which a value leaves the process ("codex_chat_gpt", ...).
std::string_view wire_name(AppKind v);
std::string_view wire_name(ItemCategory v);
std::string_view wire_name(SessionState v);
std::string_view wire_name(RiskLevel v);
std::string_view wire_name(DeleteMode v);
std::string_view wire_name(ProposalAction v);  // "delete", "diet"
std::string_view wire_name(ProposalPreset v);  // "express", "recommended", "deep"

// The value whose wire name is exactly `text` (byte for byte, so "Delete" is nothing); nothing
// for any other text, the empty one included.
std::optional<ProposalAction> parse_proposal_action(std::string_view text);
std::optional<ProposalPreset> parse_proposal_preset(std::string_view text);

// The label shown to people: "Claude", "Cursor", "Antigravity", "Codex / ChatGPT", "Hermes",
// "Git / Workspace".
std::string_view app_label(AppKind v);

}  // namespace quillmere
