// Which safe caches a scan cycle cleans on its own, and how the cleaning is recorded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/cleanup_records.h"
#include "model/enums.h"
#include "model/scan_records.h"
#include "stores/app_settings.h"
#include "stores/auto_clean_history.h"

namespace quillmere {

// At most this many item names go into a history entry.
inline constexpr std::size_t kAutoCleanNameLimit = 8;

// Copies of the items, in report order, that automatic cleaning may remove: category cache,
// state safe_cache, safeToAutoSelect, not pinned, and ageHours ≥ `min_age_hours` compared as
// floating point (an age that is not a number never qualifies). Pure.
std::vector<ScanItem> select_auto_clean_candidates(const std::vector<ScanItem>& items,
                                                   std::uint64_t min_age_hours);

// The names of the first kAutoCleanNameLimit candidates, in order (all when fewer).
std::vector<std::string> auto_clean_item_names(const std::vector<ScanItem>& candidates);

// recycle_bin when the settings say useRecycleBin, else permanent.
DeleteMode auto_clean_mode(const AppSettings& settings);

// The history entry of one cleaning recorded at `now`.
AutoCleanEntry auto_clean_entry(std::int64_t now, const CleanupResult& result, DeleteMode mode,
                                std::vector<std::string> item_names);

}  // namespace quillmere
