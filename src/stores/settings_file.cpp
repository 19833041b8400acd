#include "stores/settings_file.h"

#include <optional>
#include <utility>

#include "platform/atomic_file.h"
#include "stores/config_dir.h"
#include "stores/launch_at_log_on.h"
#include "stores/settings_lock.h"

namespace quillmere {
namespace {

AppSettings recovery_defaults(const platform::KnownFolders& folders) {
  AppSettings defaults = default_settings(folders);
  defaults.legacyMigrated = true;
  return defaults;
}

// Settles the one-time split of totalSavedBytes; true when the record changed.
bool migrate_counters(AppSettings& s) {
  if (s.legacyMigrated) return false;
  if (s.totalSavedBytes == 0 && s.totalFreedDiskBytes == 0 && s.totalTrashedBytes == 0) {
    return false;
  }
  if (s.totalFreedDiskBytes == 0 && s.totalTrashedBytes == 0) {
    s.totalTrashedBytes = s.totalSavedBytes;
  }
  s.legacyMigrated = true;
  return true;
}

struct Loaded {
  AppSettings settings;
  // Set when the file exists but could not be read, or was unreadable as settings and could
  // not be moved aside: the record is only the defaults, and nothing may be saved over the
  // file on the strength of it. Holds why.
  std::optional<platform::SysError> keep_file;
};

// The body of load_settings; the caller holds the settings lock.
Loaded load_locked(const platform::KnownFolders& folders) {
  const std::string path = settings_file_path(folders);
  platform::FileRead read = platform::read_whole_file(path, kMaxSettingsFileBytes);
  if (read.status == platform::ReadStatus::kNotFound) {
    AppSettings defaults = recovery_defaults(folders);
    write_settings_file(path, defaults);
    return {defaults, std::nullopt};
  }
  if (read.status == platform::ReadStatus::kFailed) {
    // Unreadable is not the same as broken: the file may be fine once the fault is gone, so it
    // is neither moved nor overwritten.
    return {recovery_defaults(folders), read.error};
  }

  // The reader refuses bytes that are not UTF-8, a byte-order mark and trailing text.
  ValueOrError<AppSettings> parsed = read_app_settings(read.bytes, folders);
  if (!parsed.ok()) {
    AppSettings defaults = recovery_defaults(folders);
    // The old bytes are kept for the user before the defaults take their place; when they
    // cannot be kept, the file is left as it is.
    platform::SysError moved = platform::rename_file(path, path + ".bad");
    if (moved.failed()) return {defaults, moved};
    write_settings_file(path, defaults);
    return {defaults, std::nullopt};
  }

  AppSettings settings = std::move(parsed).value();
  if (migrate_counters(settings)) write_settings_file(path, settings);
  settings.launchOnStartup = is_startup_registered(folders);
  return {settings, std::nullopt};
}

SaveResult save_locked(const platform::KnownFolders& folders, const AppSettings& settings) {
  SaveResult written = write_settings_file(settings_file_path(folders), settings);
  if (!written.ok()) return written;
  return apply_launch_on_startup(folders, settings.launchOnStartup);
}

}  // namespace

std::string settings_file_path(const platform::KnownFolders& folders) {
  return platform::join_path(config_dir(folders), "settings.json");
}

AppSettings load_settings(const platform::KnownFolders& folders) {
  SettingsLock lock(config_dir(folders));
  return load_locked(folders).settings;
}

SaveResult write_settings_file(const std::string& path, const AppSettings& settings) {
  auto slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0) {
    platform::SysError made = platform::create_folders(path.substr(0, slash));
    if (made.failed()) return SaveResult::failure("Failed to create config dir: " + made.message);
  }
  platform::SysError written =
      platform::write_file_atomically(path, app_settings_to_pretty_json(settings));
  if (written.failed()) return SaveResult::failure("Failed to save settings: " + written.message);
  return SaveResult::success();
}

SaveResult save_settings(const platform::KnownFolders& folders, const AppSettings& settings) {
  SettingsLock lock(config_dir(folders));
  return save_locked(folders, settings);
}

SettingsUpdate update_settings(const platform::KnownFolders& folders,
                               const std::function<void(AppSettings&)>& change) {
  SettingsLock lock(config_dir(folders));
  Loaded loaded = load_locked(folders);
  SettingsUpdate update{std::move(loaded.settings), SaveResult::success()};
  change(update.settings);
  if (loaded.keep_file) {
    update.saved = SaveResult::failure("Failed to save settings: " + loaded.keep_file->message);
  } else {
    update.saved = save_locked(folders, update.settings);
  }
  return update;
}

}  // namespace quillmere
