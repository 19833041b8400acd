// The tray application's start-up without the window toolkit: the core it builds and the
// background work of its set-up hook.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/core/app_state.h"
#include "desktop/core/desktop_backend.h"
#include "desktop/core/desktop_clock.h"
#include "desktop/core/desktop_core.h"
#include "desktop/core/desktop_shell.h"
#include "desktop/instance/install_origin.h"
#include "desktop/instance/single_instance.h"

namespace quillmere {

// The command-line word that starts the window hidden.
inline constexpr const char* kMinimizedArg = "--minimized";

// What start-up hands to the set-up hook.
struct SetupContext {
  // Hide the window from the start: startMinimizedToTray or kMinimizedArg.
  bool start_minimized = false;
  // A duplicate installation found before the window existed, reported by the set-up hook.
  std::optional<DuplicateInstallWarning> pending_warning;
  // The one AppState of the process with the parts every thread shares.
  DesktopCore core;
  // Who this process is; when set, the set-up hook starts the wake listener for it and reports
  // the pending warning into its instance folder. None (tests of the core alone): neither.
  std::optional<LaunchIdentity> launch;
  // Brings the main window to the front from any thread; used by the wake listener.
  std::function<void()> show_window;
  // Start the scan scheduler (the initial scan, then one each interval). Default: true. Only
  // the desktop test host turns it off, so that a report a test hands the page stays shown;
  // scans asked for (the page, the tray menu) still run.
  bool scheduled_scans = true;
};

// The warning for the first of `copies` found at `places` other than this launch's executable:
// active = this launch, duplicate = that copy. None when there is no other copy.
std::optional<DuplicateInstallWarning> find_startup_duplicate(
    const LaunchIdentity& launch, const std::vector<InstallPlace>& places);

// True when the settings ask for it or any argument equals kMinimizedArg exactly (case and
// all; the program path in args[0] counts like any other argument). Pure.
bool start_minimized_requested(const AppSettings& settings, const std::vector<std::string>& args);

// Start-up before the window exists, once this process is the first on its desktop: loads the
// settings through `backend` (never fails), reads the start-minimised flag and builds the one
// AppState around the loaded settings and a copy of `pending_warning`, sharing it with
// `backend`, `shell` and `clock` in the returned context, which also keeps the warning.
SetupContext prepare_desktop(const std::vector<std::string>& args,
                             std::shared_ptr<DesktopBackend> backend,
                             std::shared_ptr<DesktopShell> shell,
                             std::shared_ptr<DesktopClock> clock,
                             std::optional<DuplicateInstallWarning> pending_warning = std::nullopt);

// The set-up hook's work once the tray exists, in this order: stores `status_line` in the state
// (skipped when that lock is poisoned or the line is null); with a launch identity, reports the
// pending warning (file and notification, no event) and starts the wake listener (a listener
// that cannot bind leaves the process without a wake channel, nothing more); then, unless
// `scheduled_scans` is off, starts the scheduler thread, whose first cycle is the initial scan.
// False when the scheduler thread could not be started, which start-up treats as fatal.
bool run_setup_workers(const SetupContext& context, std::shared_ptr<TrayStatusLine> status_line);

}  // namespace quillmere
