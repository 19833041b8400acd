// settings.json: loading with its recovery and one-time migration, writing, saving, updating.
#pragma once

#include <functional>
#include <string>

#include "platform/known_folders.h"
#include "stores/app_settings.h"
#include "stores/save_result.h"

namespace quillmere {

// The largest settings file read, far beyond any real one; a larger file counts as unreadable.
inline constexpr std::size_t kMaxSettingsFileBytes = std::size_t{4} << 20;

// config_dir(folders) + "/settings.json".
std::string settings_file_path(const platform::KnownFolders& folders);

// Loads the settings; never fails. Under the settings lock (SettingsLock):
// - No file: the defaults, with legacyMigrated true, are written and returned.
// - A file that does not parse as settings (bad syntax or UTF-8, a byte-order mark, a mistyped
//   value, a duplicate key, trailing text, a 17th array element, a non-object): its bytes are
//   first moved aside to "settings.json.bad" (replacing an older one), then the defaults (with
//   legacyMigrated true) are written and returned. When the move fails, nothing is written.
// - A file that cannot be read (permission, I/O error, a folder or FIFO in its place, more than
//   kMaxSettingsFileBytes): left untouched; the defaults with legacyMigrated true are returned.
// - Otherwise, when legacyMigrated is false, the counters are settled once: only
//   totalSavedBytes non-zero moves it into totalTrashedBytes as well; all three 0 changes and
//   writes nothing (the check repeats on the next load); else only the flag is set. A change
//   is written (failure ignored) and returned either way.
// launchOnStartup is then taken from is_startup_registered (never written back by a load).
// Write failures are ignored. Not to be called while holding a SettingsLock.
AppSettings load_settings(const platform::KnownFolders& folders);

// Writes `settings` in the pretty form to `path`, whole (temporary file, flush, rename), after
// creating its folder with every missing ancestor. Errors, with the system's text:
// "Failed to create config dir: {}", "Failed to save settings: {}". Takes no lock.
SaveResult write_settings_file(const std::string& path, const AppSettings& settings);

// Under the settings lock: writes the file (its error ends the save, the autostart entry is not
// touched), then brings the autostart entry in line with launchOnStartup
// (apply_launch_on_startup and its texts; the file stays written).
SaveResult save_settings(const platform::KnownFolders& folders, const AppSettings& settings);

// One load-change-save sequence under a single hold of the settings lock, so no concurrent
// change (another thread, another process) is lost in between: load as load_settings does,
// `change` the record, save as save_settings does. `change` must not touch the settings files.
// When load_settings leaves the file untouched (it cannot be read, or it does not parse and
// cannot be moved aside), the change is made to the defaults in memory only: nothing is saved
// (neither the file nor the autostart entry), and `saved` is "Failed to save settings: {}"
// with the system's text for the failed read or move.
struct SettingsUpdate {
  AppSettings settings;  // the changed record (also when the save failed)
  SaveResult saved;
};
SettingsUpdate update_settings(const platform::KnownFolders& folders,
                               const std::function<void(AppSettings&)>& change);

}  // namespace quillmere
