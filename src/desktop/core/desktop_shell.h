// What the desktop core asks of the window, the tray and the page; the window implements it.
#pragma once

#include <string>

namespace quillmere {

// The core's only way out to the user interface, so that it runs and is tested without one.
// Every method may be called from any thread (the scan cycle's, the scheduler's); the real
// implementation carries the work over to the UI thread and reports no failure back. After
// begin_quit (desktop_core.h) the core starts no new call, but one already under way may still
// arrive while the process ends.
class DesktopShell {
 public:
  virtual ~DesktopShell() = default;

  // Sends `event` ("scan-updated", "auto-clean-completed", ...) to every window with `payload`,
  // its compact JSON text. A failed emit is ignored.
  virtual void emit_event(const std::string& event, const std::string& payload) = 0;

  // Sets the tray icon's tooltip; does nothing while there is no tray icon.
  virtual void set_tray_tooltip(const std::string& text) = 0;

  // Shows a notification with the raw `title` and `body` and returns at once; the real shell
  // calls show_toast (toast.h), which makes the texts safe.
  virtual void show_notification(const std::string& title, const std::string& body) = 0;

  // One diagnostic line, without its line feed ("[scan] task panicked: ..."); the real shell
  // writes it to standard error.
  virtual void log_line(const std::string& line) = 0;
};

// The tray menu's disabled status line, handed to AppState once by the tray set-up.
class TrayStatusLine {
 public:
  virtual ~TrayStatusLine() = default;

  // Replaces the line's text; a failure is ignored. Called with the tray_status_item lock held,
  // so it must not call back into AppState.
  virtual void set_text(const std::string& text) = 0;
};

}  // namespace quillmere
