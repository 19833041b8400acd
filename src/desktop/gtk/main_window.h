// The window "main": the dashboard in a web view, hidden rather than closed, and the window
// operations the tray and the desktop core use.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>

#include "desktop/gtk/page_host.h"

namespace quillmere::desktop_gtk {

inline constexpr const char* kMainWindowTitle = "Quillmere";
inline constexpr int kMainWindowWidth = 1060;
inline constexpr int kMainWindowHeight = 720;
inline constexpr int kMainWindowMinWidth = 820;
inline constexpr int kMainWindowMinHeight = 560;

// Created hidden and never destroyed. Its web view is made when the window is shown without
// one: the first time, and again after the window stayed hidden for the release delay, when the
// view is destroyed and the page host lets its WebKit processes go (a tray-resident program
// gives that memory back). Before the view goes, its page's view state is asked for and kept;
// the next view's page starts from it, and asks the back end for the current data.
// Closing the window never destroys it (see on_close); gaining the focus calls `on_focus`. UI
// thread only.
class MainWindow {
 public:
  // `on_focus` runs on the UI thread each time the window gains the focus. `release_delay`: how
  // long after it is hidden the view goes; showing the window sooner keeps it.
  MainWindow(PageHost& pages, std::function<void()> on_focus,
             std::chrono::milliseconds release_delay);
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
  // Called with true after a web view was made and false after it was let go.
  std::function<void(bool made)> on_view_changed;

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_focus_in(GtkWidget* widget, GdkEvent* event, gpointer data);
  static gboolean on_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data);
  static gboolean on_release_due(gpointer data);

  void cancel_release();
  // Asks the page for its view state, then lets the view go unless the window was shown again.
  void release_view();
  void destroy_view();

  PageHost& pages_;
  std::function<void()> on_focus_;
  std::chrono::milliseconds release_delay_;
  GtkWidget* window_;          // owned by GTK's list of toplevels, for the program's life
  GtkWidget* view_ = nullptr;  // made on show, destroyed by release_view
  guint release_timer_ = 0;    // the pending release's source, 0 when none
  bool asking_state_ = false;  // the release waits for the page's view state
  std::string view_state_;     // the last view's page state, for the next view; empty when none
  bool minimized_ = false;
};

}  // namespace quillmere::desktop_gtk
