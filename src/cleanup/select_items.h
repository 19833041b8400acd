// Picks the scan items a request names by id, for removals and diets started by id.
#pragma once

#include <string>
#include <vector>

#include "model/scan_records.h"

namespace quillmere {

// Copies of the items whose `id` equals one of `ids` byte for byte (case-sensitive), in the
// order of `items`, each item at most once. Ids that match nothing are ignored; the order and
// repetitions of `ids` do not matter. No other filter: pinned, active and protected items are
// returned (delete_items refuses what it must). No ids give no items.
std::vector<ScanItem> select_items_by_id(const std::vector<ScanItem>& items,
                                         const std::vector<std::string>& ids);

}  // namespace quillmere
