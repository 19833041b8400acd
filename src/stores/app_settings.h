// The persisted user settings record, its defaults and its JSON reading and writing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "model/value_or_error.h"
#include "platform/known_folders.h"

namespace quillmere {

// The user's settings, kept in settings.json. Fields (and JSON keys) in declaration order; the
// defaults below are those of default_settings().
struct AppSettings {
  // Folders below which the scan looks for git repositories. Default: default_workspace_roots.
  std::vector<std::string> workspaceRoots;
  // Paths whose items are never removed (matched by path key), stored as entered. Default: [].
  std::vector<std::string> pinnedPaths;
  // Minutes between background scans (the scheduler waits max(value, 1)). Default: 15.
  std::uint64_t scanIntervalMinutes = 15;
  // Age in hours from which an item counts as stale. Default: 24.
  std::uint64_t staleHoursThreshold = 24;
  // Automatic cleaning trashes when true, deletes permanently when false. Default: true.
  bool useRecycleBin = true;
  // Start at log-on. In memory it always mirrors the autostart entry as found at the last load;
  // saving creates or removes the entry from it. Default: is_startup_registered.
  bool launchOnStartup = false;
  // Start with the window hidden in the tray. Default: false.
  bool startMinimizedToTray = false;
  // Ask the GitHub command-line tool for the login and pull requests. Default: true.
  bool githubIntegrationEnabled = true;
  // Reclaimable-space alert threshold in GiB; 0 or less turns the alert off. Default: 3.0.
  double alertThresholdGb = 3.0;
  // Clean safe caches automatically after each scan cycle. Default: false.
  bool autoCleanSafeCaches = false;
  // Minimum age in days of a cache for automatic cleaning (max(value, 1) used). Default: 7.
  std::uint64_t autoCleanCacheDays = 7;
  // Interface language ("auto", "pt-BR", "en", "es"; any text is kept). Default: "auto".
  std::string language = "auto";
  // Every byte freed by removals, whatever the mode (saturating). Default: 0.
  std::uint64_t totalSavedBytes = 0;
  // Bytes freed by permanent removals (saturating). Default: 0.
  std::uint64_t totalFreedDiskBytes = 0;
  // Bytes moved to the trash (saturating). Default: 0.
  std::uint64_t totalTrashedBytes = 0;
  // The one-time split of totalSavedBytes into the two mode counters is settled. Default: false.
  bool legacyMigrated = false;

  bool operator==(const AppSettings&) const = default;
};

// Produces the defaults for the keys a read does not find; called at most once per read.
using SettingsDefaults = std::function<AppSettings()>;

// The existing folders among profile/{Projects, projects, Developer, Code, workspace,
// workspaces, dev, Documents} (links to folders count), as text (invalid UTF-8 replaced by
// U+FFFD), sorted by their bytes, exact adjacent duplicates removed. Empty when `profile` is not
// an absolute path. Never fails.
std::vector<std::string> default_workspace_roots(const std::string& profile);

// The default record: default_workspace_roots(folders.profile), then
// is_startup_registered(folders) for launchOnStartup; every other field as declared above.
AppSettings default_settings(const platform::KnownFolders& folders);

// Reads the settings file's JSON text: an object (keys matched exactly; unknown keys and their
// values skipped; a repeated key is an error "duplicate field `k`") or an array of at most 16
// field values in declaration order, with only whitespace around it. Absent fields take the
// value from `defaults`. Types are strict: unsigned fields need a non-negative integer that fits
// 64 bits (15.0, -1, "15" and null are errors), alertThresholdGb any number. Any other top-level
// type fails with an error whose expectation reads "struct AppSettings". The error text is the
// JSON reader's, with its position.
ValueOrError<AppSettings> read_app_settings(std::string_view text,
                                            const SettingsDefaults& defaults);
ValueOrError<AppSettings> read_app_settings(std::string_view text,
                                            const platform::KnownFolders& folders);

// The same rules over an already parsed value (the dashboard's save command). A seventeenth
// array element fails with "invalid length 17, expected fewer elements in array".
ValueOrError<AppSettings> app_settings_from_object(const nlohmann::json& object,
                                                   const SettingsDefaults& defaults);
ValueOrError<AppSettings> app_settings_from_array(const nlohmann::json& array,
                                                  const SettingsDefaults& defaults);

// The compact form (IPC results, the settings-updated event) and the pretty form (the file):
// the sixteen keys in declaration order, alertThresholdGb always as a float ("3.0"), nothing
// after the closing brace. Cannot fail.
std::string app_settings_to_json(const AppSettings& settings);
std::string app_settings_to_pretty_json(const AppSettings& settings);

}  // namespace quillmere
