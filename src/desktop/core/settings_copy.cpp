#include "desktop/core/settings_copy.h"

#include <optional>
#include <utility>

#include "stores/freed_space.h"

namespace quillmere {

void record_freed_bytes(const platform::KnownFolders& folders, SettingsCopy& settings_copy,
                        std::uint64_t bytes, DeleteMode mode) {
  std::optional<AppSettings> changed = add_freed_bytes(folders, bytes, mode);
  if (!changed) return;
  // A poisoned copy answers false and stays as it is; nothing else is to be done about it.
  settings_copy.set(std::move(*changed));
}

}  // namespace quillmere
