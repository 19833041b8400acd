// The tray menu, exported over D-Bus with libdbusmenu: the status line, "Abrir Painel",
// "Varrer Agora" and "Sair".
#pragma once

#include <libdbusmenu-glib/menuitem.h>

#include <functional>
#include <memory>

#include "desktop/core/desktop_shell.h"

namespace quillmere::desktop_gtk {

// The menu's object path on the session bus, named in the tray icon's Menu property.
inline constexpr const char* kTrayMenuPath = "/MenuBar";

// The menu's texts: Portuguese whatever the language setting.
inline constexpr const char* kTrayStatusStartText = "Varredura inicial em andamento...";
inline constexpr const char* kTrayOpenText = "Abrir Painel";
inline constexpr const char* kTrayScanText = "Varrer Agora";
inline constexpr const char* kTrayQuitText = "Sair";

// What the clickable items do; each runs on the UI thread.
struct TrayMenuActions {
  std::function<void()> open;
  std::function<void()> scan;
  std::function<void()> quit;
};

// Shows, in this order: the status line (disabled), a separator, "Abrir Painel", "Varrer
// Agora", a separator, "Sair". The status line starts as kTrayStatusStartText. Exported on the
// session bus at kTrayMenuPath as soon as the bus is reached (never, without one). UI thread
// only; lives as long as the program.
class TrayMenu {
 public:
  explicit TrayMenu(TrayMenuActions actions);
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

  // The status line as the desktop core changes it: set_text may be called from any thread and
  // takes effect on the UI thread.
  std::shared_ptr<TrayStatusLine> status_line() const { return status_line_; }

 private:
  static void on_item_activated(DbusmenuMenuitem* item, guint timestamp, gpointer data);

  TrayMenuActions actions_;
  std::shared_ptr<TrayStatusLine> status_line_;
};

}  // namespace quillmere::desktop_gtk
