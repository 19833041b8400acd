// The dashboard's settings and scan commands.
#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "desktop/core/app_state.h"
#include "desktop/core/scan_cycle.h"
#include "desktop/core/tray_summary.h"
#include "desktop/ipc/ipc_commands.h"
#include "files/path_key.h"
#include "model/scan_json.h"

namespace quillmere {
namespace {

// The keys a dashboard save never takes from the page, with their places in the array form.
struct PageCounter {
  const char* key;
  std::size_t index;
  bool is_flag;
};
constexpr std::array<PageCounter, 4> kPageCounters = {{
    {"totalSavedBytes", 12, false},
    {"totalFreedDiskBytes", 13, false},
    {"totalTrashedBytes", 14, false},
    {"legacyMigrated", 15, true},
}};

nlohmann::json placeholder(const PageCounter& counter) {
  return counter.is_flag ? nlohmann::json(false) : nlohmann::json(0u);
}

IpcReply settings_reply(const AppSettings& settings) {
  return IpcReply::value(app_settings_to_json(settings));
}

}  // namespace

std::vector<std::string> toggle_pinned_path(std::vector<std::string> pins,
                                            const std::string& path) {
  const std::string key = path_key(path);
  for (auto pin = pins.begin(); pin != pins.end(); ++pin) {
    if (path_key(*pin) == key) {
      pins.erase(pin);
      return pins;
    }
  }
  pins.push_back(path);
  return pins;
}

AppSettings merge_page_settings(const AppSettings& page, const AppSettings& file) {
  AppSettings merged = page;
  merged.totalSavedBytes = file.totalSavedBytes;
  merged.totalFreedDiskBytes = file.totalFreedDiskBytes;
  merged.totalTrashedBytes = file.totalTrashedBytes;
  merged.legacyMigrated = file.legacyMigrated;
  return merged;
}

std::optional<std::string> new_relative_root(const AppSettings& page, const AppSettings& file) {
  for (const std::string& root : page.workspaceRoots) {
    if (root.starts_with('/')) continue;
    if (std::find(file.workspaceRoots.begin(), file.workspaceRoots.end(), root) !=
        file.workspaceRoots.end()) {
      continue;
    }
    return root;
  }
  return std::nullopt;
}

nlohmann::json without_page_counters(nlohmann::json settings) {
  for (const PageCounter& counter : kPageCounters) {
    if (settings.is_object() && settings.contains(counter.key)) {
      settings[counter.key] = placeholder(counter);
    } else if (settings.is_array() && counter.index < settings.size()) {
      settings[counter.index] = placeholder(counter);
    }
  }
  return settings;
}

IpcReply run_get_settings(const CommandContext& context, const CommandArgs& /*args*/) {
  ValueOrError<AppSettings> settings = get_settings(*context.core.state, *context.core.backend);
  if (!settings.ok()) return IpcReply::error(settings.error());
  return settings_reply(settings.value());
}

IpcReply run_get_last_scan(const CommandContext& context, const CommandArgs& /*args*/) {
  ValueOrError<std::optional<ScanReport>> stored = get_last_scan(*context.core.state);
  if (!stored.ok()) return IpcReply::error(stored.error());
  if (!stored.value()) return IpcReply::value("null");
  return IpcReply::value(scan_report_to_json(*stored.value()));
}

IpcReply run_scan_now(const CommandContext& context, const CommandArgs& /*args*/) {
  CycleOutcome outcome = run_scan_cycle(context.core);
  if (!outcome.ok()) return IpcReply::error(outcome.error());
  return IpcReply::value(scan_report_to_json(outcome.value()));
}

IpcReply run_toggle_pin_path(const CommandContext& context, const CommandArgs& args) {
  ValueOrError<std::string> path = args.text("path");
  if (!path.ok()) return IpcReply::error(path.error());

  // Changed as the file holds it now, under the settings lock, so that nothing another writer
  // saved meanwhile (freed bytes, another pin) is lost.
  const SettingsUpdate update = context.core.backend->update_settings([&](AppSettings& settings) {
    settings.pinnedPaths = toggle_pinned_path(std::move(settings.pinnedPaths), path.value());
  });
  if (!update.saved.ok()) return IpcReply::error(update.saved.error);
  context.core.state->settings.set(update.settings);  // a poisoned copy stays as it is

  // The cycle marks or unmarks the pinned items; whatever it answers, the pin is saved.
  static_cast<void>(run_scan_cycle(context.core));
  return settings_reply(update.settings);
}

IpcReply run_save_app_settings(const CommandContext& context, const CommandArgs& args) {
  static constexpr const char* kKey = "settings";
  const nlohmann::json* given = args.find(kKey);
  if (!given) {
    return IpcReply::error(
        argument_error(args.command(), kKey, missing_key_reason(args.command(), kKey)));
  }
  DesktopBackend& backend = *context.core.backend;
  ValueOrError<AppSettings> page = args.settings(kKey, without_page_counters(*given),
                                                 [&backend] { return backend.default_settings(); });
  if (!page.ok()) return IpcReply::error(page.error());

  // Decided under the settings lock, against the roots the file holds at that moment.
  std::optional<std::string> refused;
  const SettingsUpdate update = backend.update_settings([&](AppSettings& settings) {
    refused = new_relative_root(page.value(), settings);
    if (!refused) settings = merge_page_settings(page.value(), settings);
  });
  if (refused) return IpcReply::error(kRelativeRootPrefix + *refused);
  if (!update.saved.ok()) return IpcReply::error(update.saved.error);

  AppState& state = *context.core.state;
  if (!state.settings.set(update.settings)) return IpcReply::error(kSettingsLockError);
  // The tray speaks the new language at once, from the report it already shows. The report is
  // copied out first: the shell may read the state itself.
  std::optional<std::optional<ScanReport>> stored = state.last_scan.get();
  if (stored && *stored) {
    update_tray_summary(*context.core.shell, state, **stored, update.settings.language);
  }
  static_cast<void>(run_scan_cycle(context.core));
  return settings_reply(update.settings);
}

}  // namespace quillmere
