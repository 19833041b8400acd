#include "desktop/desktop_startup.h"

#include <algorithm>
#include <utility>

#include "desktop/scheduler.h"

namespace quillmere {

bool start_minimized_requested(const AppSettings& settings, const std::vector<std::string>& args) {
  return settings.startMinimizedToTray ||
         std::find(args.begin(), args.end(), kMinimizedArg) != args.end();
}

SetupContext prepare_desktop(const std::vector<std::string>& args,
                             std::shared_ptr<DesktopBackend> backend,
                             std::shared_ptr<DesktopShell> shell,
                             std::shared_ptr<DesktopClock> clock) {
  AppSettings settings = backend->load_settings();
  SetupContext context;
  context.start_minimized = start_minimized_requested(settings, args);
  context.core.state = std::make_shared<AppState>(std::move(settings), context.pending_warning);
  context.core.backend = std::move(backend);
  context.core.shell = std::move(shell);
  context.core.clock = std::move(clock);
  context.core.stop = std::make_shared<StopSignal>();
  return context;
}

bool run_setup_workers(const SetupContext& context, std::shared_ptr<TrayStatusLine> status_line) {
  if (status_line) store_tray_status_line(*context.core.state, std::move(status_line));
  return start_scan_scheduler(context.core);
}

}  // namespace quillmere
