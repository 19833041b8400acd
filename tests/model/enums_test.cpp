// Wire names and labels of the five enumerations.
#include "model/enums.h"

#include <string_view>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Pins the text that stands for each enumerator in JSON, the display labels of the application
// kinds, and the way back from text for proposal actions and presets. The names are spelled out as
// literals, so renaming one in the code fails here before stored or exchanged JSON stops matching.
TEST(EnumsTest, AppKindWireNamesAndLabels) {
  struct Row {
    AppKind kind;
    std::string_view wire;
    std::string_view label;
  };
  const Row rows[] = {
      {AppKind::kClaude, "claude", "Claude"},
      {AppKind::kCursor, "cursor", "Cursor"},
      {AppKind::kAntigravity, "antigravity", "Antigravity"},
      {AppKind::kCodexChatGpt, "codex_chat_gpt", "Codex / ChatGPT"},
      {AppKind::kHermes, "hermes", "Hermes"},
      {AppKind::kGitWorkspace, "git_workspace", "Git / Workspace"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(wire_name(row.kind), row.wire) << row.wire;
    EXPECT_EQ(app_label(row.kind), row.label) << row.wire;
  }
  // Both labels are 15 bytes long: 5 + 3 + 7 for the first and 3 + 3 + 9 for the second, counting
  // the blanks around the slash.
  EXPECT_EQ(app_label(AppKind::kCodexChatGpt).size(), 15u);
  EXPECT_EQ(app_label(AppKind::kGitWorkspace).size(), 15u);
}

TEST(EnumsTest, OtherWireNamesInDeclarationOrder) {
  EXPECT_EQ(wire_name(ItemCategory::kWorktree), "worktree");
  EXPECT_EQ(wire_name(ItemCategory::kOrphanedGitMeta), "orphaned_git_meta");
  EXPECT_EQ(wire_name(ItemCategory::kSessionData), "session_data");
  EXPECT_EQ(wire_name(ItemCategory::kArchivedHistory), "archived_history");
  EXPECT_EQ(wire_name(ItemCategory::kCache), "cache");

  EXPECT_EQ(wire_name(SessionState::kActive), "active");
  EXPECT_EQ(wire_name(SessionState::kOrphaned), "orphaned");
  EXPECT_EQ(wire_name(SessionState::kInactiveSession), "inactive_session");
  EXPECT_EQ(wire_name(SessionState::kSafeCache), "safe_cache");
  EXPECT_EQ(wire_name(SessionState::kNeedsReview), "needs_review");
  EXPECT_EQ(wire_name(SessionState::kProtected), "protected");

  // These four names are also the ones risk_level_variant accepts and lists in its error message,
  // so a change must be made on the reading side as well.
  EXPECT_EQ(wire_name(RiskLevel::kSafeZeroLoss), "safe_zero_loss");
  EXPECT_EQ(wire_name(RiskLevel::kHistoryOld), "history_old");
  EXPECT_EQ(wire_name(RiskLevel::kCautionBackup), "caution_backup");
  EXPECT_EQ(wire_name(RiskLevel::kProtectedActive), "protected_active");

  EXPECT_EQ(wire_name(DeleteMode::kRecycleBin), "recycle_bin");
  EXPECT_EQ(wire_name(DeleteMode::kPermanent), "permanent");
}

TEST(EnumsTest, ProposalActionAndPresetNamesReadBack) {
  EXPECT_EQ(wire_name(ProposalAction::kDelete), "delete");
  EXPECT_EQ(wire_name(ProposalAction::kDiet), "diet");
  // Each name is written and parsed again. The literal checks above are still needed, because a
  // misspelling shared by both directions would pass this loop.
  for (ProposalAction action : {ProposalAction::kDelete, ProposalAction::kDiet}) {
    EXPECT_EQ(parse_proposal_action(wire_name(action)), action) << wire_name(action);
  }
  EXPECT_EQ(wire_name(ProposalPreset::kExpress), "express");
  EXPECT_EQ(wire_name(ProposalPreset::kRecommended), "recommended");
  EXPECT_EQ(wire_name(ProposalPreset::kDeep), "deep");
  // The presets are listed by hand, so a new one is covered only once it is added here.
  for (ProposalPreset preset :
       {ProposalPreset::kExpress, ProposalPreset::kRecommended, ProposalPreset::kDeep}) {
    EXPECT_EQ(parse_proposal_preset(wire_name(preset)), preset) << wire_name(preset);
  }
}

}  // namespace
}  // namespace quillmere
