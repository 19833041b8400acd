/*
 * Looks each item's id up in a set of the wanted ids; looping over the items keeps their order and
 * absorbs repeated ids.
 */
#include "cleanup/select_items.h"

#include <unordered_set>

namespace quillmere {

std::vector<ScanItem> select_items_by_id(const std::vector<ScanItem>& items,
                                         const std::vector<std::string>& ids) {
  const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  std::vector<ScanItem> selected;
  for (const ScanItem& item : items) {
    if (wanted.count(item.id) != 0) selected.push_back(item);
  }
  return selected;
}

}  // namespace quillmere
