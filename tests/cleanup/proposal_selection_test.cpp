/*
 * Checks how scan items are chosen for a cleanup proposal, by preset or by explicit ids, for both
 * the delete and the diet action, and how action and preset texts are parsed. The tests build
 * items from one eligible baseline and change only the fields under test, so a changed result
 * points to those fields. Table rows carry a name that is printed on failure. Selections come back
 * in the order of the input items, and nothing here touches the disk.
 */
#include "cleanup/proposal_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace quillmere {
namespace {

// Builds the baseline that the three delete presets accept. isDirty, isPinned and
// heavyArtifactsBytes keep their defaults, so a test that needs them must set them itself.
// Changing a value here shifts the meaning of the tables below.
ScanItem base_item(const std::string& id) {
  ScanItem item;
  item.id = id;
  item.category = ItemCategory::kCache;
  item.sessionState = SessionState::kSafeCache;
  item.riskLevel = RiskLevel::kSafeZeroLoss;
  item.safeToAutoSelect = true;
  item.ageHours = 1.0;
  item.sizeBytes = 100;
  return item;
}

// One change to the baseline and whether each preset should then select the item for deletion. The
// three flags are positional in the initializers: express, recommended, deep.
struct PresetRow {
  const char* name;
  std::function<void(ScanItem&)> change;
  bool express;
  bool recommended;
  bool deep;
};

// Ordered comparisons with NaN are false, so an age check of the form "at least N hours" fails for
// it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const PresetRow kDeleteRows[] = {
    {"safe and auto-selectable", [](ScanItem&) {}, true, true, true},
    {"safe, not auto-selectable", [](ScanItem& i) { i.safeToAutoSelect = false; }, false, false,
     true},
    {"safe, clean known", [](ScanItem& i) { i.isDirty = false; }, true, true, true},
    {"safe but dirty", [](ScanItem& i) { i.isDirty = true; }, false, false, false},
    {"active", [](ScanItem& i) { i.sessionState = SessionState::kActive; }, false, false, false},
    {"pinned", [](ScanItem& i) { i.isPinned = true; }, false, false, false},
    {"protected_active", [](ScanItem& i) { i.riskLevel = RiskLevel::kProtectedActive; }, false,
     false, false},
    {"needs_review caution at any age",
     [](ScanItem& i) {
       // The age of 10000 hours is far above both history limits used below, which shows that age
       // does not make a caution item eligible.
       i.sessionState = SessionState::kNeedsReview;
       i.riskLevel = RiskLevel::kCautionBackup;
       i.ageHours = 10000;
     },
     false, false, false},
    {"history_old at 168.0",
     [](ScanItem& i) {
       // 168 hours are seven days, the inclusive lower limit of the recommended preset: 168.0 is
       // taken here and 167.9 in the next row is not. Deep refuses both because its own limit is
       // higher.
       i.riskLevel = RiskLevel::kHistoryOld;
       i.ageHours = 168.0;
     },
     false, true, false},
    {"history_old at 167.9",
     [](ScanItem& i) {
       i.riskLevel = RiskLevel::kHistoryOld;
       i.ageHours = 167.9;
     },
     false, false, false},
    {"history_old at 720.0 not auto-selectable",
     [](ScanItem& i) {
       // 720 hours are thirty days, the inclusive limit of deep. With auto-selection off,
       // recommended refuses the item although 720 is above 168, while deep still takes it; at
       // 719.9 deep refuses too.
       i.riskLevel = RiskLevel::kHistoryOld;
       i.ageHours = 720.0;
       i.safeToAutoSelect = false;
     },
     false, false, true},
    {"history_old at 719.9 not auto-selectable",
     [](ScanItem& i) {
       i.riskLevel = RiskLevel::kHistoryOld;
       i.ageHours = 719.9;
       i.safeToAutoSelect = false;
     },
     false, false, false},
    {"history_old at 720.0 auto-selectable",
     [](ScanItem& i) {
       i.riskLevel = RiskLevel::kHistoryOld;
       i.ageHours = 720.0;
     },
     false, true, true},
    {"history_old with NaN age",
     [](ScanItem& i) {
       // An unknown age must not count as old, so neither history limit is met. The row after this
       // one shows that a zero-loss item is still taken with the same age, since its rule does not
       // depend on age.
       i.riskLevel = RiskLevel::kHistoryOld;
       i.ageHours = kNaN;
     },
     false, false, false},
    {"safe with NaN age", [](ScanItem& i) { i.ageHours = kNaN; }, true, true, true},
    {"history_old, old but dirty",
     [](ScanItem& i) {
       // Old enough for recommended and deep, so the dirty flag alone causes the refusal.
       i.riskLevel = RiskLevel::kHistoryOld;
       i.ageHours = 5000;
       i.isDirty = true;
     },
     false, false, false},
};

TEST(ProposalSelectionTest, DeletePresetsFollowTheirRules) {
  for (const PresetRow& row : kDeleteRows) {
    // A fresh item for each row keeps one row's change from leaking into the next. With a single
    // item in the list, the size of the result is either 0 or 1 and serves as the yes or no
    // answer.
    ScanItem item = base_item("x");
    row.change(item);
    const std::vector<ScanItem> items{item};
    EXPECT_EQ(select_by_preset(items, ProposalPreset::kExpress, ProposalAction::kDelete).size(),
              row.express ? 1u : 0u)
        << row.name << " / express";
    EXPECT_EQ(select_by_preset(items, ProposalPreset::kRecommended, ProposalAction::kDelete).size(),
              row.recommended ? 1u : 0u)
        << row.name << " / recommended";
    EXPECT_EQ(select_by_preset(items, ProposalPreset::kDeep, ProposalAction::kDelete).size(),
              row.deep ? 1u : 0u)
        << row.name << " / deep";
  }
}

// Diet ignores the preset's strictness: the three presets must give the same answer. Heavy bytes
// are required, pinned, active and protected items are refused, and dirty or caution items are
// accepted.
TEST(ProposalSelectionTest, DietPresetsTakeUnblockedItemsWithHeavyBytes) {
  struct Row {
    const char* name;
    std::function<void(ScanItem&)> change;
    bool taken;
  } rows[] = {
      {"worktree with heavy bytes", [](ScanItem& i) { i.category = ItemCategory::kWorktree; },
       true},
      {"dirty caution worktree",
       [](ScanItem& i) {
         i.category = ItemCategory::kWorktree;
         i.isDirty = true;
         i.riskLevel = RiskLevel::kCautionBackup;
       },
       true},
      {"cache with heavy bytes", [](ScanItem&) {}, true},
      {"no heavy bytes", [](ScanItem& i) { i.heavyArtifactsBytes = 0; }, false},
      {"pinned", [](ScanItem& i) { i.isPinned = true; }, false},
      {"active", [](ScanItem& i) { i.sessionState = SessionState::kActive; }, false},
      {"protected_active", [](ScanItem& i) { i.riskLevel = RiskLevel::kProtectedActive; }, false},
  };
  for (const Row& row : rows) {
    ScanItem item = base_item("x");
    item.heavyArtifactsBytes = 10;
    // Auto-selection is off and the history item is only 1.0 hour old, so the three delete presets
    // would refuse it. Rows that are taken therefore prove that diet applies neither rule. The
    // row's change runs last so that it can override these values, such as setting heavy bytes
    // back to 0.
    item.safeToAutoSelect = false;
    item.riskLevel = RiskLevel::kHistoryOld;
    row.change(item);
    for (ProposalPreset preset :
         {ProposalPreset::kExpress, ProposalPreset::kRecommended, ProposalPreset::kDeep}) {
      EXPECT_EQ(select_by_preset({item}, preset, ProposalAction::kDiet).size(), row.taken ? 1u : 0u)
          << row.name;
    }
  }
}

TEST(ProposalSelectionTest, SelectionKeepsTheItemsOrder) {
  // The ids are deliberately unsorted, so a selection that sorted them would return a, b, c and
  // fail.
  std::vector<ScanItem> items{base_item("c"), base_item("a"), base_item("b")};
  std::vector<std::string> ids;
  for (const auto& i : select_by_preset(items, ProposalPreset::kExpress, ProposalAction::kDelete))
    ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "a", "b"}));
}

TEST(ProposalSelectionTest, IdsSelectExactlyOnceInItemOrderAndSkipBlockedOrCaution) {
  std::vector<ScanItem> items{base_item("one"),    base_item("Two"),    base_item("three"),
                              base_item("pinned"), base_item("active"), base_item("caution"),
                              base_item("dirty")};
  // The indexes follow the list above: 3 is "pinned", 4 "active", 5 "caution" and 6 "dirty". Each
  // gets one reason for refusal, which must hold even when the id is asked for by name.
  items[3].isPinned = true;
  items[4].sessionState = SessionState::kActive;
  items[5].riskLevel = RiskLevel::kCautionBackup;
  items[6].isDirty = true;
  items[1].safeToAutoSelect = false;  // ids ignore auto-selection and age
  items[1].riskLevel = RiskLevel::kHistoryOld;

  // Ten requested ids give three items: the second "three" adds nothing, "two" does not match
  // "Two", "missing" has no item and four are blocked. The result follows the items, so "one"
  // comes first although it was requested last.
  auto picked = select_by_ids(
      items,
      {"three", "Two", "three", "two", "missing", "pinned", "active", "caution", "dirty", "one"},
      ProposalAction::kDelete);
  std::vector<std::string> ids;
  for (const auto& i : picked) ids.push_back(i.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"one", "Two", "three"}));

  EXPECT_TRUE(select_by_ids(items, {}, ProposalAction::kDelete).empty());
}

TEST(ProposalSelectionTest, IdsMatchExactlyInItemOrder) {
  // "b::2" and "B::2" differ only in case, so a match that ignored case would return two items for
  // one id.
  const std::vector<ScanItem> items{base_item("a::1"), base_item("b::2"), base_item("c::3"),
                                    base_item("B::2")};
  struct Case {
    const char* name;
    std::vector<std::string> ids;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"item order, not id order", {"c::3", "a::1"}, {"a::1", "c::3"}},
      {"repeated id once", {"b::2", "b::2"}, {"b::2"}},
      {"case-sensitive", {"B::2"}, {"B::2"}},
      {"unknown ignored", {"zzz", "a::1"}, {"a::1"}},
      {"prefix is no match", {"a::"}, {}},
      {"no ids", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> ids;
    for (const ScanItem& item : select_by_ids(items, c.ids, ProposalAction::kDelete)) {
      ids.push_back(item.id);
    }
    EXPECT_EQ(ids, c.expected) << c.name;
  }
}

TEST(ProposalSelectionTest, IdsForDietNeedHeavyBytesButAllowDirty) {
  std::vector<ScanItem> items{base_item("light"), base_item("heavy-dirty")};
  // Only the second item has heavy bytes. It is also dirty and caution, which would block it for
  // delete.
  items[1].heavyArtifactsBytes = 5;
  items[1].isDirty = true;
  items[1].riskLevel = RiskLevel::kCautionBackup;
  auto picked = select_by_ids(items, {"light", "heavy-dirty"}, ProposalAction::kDiet);
  // The assertion ends the test on a wrong count, so picked[0] is never read from an empty result.
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0].id, "heavy-dirty");
}

TEST(ProposalSelectionTest, ActionAndPresetTextsAreExact) {
  EXPECT_EQ(parse_proposal_action("delete"), ProposalAction::kDelete);
  EXPECT_EQ(parse_proposal_action("diet"), ProposalAction::kDiet);
  // Letter case and trailing spaces count, and the empty text is refused rather than mapped to a
  // default.
  for (const char* near_miss : {"Delete", "DIET", "delete ", "", "remove"}) {
    EXPECT_FALSE(parse_proposal_action(near_miss).has_value()) << near_miss;
  }
  EXPECT_EQ(parse_proposal_preset("express"), ProposalPreset::kExpress);
  EXPECT_EQ(parse_proposal_preset("recommended"), ProposalPreset::kRecommended);
  EXPECT_EQ(parse_proposal_preset("deep"), ProposalPreset::kDeep);
  for (const char* near_miss : {"quick", "Express", "", "deep "}) {
    EXPECT_FALSE(parse_proposal_preset(near_miss).has_value()) << near_miss;
  }
}

}  // namespace
}  // namespace quillmere
