/*
 * Converts the settings record to and from JSON and works out the defaults that depend on the
 * machine. One field table serves both directions. The three readers, for text, a parsed object
 * and a parsed array, differ only in how they fill the record; each notes which fields it saw and
 * ends in the same step, which returns the error or fills the gaps from the defaults. Nothing here
 * opens the settings file, though building the defaults looks at folders on disk and at the
 * autostart entry.
 */
#include "stores/app_settings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "json/record_codec.h"
#include "stores/launch_at_log_on.h"
#include "text/text.h"

namespace quillmere {

// The settings' field list, in declaration order. It stays outside an anonymous namespace:
// json/record_codec.h finds it by argument-dependent lookup.
constexpr auto json_fields(std::type_identity<AppSettings>) {
  // The order is part of the format: moving a line changes which array element fills which field,
  // as well as the order of the written keys. A field of AppSettings left out of this table would
  // be neither read nor written.
  return json::RecordFields{
      "AppSettings",
      json::field("workspaceRoots", &AppSettings::workspaceRoots),
      json::field("pinnedPaths", &AppSettings::pinnedPaths),
      json::field("scanIntervalMinutes", &AppSettings::scanIntervalMinutes),
      json::field("staleHoursThreshold", &AppSettings::staleHoursThreshold),
      json::field("useRecycleBin", &AppSettings::useRecycleBin),
      json::field("launchOnStartup", &AppSettings::launchOnStartup),
      json::field("startMinimizedToTray", &AppSettings::startMinimizedToTray),
      json::field("githubIntegrationEnabled", &AppSettings::githubIntegrationEnabled),
      json::field("alertThresholdGb", &AppSettings::alertThresholdGb),
      json::field("autoCleanSafeCaches", &AppSettings::autoCleanSafeCaches),
      json::field("autoCleanCacheDays", &AppSettings::autoCleanCacheDays),
      json::field("language", &AppSettings::language),
      json::field("totalSavedBytes", &AppSettings::totalSavedBytes),
      json::field("totalFreedDiskBytes", &AppSettings::totalFreedDiskBytes),
      json::field("totalTrashedBytes", &AppSettings::totalTrashedBytes),
      json::field("legacyMigrated", &AppSettings::legacyMigrated),
  };
}

namespace {

// Every field may be absent and takes its default; at most one element per field.
constexpr json::RecordRules kSettingsRules{json::SurplusElement::kInvalidLength,
                                           json::AbsentField::kAllowed};

// `settings` as read, or the error, with the absent fields filled from one run of `defaults`.
ValueOrError<AppSettings> completed(std::optional<std::string> error, AppSettings settings,
                                    const json::FieldsSeen& seen,
                                    const SettingsDefaults& defaults) {
  // The error is checked first, so a failed read never runs `defaults`, and the partly filled
  // record is dropped with it.
  if (error) return ValueOrError<AppSettings>::failure(std::move(*error));
  json::fill_absent_fields(settings, seen, defaults);
  return settings;
}

}  // namespace

std::vector<std::string> default_workspace_roots(const std::string& profile) {
  std::vector<std::string> roots;
  // The empty test must come first, because front() needs at least one character. A relative
  // profile is refused, as its folders would be looked up below the current directory.
  if (profile.empty() || profile.front() != '/') return roots;
  static constexpr const char* kNames[] = {"Projects",  "projects",   "Developer", "Code",
                                           "workspace", "workspaces", "dev",       "Documents"};
  for (const char* name : kNames) {
    std::string path = platform::join_path(profile, name);
    // The error code form reports failure as false instead of throwing, so a missing or
    // unreachable folder is just skipped.
    std::error_code ec;
    // Recorded as text (invalid UTF-8 replaced): the settings file must stay readable.
    if (std::filesystem::is_directory(path, ec)) roots.push_back(text::to_text_lossy(path));
  }
  // std::string compares like memcmp: by unsigned bytes, a prefix first.
  std::sort(roots.begin(), roots.end());
  // unique only removes neighbours, so it relies on the sort above. Where the disk ignores case,
  // one folder can match both "Projects" and "projects"; both stay, because their bytes differ.
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

ValueOrError<AppSettings> app_settings_from_object(const nlohmann::json& object,
                                                   const SettingsDefaults& defaults) {
  // Starts with the declared defaults, but these do not settle the absent fields: `seen` tells
  // completed which ones to take from `defaults`, where workspaceRoots and launchOnStartup may
  // differ.
  AppSettings settings;
  json::FieldsSeen seen;
  std::optional<std::string> error =
      json::record_from_object(object, settings, kSettingsRules, seen);
  return completed(std::move(error), std::move(settings), seen, defaults);
}

ValueOrError<AppSettings> app_settings_from_array(const nlohmann::json& array,
                                                  const SettingsDefaults& defaults) {
  AppSettings settings;
  json::FieldsSeen seen;
  std::optional<std::string> error = json::record_from_array(array, settings, kSettingsRules, seen);
  return completed(std::move(error), std::move(settings), seen, defaults);
}

ValueOrError<AppSettings> read_app_settings(std::string_view text,
                                            const SettingsDefaults& defaults) {
  json::Reader reader(text);
  AppSettings settings;
  json::FieldsSeen seen;
  std::optional<std::string> error;
  // finish runs only after the record was read, so the reader still holds the first error. It also
  // makes a valid record followed by other text fail.
  if (!json::read_record(reader, settings, kSettingsRules, &seen) || !reader.finish()) {
    error = reader.error().text();
  }
  return completed(std::move(error), std::move(settings), seen, defaults);
}

ValueOrError<AppSettings> read_app_settings(std::string_view text,
                                            const platform::KnownFolders& folders) {
  // Passing a function instead of a ready record puts off the folder checks and the autostart
  // lookup until the text has parsed.
  return read_app_settings(text, [&folders] { return default_settings(folders); });
}

std::string app_settings_to_json(const AppSettings& settings) {
  return json::record_text(settings, json::RecordWriter::Style::kCompact);
}

std::string app_settings_to_pretty_json(const AppSettings& settings) {
  return json::record_text(settings, json::RecordWriter::Style::kPretty);
}

AppSettings default_settings(const platform::KnownFolders& folders) {
  AppSettings settings;
  settings.workspaceRoots = default_workspace_roots(folders.profile);
  // Taken from the machine's present state, so a settings text without this key does not report
  // autostart as off while it is registered.
  settings.launchOnStartup = is_startup_registered(folders);
  return settings;
}

}  // namespace quillmere
