/*
 * Moves values in and out of the shared state and turns a poisoned lock into an answer for the
 * caller: an error for the settings and the report, none for the warning and the last error, false
 * for the tray line.
 */
#include "desktop/core/app_state.h"

#include <utility>

namespace quillmere {

ValueOrError<AppSettings> get_settings(AppState& state, DesktopBackend& backend) {
  // The file is read before the lock is taken, so the lock is held only for the replacement.
  AppSettings loaded = backend.load_settings();
  if (!state.settings.set(loaded)) {
    return ValueOrError<AppSettings>::failure(kSettingsLockError);
  }
  return loaded;
}

ValueOrError<std::optional<ScanReport>> get_last_scan(AppState& state) {
  // The outer optional is empty when the lock is poisoned, the inner one while no report is
  // stored; the latter is returned as a success.
  std::optional<std::optional<ScanReport>> stored = state.last_scan.get();
  if (!stored) return ValueOrError<std::optional<ScanReport>>::failure(kLastScanReadError);
  return std::move(*stored);
}

std::optional<DuplicateInstallWarning> get_duplicate_install_warning(AppState& state) {
  return state.duplicate_warning.get().value_or(std::nullopt);
}

std::optional<std::string> read_last_error(AppState& state) {
  return state.last_error.get().value_or(std::nullopt);
}

bool store_tray_status_line(AppState& state, std::shared_ptr<TrayStatusLine> line) {
  return state.tray_status_item.set(std::move(line));
}

}  // namespace quillmere
