// The tray application's start-up without the window toolkit: the core it builds and the
// background work of its set-up hook.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/app_state.h"
#include "desktop/desktop_backend.h"
#include "desktop/desktop_clock.h"
#include "desktop/desktop_core.h"
#include "desktop/desktop_shell.h"

namespace quillmere {

// The command-line word that starts the window hidden.
inline constexpr const char* kMinimizedArg = "--minimized";

// What start-up hands to the set-up hook.
struct SetupContext {
  // Hide the window from the start: startMinimizedToTray or kMinimizedArg.
  bool start_minimized = false;
  // A duplicate installation found before the window existed; none until that search exists.
  std::optional<DuplicateInstallWarning> pending_warning;
  // The one AppState of the process with the parts every thread shares.
  DesktopCore core;
};

// True when the settings ask for it or any argument equals kMinimizedArg exactly (case and
// all; the program path in args[0] counts like any other argument). Pure.
bool start_minimized_requested(const AppSettings& settings, const std::vector<std::string>& args);

// Start-up before the window exists: loads the settings through `backend` (never fails), reads
// the start-minimised flag and builds the one AppState around the loaded settings, sharing it
// with `backend`, `shell` and `clock` in the returned context. Single-instance ownership and the
// search for other installations belong before the settings load and are not done here.
SetupContext prepare_desktop(const std::vector<std::string>& args,
                             std::shared_ptr<DesktopBackend> backend,
                             std::shared_ptr<DesktopShell> shell,
                             std::shared_ptr<DesktopClock> clock);

// The set-up hook's work once the tray exists: stores `status_line` in the state (skipped when
// that lock is poisoned or the line is null) and starts the scheduler thread, whose first cycle
// is the initial scan. False when the thread could not be started, which start-up treats as
// fatal.
bool run_setup_workers(const SetupContext& context, std::shared_ptr<TrayStatusLine> status_line);

}  // namespace quillmere
