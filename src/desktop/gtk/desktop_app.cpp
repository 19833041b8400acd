#include "desktop/gtk/desktop_app.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>

#include "desktop/core/scan_cycle.h"
#include "desktop/core/toast.h"
#include "desktop/core/window_events.h"
#include "desktop/desktop_startup.h"
#include "desktop/gtk/automation.h"
#include "desktop/gtk/embedded_files.h"
#include "desktop/gtk/gtk_shell.h"
#include "desktop/gtk/journal_dispatcher.h"
#include "desktop/gtk/main_thread.h"
#include "desktop/gtk/main_window.h"
#include "desktop/gtk/page_host.h"
#include "desktop/gtk/software_rendering.h"
#include "desktop/gtk/status_notifier_item.h"
#include "desktop/gtk/tray_menu.h"
#include "desktop/instance/duplicate_install.h"
#include "desktop/instance/single_instance.h"
#include "desktop/ipc/command_dispatcher.h"
#include "desktop/system_hooks.h"
#include "platform/known_folders.h"
#include "platform/process_list.h"
#include "platform/process_setup.h"
#include "platform/session_env.h"

namespace quillmere::desktop_gtk {
namespace {

// Everything the handlers reach. Made once and never destroyed: the process ends through
// std::quick_exit while detached threads may still hold the core.
struct DesktopApp {
  DesktopCore core;
  PageHost* pages = nullptr;
  MainWindow* window = nullptr;
  TrayMenu* menu = nullptr;
  StatusNotifierItem* tray = nullptr;
};

// WebKit warns once that it renders without GL, which is what GDK_GL=disable asks for; every
// other message goes to GLib's default handler.
void filter_log(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data) {
  static constexpr std::string_view kExpected = "Disabled hardware acceleration because GTK failed";
  if (message && std::string_view(message).substr(0, kExpected.size()) == kExpected) return;
  g_log_default_handler(domain, level, message, data);
}

// Ends the process with code 0 without waiting for a scan. Runs from an idle source, so the
// D-Bus answer to the click being handled is queued before the flush.
void quit_soon(DesktopApp* app) {
  begin_quit(app->core);
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<DesktopApp*>(data);
        if (self->tray) self->tray->flush();
        std::fflush(nullptr);
        std::quick_exit(0);
      },
      app);
}

// A later launch on a desktop that already has its process: tells that process and ends. The
// duplicate-installation line is the one line written without an area tag.
int hand_off(const LaunchIdentity& launch) {
  HandOff result = hand_off_to_first_instance(launch);
  if (result.duplicate) {
    std::fprintf(stderr, "%s\n", result.duplicate->message.c_str());
    std::fflush(stderr);
    if (!result.delivered) show_toast(kDuplicateInstallTitle, result.duplicate->message);
  }
  return 0;
}

}  // namespace

int run_desktop_app(const std::vector<std::string>& args, const DesktopAppOptions& options) {
  // A closed standard error (a terminal that went away) must not end the tray application.
  platform::ignore_broken_pipe();
  g_set_prgname("quillmere");
  if (!options.use_gl) {
    // Before the display opens: GDK reads it there. Left as the user set it, if they did.
    g_setenv("GDK_GL", "disable", FALSE);
    // The views render in software in WebKit's own process; this one needs no GL driver.
    keep_mesa_out_of_this_process();
    g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, filter_log, nullptr);
  }
  const platform::KnownFolders folders = platform::known_folders();
  std::optional<LaunchIdentity> launch;
  std::optional<DuplicateInstallWarning> pending_warning;
  // Automation sessions are test windows of their own and never take over the desktop.
  if (!options.allow_automation) {
    launch = identify_launch(folders, platform::session_env());
    InstanceClaim claim = claim_single_instance(*launch);
    if (!claim.first) return hand_off(*launch);
    // Held until the process ends; the kernel drops it then, and no child inherits it.
    static platform::FileLock instance_lock;
    instance_lock = std::move(claim.lock);
    record_active_instance(*launch, platform::current_process_id());
    pending_warning = find_startup_duplicate(*launch, install_places(folders));
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "quillmere: cannot open the display for the desktop window\n");
    return 1;
  }
  g_set_application_name("Quillmere");
  register_embedded_files();

  auto shell = std::make_shared<GtkShell>();
  SetupContext setup =
      prepare_desktop(args, std::make_shared<SystemBackend>(folders, options.capture_processes),
                      shell, std::make_shared<SystemClock>(), std::move(pending_warning));
  setup.launch = std::move(launch);
  setup.scheduled_scans = options.scheduled_scans;

  auto* app = new DesktopApp{setup.core};
  std::shared_ptr<IpcDispatcher> dispatcher =
      std::make_shared<CommandDispatcher>(setup.core, system_command_hooks(setup.core));
  if (options.journal) dispatcher = journal_dispatcher(std::move(dispatcher), options.journal);
  app->pages = new PageHost(std::move(dispatcher), options.allow_automation, options.use_gl);
  app->window = new MainWindow(
      *app->pages, [app] { reload_settings_on_focus(app->core); }, options.view_release_delay);
  if (options.journal) {
    app->window->on_visibility_changed = [journal = options.journal](bool shown) {
      journal(shown ? "window shown" : "window hidden");
    };
    app->window->on_view_changed = [journal = options.journal](bool made) {
      journal(made ? "view made" : "view released");
    };
  }
  app->menu = new TrayMenu({
      [app] { app->window->show(); },
      [app] { start_scan_cycle(app->core); },
      [app] { quit_soon(app); },
  });
  GObjectPtr<GdkPixbuf> icon = load_tray_icon();
  const bool keep_hidden = options.allow_automation;
  app->tray = new StatusNotifierItem(
      icon.get(), kTrayMenuPath,
      {[app] { app->window->toggle(); },
       [app, keep_hidden](const std::string& why) {
         std::fprintf(stderr, "quillmere: %s; running without a tray icon\n", why.c_str());
         if (!keep_hidden) app->window->show();
       }});
  // Closing hides the window while a tray host shows (or may yet show) the icon that brings it
  // back; with none, a hidden window could never be reached again, so closing it ends the
  // program.
  app->window->on_close = [app] {
    if (app->tray->may_be_shown()) {
      app->window->hide();
    } else {
      quit_soon(app);
    }
  };
  shell->attach(app->pages, app->tray, options.journal);
  setup.show_window = [app] { run_on_main([app] { app->window->show(); }); };

  if (!run_setup_workers(setup, app->menu->status_line())) {
    std::fprintf(stderr, "error while running Quillmere: the scheduler thread could not start\n");
    return 101;
  }
  if (options.allow_automation) {
    serve_automation_sessions(*app->pages, [app] { quit_soon(app); });
  } else if (!setup.start_minimized) {
    app->window->show();
  }
  gtk_main();
  return 0;
}

}  // namespace quillmere::desktop_gtk
