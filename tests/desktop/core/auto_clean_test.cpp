// Which items automatic cleaning may take, and the names kept for its history entry.
#include "desktop/core/auto_clean.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop_fakes.h"

namespace quillmere {
namespace {

using desktop_test::cache_item;

// Checks the filter that reduces a scan's items to the caches automatic cleaning may take, and the
// shortened list of names made from the result. Each row of the table starts from an item that
// qualifies and changes at most one property, so a refusal shows that this property alone is
// enough to keep the item. The remaining tests cover the order of the result and the limit of
// eight names.
TEST(AutoCleanTest, OnlyOldUnpinnedSafeCachesAreCandidates) {
  struct Row {
    const char* name;
    std::function<void(ScanItem&)> change;
    bool candidate;
  };
  const Row rows[] = {
      {"old safe cache", [](ScanItem&) {}, true},
      {"exactly the minimum age", [](ScanItem& i) { i.ageHours = 168.0; }, true},
      {"just younger", [](ScanItem& i) { i.ageHours = 167.999; }, false},
      {"pinned", [](ScanItem& i) { i.isPinned = true; }, false},
      {"not safe to auto-select", [](ScanItem& i) { i.safeToAutoSelect = false; }, false},
      {"needs review", [](ScanItem& i) { i.sessionState = SessionState::kNeedsReview; }, false},
      {"active", [](ScanItem& i) { i.sessionState = SessionState::kActive; }, false},
      {"protected", [](ScanItem& i) { i.sessionState = SessionState::kProtected; }, false},
      {"orphaned cache", [](ScanItem& i) { i.sessionState = SessionState::kOrphaned; }, false},
      {"session data in safe state", [](ScanItem& i) { i.category = ItemCategory::kSessionData; },
       false},
      {"worktree", [](ScanItem& i) { i.category = ItemCategory::kWorktree; }, false},
      {"archived history", [](ScanItem& i) { i.category = ItemCategory::kArchivedHistory; }, false},
  };
  for (const Row& row : rows) {
    // The item is 1000 hours old, well past the minimum of 168 used below, so it passes unless the
    // row changes it.
    ScanItem item = cache_item("x", 1000);
    row.change(item);
    EXPECT_EQ(select_auto_clean_candidates({item}, 168).size(), row.candidate ? 1u : 0u)
        << row.name;
  }
}

// The ages are 500, 1, 900 and 300 hours against a minimum of 24, so only "young" drops out. The
// expected order b, a, c follows neither name, age nor size, so sorting by one of them would show.
TEST(AutoCleanTest, CandidatesKeepReportOrderAndAreCopies) {
  std::vector<ScanItem> items = {cache_item("b", 500, 2), cache_item("young", 1),
                                 cache_item("a", 900, 1), cache_item("c", 300, 3)};
  std::vector<ScanItem> candidates = select_auto_clean_candidates(items, 24);
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].name, "b");
  EXPECT_EQ(candidates[1].name, "a");
  EXPECT_EQ(candidates[2].name, "c");
  EXPECT_EQ(candidates[2].sizeBytes, 3u);
}

TEST(AutoCleanTest, NamesOfAtMostEight) {
  // The counts lie on both sides of the limit: 0 gives an empty list, 8 gives all names, and 9 and
  // 12 give the first eight in input order.
  for (std::size_t count : {0u, 1u, 8u, 9u, 12u}) {
    std::vector<ScanItem> candidates;
    for (std::size_t i = 0; i < count; ++i) candidates.push_back(cache_item(std::to_string(i), 1));
    std::vector<std::string> names = auto_clean_item_names(candidates);
    ASSERT_EQ(names.size(), std::min<std::size_t>(count, 8)) << count;
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], std::to_string(i)) << count;
  }
}

}  // namespace
}  // namespace quillmere
