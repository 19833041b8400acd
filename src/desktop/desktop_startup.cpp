/*
 * Builds the shared desktop core before any window exists and later starts the background work
 * that runs on it. The context from prepare_desktop has no launch identity and no show_window
 * until the caller sets them, and run_setup_workers then acts on what it finds there. Copies of
 * the core share one state and one stop signal through shared pointers.
 */
#include "desktop/desktop_startup.h"

#include <algorithm>
#include <utility>

#include "desktop/core/scheduler.h"
#include "desktop/instance/duplicate_install.h"
#include "desktop/instance/wake_listener.h"

namespace quillmere {

bool start_minimized_requested(const AppSettings& settings, const std::vector<std::string>& args) {
  return settings.startMinimizedToTray ||
         std::find(args.begin(), args.end(), kMinimizedArg) != args.end();
}

SetupContext prepare_desktop(const std::vector<std::string>& args,
                             std::shared_ptr<DesktopBackend> backend,
                             std::shared_ptr<DesktopShell> shell,
                             std::shared_ptr<DesktopClock> clock,
                             std::optional<DuplicateInstallWarning> pending_warning) {
  AppSettings settings = backend->load_settings();
  SetupContext context;
  context.pending_warning = std::move(pending_warning);
  // Must run before `settings` is moved into the state, just as load_settings must run before
  // `backend` is moved into the core.
  context.start_minimized = start_minimized_requested(settings, args);
  context.core.state = std::make_shared<AppState>(std::move(settings), context.pending_warning);
  context.core.backend = std::move(backend);
  context.core.shell = std::move(shell);
  context.core.clock = std::move(clock);
  context.core.stop = std::make_shared<StopSignal>();
  return context;
}

std::optional<DuplicateInstallWarning> find_startup_duplicate(
    const LaunchIdentity& launch, const std::vector<InstallPlace>& places) {
  std::vector<InstalledCopy> copies = find_installed_copies(launch.exe_path, places);
  if (copies.empty()) return std::nullopt;
  // front() is valid only after the empty check; with three copies found, only the first is named.
  return duplicate_install_message(launch.exe_path, launch.origin, copies.front().path,
                                   copies.front().origin);
}

bool run_setup_workers(const SetupContext& context, std::shared_ptr<TrayStatusLine> status_line) {
  // Stored before the scheduler starts, so the line is in place when the first scan cycle runs.
  if (status_line) store_tray_status_line(*context.core.state, std::move(status_line));
  if (context.launch) {
    const LaunchIdentity& launch = *context.launch;
    if (context.pending_warning && context.core.shell) {
      report_duplicate_install(*context.core.state, *context.pending_warning, launch.instance_dir,
                               *context.core.shell);
    }
    start_wake_listener({launch.desktop_key, launch.instance_dir, launch.exe_path, launch.origin,
                         context.core, context.show_window});
  }
  // With scheduled_scans off the left side is true, so no thread starts and the result still means
  // success.
  return !context.scheduled_scans || start_scan_scheduler(context.core);
}

}  // namespace quillmere
