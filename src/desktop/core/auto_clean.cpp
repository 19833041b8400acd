/*
 * Picks what a cycle may clean unasked and shapes the record of it. The functions share no state:
 * the scan cycle passes the selected copies to the removal, and their names and the chosen mode
 * into the entry. The counts come from the removal's result, so an entry can name an item whose
 * removal failed.
 */
#include "desktop/core/auto_clean.h"

#include <algorithm>
#include <utility>

namespace quillmere {

std::vector<ScanItem> select_auto_clean_candidates(const std::vector<ScanItem>& items,
                                                   std::uint64_t min_age_hours) {
  const double min_age = static_cast<double>(min_age_hours);
  std::vector<ScanItem> candidates;
  for (const ScanItem& item : items) {
    // One failed condition keeps an item. With a minimum of 72 hours, a cache aged 72.0 qualifies
    // and one aged 71.9 stays.
    if (item.category == ItemCategory::kCache && item.sessionState == SessionState::kSafeCache &&
        item.safeToAutoSelect && !item.isPinned && item.ageHours >= min_age) {
      candidates.push_back(item);
    }
  }
  return candidates;
}

std::vector<std::string> auto_clean_item_names(const std::vector<ScanItem>& candidates) {
  std::vector<std::string> names;
  const std::size_t count = std::min(candidates.size(), kAutoCleanNameLimit);
  for (std::size_t i = 0; i < count; ++i) names.push_back(candidates[i].name);
  return names;
}

DeleteMode auto_clean_mode(const AppSettings& settings) {
  return settings.useRecycleBin ? DeleteMode::kRecycleBin : DeleteMode::kPermanent;
}

AutoCleanEntry auto_clean_entry(std::int64_t now, const CleanupResult& result, DeleteMode mode,
                                std::vector<std::string> item_names) {
  AutoCleanEntry entry;
  entry.timestampEpoch = now;
  entry.succeeded = result.succeeded;
  entry.failed = result.failed;
  entry.totalFreedBytes = result.totalFreedBytes;
  entry.mode = mode;
  entry.itemNames = std::move(item_names);
  return entry;
}

}  // namespace quillmere
