// The desktop core's way out to the page and the tray, carried over to the UI thread.
#pragma once

#include <functional>
#include <string>

#include "desktop/core/desktop_shell.h"
#include "desktop/gtk/page_host.h"
#include "desktop/gtk/status_notifier_item.h"

namespace quillmere::desktop_gtk {

// Events go to every page view and the tooltip to the tray icon, both on the UI thread;
// notifications and log lines go out from the calling thread. Before attach, events and
// tooltips are dropped.
class GtkShell final : public DesktopShell {
 public:
  // Sets the targets, on the UI thread, before any other thread may call the shell. `journal`
  // (may be empty) gets "event <name> <payload>" for each event sent, on the UI thread.
  void attach(PageHost* pages, StatusNotifierItem* tray,
              std::function<void(const std::string&)> journal);

  void emit_event(const std::string& event, const std::string& payload) override;
  void set_tray_tooltip(const std::string& text) override;
  void show_notification(const std::string& title, const std::string& body) override;
  void log_line(const std::string& line) override;

 private:
  PageHost* pages_ = nullptr;  // set once by attach, read on the UI thread
  StatusNotifierItem* tray_ = nullptr;
  std::function<void(const std::string&)> journal_;
};

}  // namespace quillmere::desktop_gtk
