// The window "main": the dashboard in a web view, hidden rather than closed, and the window
// operations the tray and the desktop core use.
#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "desktop/gtk/page_host.h"

namespace quillmere::desktop_gtk {

inline constexpr const char* kMainWindowTitle = "Quillmere";
inline constexpr int kMainWindowWidth = 1060;
inline constexpr int kMainWindowHeight = 720;
inline constexpr int kMainWindowMinWidth = 820;
inline constexpr int kMainWindowMinHeight = 560;

// Created hidden and never destroyed. Its web view is made the first time the window is shown.
// Closing it never destroys it (see on_close); gaining the focus calls `on_focus`. UI thread
// only.
class MainWindow {
 public:
  // `on_focus` runs on the UI thread each time the window gains the focus.
  MainWindow(PageHost& pages, std::function<void()> on_focus);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Unminimises, shows and focuses the window, making its web view first if needed.
  void show();
  // Hides a visible window and shows (as show) a hidden or minimised one.
  void toggle();
  void hide();
  // Shown and not minimised.
  bool is_shown() const;

  // Called with true after the window was shown and false after it was hidden.
  std::function<void(bool shown)> on_visibility_changed;
  // Runs when the user closes the window, which then stays as it is; when empty, closing hides
  // the window.
  std::function<void()> on_close;

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data);

  PageHost& pages_;
  std::function<void()> on_focus_;
  GtkWidget* window_;          // owned by GTK's list of toplevels, for the program's life
  GtkWidget* view_ = nullptr;  // made on first show
  bool minimized_ = false;
};

}  // namespace quillmere::desktop_gtk
