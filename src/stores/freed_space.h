// The freed-space statistics: saturating counters in settings.json.
#pragma once

#include <cstdint>
#include <optional>

#include "model/enums.h"
#include "model/saturating.h"
#include "platform/known_folders.h"
#include "stores/app_settings.h"

namespace quillmere {

// Adds freed bytes to the counters of the settings file, as one load-change-save sequence under
// the settings lock (no concurrent update, in this process or another, is lost):
// totalSavedBytes always, and totalFreedDiskBytes (permanent) or totalTrashedBytes
// (recycle_bin), each saturating at the largest value. The load may settle the counter
// migration; the save also brings the autostart entry in line with the loaded launchOnStartup.
// A failed save is ignored; a file that load_settings leaves untouched (unreadable, or broken
// and not movable aside) is not saved over (see update_settings). `bytes` 0: nothing at all is
// touched and nothing is returned. Otherwise returns the changed record (whether or not the save
// succeeded). Used directly by proposal execution, which has no desktop state.
std::optional<AppSettings> add_freed_bytes(const platform::KnownFolders& folders,
                                           std::uint64_t bytes, DeleteMode mode);

}  // namespace quillmere
