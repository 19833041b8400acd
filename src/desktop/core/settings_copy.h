// The desktop's in-memory copy of the settings and the freed-space update that refreshes it.
#pragma once

#include <cstdint>

#include "desktop/core/poisoning_lock.h"
#include "model/enums.h"
#include "platform/known_folders.h"
#include "stores/app_settings.h"

namespace quillmere {

// The desktop's settings copy: the `settings` field of its AppState. The file is the source of
// truth; the copy is replaced whole, never edited in place.
using SettingsCopy = PoisoningLock<AppSettings>;

// add_freed_bytes, then the desktop's in-memory copy is replaced whole by the changed record
// (even when the save failed), holding its lock only for the replacement. A poisoned lock
// leaves the copy as it was; the file is still updated. `bytes` 0 touches neither the files nor
// the copy. Never fails.
void record_freed_bytes(const platform::KnownFolders& folders, SettingsCopy& settings_copy,
                        std::uint64_t bytes, DeleteMode mode);

}  // namespace quillmere
