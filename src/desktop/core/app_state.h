// The desktop process's shared state, its locks, and the reads and reloads other parts use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "desktop/core/desktop_backend.h"
#include "desktop/core/desktop_shell.h"
#include "desktop/core/poisoning_lock.h"
#include "desktop/core/scan_lock.h"
#include "desktop/core/settings_copy.h"
#include "model/scan_records.h"
#include "model/value_or_error.h"
#include "stores/app_settings.h"

namespace quillmere {

// Another installation of the program found on this machine.
struct DuplicateInstallWarning {
  std::string activePath;       // the running executable
  std::string activeOrigin;     // its installation origin code
  std::string duplicatePath;    // the other executable
  std::string duplicateOrigin;  // its installation origin code
  std::string message;          // the text shown to the user

  bool operator==(const DuplicateInstallWarning&) const = default;
};

// The error of every reader that finds the settings copy (or the report, for the removal
// commands) poisoned.
inline constexpr const char* kSettingsLockError = "ERR_SETTINGS_LOCK";
// get_last_scan's error for a poisoned report lock.
inline constexpr const char* kLastScanReadError = "Erro ao ler última varredura";

// Exactly one per desktop process, built by start-up after the settings were loaded, shared by
// counted reference with every thread and handler, never written to disk. Each field has its
// own lock. A plain lock is held only for a short copy in or out (or a compare-and-store in
// last_alert_epoch), never across a wait; the only nesting is last_scan, then
// tray_status_item. A poisoned lock is never fatal: each user does what its comment says.
struct AppState {
  explicit AppState(AppSettings loaded,
                    std::optional<DuplicateInstallWarning> startup_warning = std::nullopt)
      : duplicate_warning(std::move(startup_warning)), settings(std::move(loaded)) {}
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The duplicate installation found at start-up, later the last one reported. Poisoned:
  // reads as none, is not replaced.
  PoisoningLock<std::optional<DuplicateInstallWarning>> duplicate_warning;
  // "scan_join_error: {}" of the latest failed scan, kept for the support diagnostics; never
  // cleared. Poisoned: not stored, reads as none.
  PoisoningLock<std::optional<std::string>> last_error;
  // The settings as last loaded or saved. Poisoned: get_settings fails with kSettingsLockError,
  // record_freed_bytes skips it, the scheduler sleeps 900 seconds.
  SettingsCopy settings;
  // The report of the last successful cycle; written by the scan cycle only. Poisoned: the
  // cycle's wait path scans, its storing step fails, get_last_scan fails.
  PoisoningLock<std::optional<ScanReport>> last_scan;
  // The tray menu's status line, stored once by the tray set-up; null until then. Poisoned:
  // not stored, the status line keeps its text.
  PoisoningLock<std::shared_ptr<TrayStatusLine>> tray_status_item;
  // Unix seconds of the last reclaimable-space alert; 0 at start. Poisoned: no alert.
  PoisoningLock<std::int64_t> last_alert_epoch{0};
  // Held by one running scan cycle from its settings reload to its end.
  ScanLock scan_lock;
  // Path keys of other installations already reported in this process. Poisoned: every
  // installation counts as reported.
  PoisoningLock<std::unordered_set<std::string>> reported_duplicates;
};

// Reloads settings.json through `backend` (which rewrites a missing or unreadable file with the
// defaults), then replaces the state's copy with it and returns it. A poisoned copy fails with
// kSettingsLockError, after the file was reloaded all the same. The lock is held only for the
// replacement.
ValueOrError<AppSettings> get_settings(AppState& state, DesktopBackend& backend);

// A copy of the stored report; none before the first successful cycle. A poisoned report lock
// fails with kLastScanReadError.
ValueOrError<std::optional<ScanReport>> get_last_scan(AppState& state);

// A copy of the pending duplicate-installation warning; none when there is none or its lock is
// poisoned.
std::optional<DuplicateInstallWarning> get_duplicate_install_warning(AppState& state);

// The last scan failure text for the support diagnostics; none when there was none or its
// lock is poisoned.
std::optional<std::string> read_last_error(AppState& state);

// The tray set-up hands over its status line; false (not stored) when the lock is poisoned.
bool store_tray_status_line(AppState& state, std::shared_ptr<TrayStatusLine> line);

}  // namespace quillmere
