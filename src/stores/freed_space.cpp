/*
 * Adds a byte count to the overall counter and to the one for the delete mode, in a callback that
 * update_settings runs between its load and its save; the save result is dropped.
 */
#include "stores/freed_space.h"

#include <limits>

#include "stores/settings_file.h"

namespace quillmere {

std::optional<AppSettings> add_freed_bytes(const platform::KnownFolders& folders,
                                           std::uint64_t bytes, DeleteMode mode) {
  if (bytes == 0) return std::nullopt;
  SettingsUpdate update = update_settings(folders, [&](AppSettings& s) {
    s.totalSavedBytes = saturating_add(s.totalSavedBytes, bytes);
    if (mode == DeleteMode::kPermanent) {
      s.totalFreedDiskBytes = saturating_add(s.totalFreedDiskBytes, bytes);
    } else {
      s.totalTrashedBytes = saturating_add(s.totalTrashedBytes, bytes);
    }
  });
  return std::move(update.settings);
}

}  // namespace quillmere
