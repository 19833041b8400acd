/*
 * Tests select_items_by_id, which copies out the items whose ids were asked for. Matching is
 * exact, and the result follows the order of the items, whatever the order or repetition of the
 * ids.
 */
#include "cleanup/select_items.h"

#include <gtest/gtest.h>

namespace quillmere {
namespace {

std::vector<ScanItem> items_with_ids(const std::vector<std::string>& ids) {
  std::vector<ScanItem> items;
  for (const std::string& id : ids) {
    ScanItem item;
    item.id = id;
    item.path = "/data/" + id;
    items.push_back(item);
  }
  return items;
}

std::vector<std::string> ids_of(const std::vector<ScanItem>& items) {
  std::vector<std::string> ids;
  for (const ScanItem& item : items) ids.push_back(item.id);
  return ids;
}

TEST(SelectItemsTest, PicksExactIdsInItemOrder) {
  // "b::2" and "B::2" differ only in case, so a match that ignored case would return two items
  // where one is expected.
  const std::vector<ScanItem> items = items_with_ids({"a::1", "b::2", "c::3", "B::2"});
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
    EXPECT_EQ(ids_of(select_items_by_id(items, c.ids)), c.expected) << c.name;
  }
}

TEST(SelectItemsTest, CopiesPinnedItemsWithAllFields) {
  std::vector<ScanItem> items = items_with_ids({"p"});
  // Selecting does not filter pinned items; it hands them on with the flag set, so later steps can
  // still see it.
  items[0].isPinned = true;
  items[0].sizeBytes = 42;
  std::vector<ScanItem> selected = select_items_by_id(items, {"p"});
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_TRUE(selected[0].isPinned);
  EXPECT_EQ(selected[0].sizeBytes, 42u);
  EXPECT_EQ(selected[0].path, "/data/p");
}

}  // namespace
}  // namespace quillmere
