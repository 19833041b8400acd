#include "stores/app_settings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "json/record_writer.h"
#include "stores/launch_at_log_on.h"
#include "text/text.h"

namespace quillmere {
namespace {

constexpr std::size_t kFieldCount = 16;
constexpr std::string_view kKeys[kFieldCount] = {
    "workspaceRoots",   "pinnedPaths",         "scanIntervalMinutes",  "staleHoursThreshold",
    "useRecycleBin",    "launchOnStartup",     "startMinimizedToTray", "githubIntegrationEnabled",
    "alertThresholdGb", "autoCleanSafeCaches", "autoCleanCacheDays",   "language",
    "totalSavedBytes",  "totalFreedDiskBytes", "totalTrashedBytes",    "legacyMigrated"};

// The index of `key` among the sixteen keys, or kFieldCount for an unknown one.
std::size_t field_index(std::string_view key) {
  return static_cast<std::size_t>(std::find(std::begin(kKeys), std::end(kKeys), key) -
                                  std::begin(kKeys));
}

// Fills the fields not in `present` from one run of `defaults`.
void fill_absent(AppSettings& s, const bool (&present)[kFieldCount],
                 const SettingsDefaults& defaults) {
  if (std::all_of(std::begin(present), std::end(present), [](bool p) { return p; })) return;
  AppSettings d = defaults();
  if (!present[0]) s.workspaceRoots = std::move(d.workspaceRoots);
  if (!present[1]) s.pinnedPaths = std::move(d.pinnedPaths);
  if (!present[2]) s.scanIntervalMinutes = d.scanIntervalMinutes;
  if (!present[3]) s.staleHoursThreshold = d.staleHoursThreshold;
  if (!present[4]) s.useRecycleBin = d.useRecycleBin;
  if (!present[5]) s.launchOnStartup = d.launchOnStartup;
  if (!present[6]) s.startMinimizedToTray = d.startMinimizedToTray;
  if (!present[7]) s.githubIntegrationEnabled = d.githubIntegrationEnabled;
  if (!present[8]) s.alertThresholdGb = d.alertThresholdGb;
  if (!present[9]) s.autoCleanSafeCaches = d.autoCleanSafeCaches;
  if (!present[10]) s.autoCleanCacheDays = d.autoCleanCacheDays;
  if (!present[11]) s.language = std::move(d.language);
  if (!present[12]) s.totalSavedBytes = d.totalSavedBytes;
  if (!present[13]) s.totalFreedDiskBytes = d.totalFreedDiskBytes;
  if (!present[14]) s.totalTrashedBytes = d.totalTrashedBytes;
  if (!present[15]) s.legacyMigrated = d.legacyMigrated;
}

std::string invalid_type(const nlohmann::json& v, std::string_view expected) {
  return "invalid type: " + json::describe_value(v) + ", expected " + std::string(expected);
}

std::optional<std::string> take_u64(const nlohmann::json& v, std::uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<std::uint64_t>();
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    std::int64_t i = v.get<std::int64_t>();
    if (i >= 0) {
      out = static_cast<std::uint64_t>(i);
      return std::nullopt;
    }
    return "invalid value: " + json::describe_value(v) + ", expected u64";
  }
  return invalid_type(v, "u64");
}

std::optional<std::string> take_bool(const nlohmann::json& v, bool& out) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  out = v.get<bool>();
  return std::nullopt;
}

std::optional<std::string> take_text(const nlohmann::json& v, std::string& out) {
  if (!v.is_string()) return invalid_type(v, "a string");
  out = v.get<std::string>();
  return std::nullopt;
}

std::optional<std::string> take_texts(const nlohmann::json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<std::string> texts;
  texts.reserve(v.size());
  for (const nlohmann::json& e : v) {
    if (!e.is_string()) return invalid_type(e, "a string");
    texts.push_back(e.get<std::string>());
  }
  out = std::move(texts);
  return std::nullopt;
}

std::optional<std::string> take_f64(const nlohmann::json& v, double& out) {
  if (!v.is_number()) return invalid_type(v, "f64");
  out = v.get<double>();
  return std::nullopt;
}

// Sets field `index` of `s` from `v`; the error text when `v` has the wrong type.
std::optional<std::string> set_field(AppSettings& s, std::size_t index, const nlohmann::json& v) {
  switch (index) {
    case 0:
      return take_texts(v, s.workspaceRoots);
    case 1:
      return take_texts(v, s.pinnedPaths);
    case 2:
      return take_u64(v, s.scanIntervalMinutes);
    case 3:
      return take_u64(v, s.staleHoursThreshold);
    case 4:
      return take_bool(v, s.useRecycleBin);
    case 5:
      return take_bool(v, s.launchOnStartup);
    case 6:
      return take_bool(v, s.startMinimizedToTray);
    case 7:
      return take_bool(v, s.githubIntegrationEnabled);
    case 8:
      return take_f64(v, s.alertThresholdGb);
    case 9:
      return take_bool(v, s.autoCleanSafeCaches);
    case 10:
      return take_u64(v, s.autoCleanCacheDays);
    case 11:
      return take_text(v, s.language);
    case 12:
      return take_u64(v, s.totalSavedBytes);
    case 13:
      return take_u64(v, s.totalFreedDiskBytes);
    case 14:
      return take_u64(v, s.totalTrashedBytes);
    default:
      return take_bool(v, s.legacyMigrated);
  }
}

// Reads field `index` at the reader's position into `s`.
bool read_field(json::Reader& r, AppSettings& s, std::size_t index) {
  auto texts = [&r](std::vector<std::string>& out) {
    std::vector<std::string> list;
    bool ok = r.read_array("a sequence", [&](std::size_t) {
      std::string t;
      if (!r.read_string(t)) return false;
      list.push_back(std::move(t));
      return true;
    });
    if (ok) out = std::move(list);
    return ok;
  };
  switch (index) {
    case 0:
      return texts(s.workspaceRoots);
    case 1:
      return texts(s.pinnedPaths);
    case 2:
      return r.read_u64(s.scanIntervalMinutes);
    case 3:
      return r.read_u64(s.staleHoursThreshold);
    case 4:
      return r.read_bool(s.useRecycleBin);
    case 5:
      return r.read_bool(s.launchOnStartup);
    case 6:
      return r.read_bool(s.startMinimizedToTray);
    case 7:
      return r.read_bool(s.githubIntegrationEnabled);
    case 8:
      return r.read_f64(s.alertThresholdGb);
    case 9:
      return r.read_bool(s.autoCleanSafeCaches);
    case 10:
      return r.read_u64(s.autoCleanCacheDays);
    case 11:
      return r.read_string(s.language);
    case 12:
      return r.read_u64(s.totalSavedBytes);
    case 13:
      return r.read_u64(s.totalFreedDiskBytes);
    case 14:
      return r.read_u64(s.totalTrashedBytes);
    default:
      return r.read_bool(s.legacyMigrated);
  }
}

std::string too_long(std::size_t length) {
  return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
}

std::string write(const AppSettings& s, json::RecordWriter::Style style) {
  json::RecordWriter w(style);
  w.begin_object();
  w.field("workspaceRoots", s.workspaceRoots);
  w.field("pinnedPaths", s.pinnedPaths);
  w.field_u64("scanIntervalMinutes", s.scanIntervalMinutes);
  w.field_u64("staleHoursThreshold", s.staleHoursThreshold);
  w.field_bool("useRecycleBin", s.useRecycleBin);
  w.field_bool("launchOnStartup", s.launchOnStartup);
  w.field_bool("startMinimizedToTray", s.startMinimizedToTray);
  w.field_bool("githubIntegrationEnabled", s.githubIntegrationEnabled);
  w.field_f64("alertThresholdGb", s.alertThresholdGb);
  w.field_bool("autoCleanSafeCaches", s.autoCleanSafeCaches);
  w.field_u64("autoCleanCacheDays", s.autoCleanCacheDays);
  w.field("language", s.language);
  w.field_u64("totalSavedBytes", s.totalSavedBytes);
  w.field_u64("totalFreedDiskBytes", s.totalFreedDiskBytes);
  w.field_u64("totalTrashedBytes", s.totalTrashedBytes);
  w.field_bool("legacyMigrated", s.legacyMigrated);
  w.end_object();
  return w.take();
}

}  // namespace

std::vector<std::string> default_workspace_roots(const std::string& profile) {
  std::vector<std::string> roots;
  if (profile.empty() || profile.front() != '/') return roots;
  static constexpr const char* kNames[] = {"Projects",  "projects",   "Developer", "Code",
                                           "workspace", "workspaces", "dev",       "Documents"};
  for (const char* name : kNames) {
    std::string path = platform::join_path(profile, name);
    std::error_code ec;
    // Recorded as text (invalid UTF-8 replaced): the settings file must stay readable.
    if (std::filesystem::is_directory(path, ec)) roots.push_back(text::to_text_lossy(path));
  }
  // std::string compares like memcmp: by unsigned bytes, a prefix first.
  std::sort(roots.begin(), roots.end());
  roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
  return roots;
}

ValueOrError<AppSettings> app_settings_from_object(const nlohmann::json& object,
                                                   const SettingsDefaults& defaults) {
  if (!object.is_object()) {
    return ValueOrError<AppSettings>::failure(invalid_type(object, "struct AppSettings"));
  }
  AppSettings s;
  bool present[kFieldCount] = {};
  for (const auto& [key, value] : object.items()) {
    std::size_t index = field_index(key);
    if (index == kFieldCount) continue;
    if (auto error = set_field(s, index, value)) {
      return ValueOrError<AppSettings>::failure(std::move(*error));
    }
    present[index] = true;
  }
  fill_absent(s, present, defaults);
  return s;
}

ValueOrError<AppSettings> app_settings_from_array(const nlohmann::json& array,
                                                  const SettingsDefaults& defaults) {
  if (!array.is_array()) {
    return ValueOrError<AppSettings>::failure(invalid_type(array, "struct AppSettings"));
  }
  if (array.size() > kFieldCount) {
    return ValueOrError<AppSettings>::failure(too_long(array.size()));
  }
  AppSettings s;
  bool present[kFieldCount] = {};
  for (std::size_t i = 0; i < array.size(); ++i) {
    if (auto error = set_field(s, i, array[i])) {
      return ValueOrError<AppSettings>::failure(std::move(*error));
    }
    present[i] = true;
  }
  fill_absent(s, present, defaults);
  return s;
}

ValueOrError<AppSettings> read_app_settings(std::string_view text,
                                            const SettingsDefaults& defaults) {
  json::Reader r(text);
  AppSettings s;
  bool present[kFieldCount] = {};
  bool ok;
  if (r.peek_array()) {
    ok = r.read_array("struct AppSettings", [&](std::size_t index) {
      if (index >= kFieldCount) return r.fail(too_long(index + 1));
      present[index] = true;
      return read_field(r, s, index);
    });
  } else {
    ok = r.read_object("struct AppSettings", [&](const std::string& key) {
      std::size_t index = field_index(key);
      if (index == kFieldCount) return r.skip_value();
      if (present[index]) return r.fail_at_key("duplicate field `" + key + "`");
      present[index] = true;
      return read_field(r, s, index);
    });
  }
  if (ok) ok = r.finish();
  if (!ok) return ValueOrError<AppSettings>::failure(r.error().text());
  fill_absent(s, present, defaults);
  return s;
}

ValueOrError<AppSettings> read_app_settings(std::string_view text,
                                            const platform::KnownFolders& folders) {
  return read_app_settings(text, [&folders] { return default_settings(folders); });
}

std::string app_settings_to_json(const AppSettings& settings) {
  return write(settings, json::RecordWriter::Style::kCompact);
}

std::string app_settings_to_pretty_json(const AppSettings& settings) {
  return write(settings, json::RecordWriter::Style::kPretty);
}

AppSettings default_settings(const platform::KnownFolders& folders) {
  AppSettings settings;
  settings.workspaceRoots = default_workspace_roots(folders.profile);
  settings.launchOnStartup = is_startup_registered(folders);
  return settings;
}

}  // namespace quillmere
