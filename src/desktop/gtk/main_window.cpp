/*
 * Keeps one window and, inside it, a web view that comes and goes. show makes the view when there
 * is none; hide starts a timer that leads through on_release_due and release_view to destroy_view,
 * once the page has given its state. Both late steps check visibility again, because the window
 * may have been shown in the meantime.
 */
#include "desktop/gtk/main_window.h"

#include <utility>

#include "desktop/gtk/embedded_files.h"
#include "desktop/gtk/main_thread.h"
#include "desktop/gtk/page_background.h"
#include "desktop/gtk/view_state.h"

namespace quillmere::desktop_gtk {

MainWindow::MainWindow(PageHost& pages, std::function<void()> on_focus,
                       std::chrono::milliseconds release_delay)
    : pages_(pages),
      on_focus_(std::move(on_focus)),
      release_delay_(release_delay),
      window_(gtk_window_new(GTK_WINDOW_TOPLEVEL)) {
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, kMainWindowTitle);
  gtk_window_set_default_size(window, kMainWindowWidth, kMainWindowHeight);
  GdkGeometry limits{};
  limits.min_width = kMainWindowMinWidth;
  limits.min_height = kMainWindowMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (GObjectPtr<GdkPixbuf> icon = load_tray_icon()) gtk_window_set_icon(window, icon.get());
  paint_page_background(window_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
}

void MainWindow::show() {
  cancel_release();
  if (!view_) {
    // Under automation the window's own view may be driven too, as a window of the session.
    view_ = GTK_WIDGET(pages_.create_view(pages_.automation_allowed(), view_state_));
    // The state was for this view alone. Adding the view to the window then takes over its
    // floating reference.
    view_state_.clear();
    gtk_container_add(GTK_CONTAINER(window_), view_);
    gtk_widget_show(view_);
    if (on_view_changed) on_view_changed(true);
  }
  // Read before the calls below change it. A minimised window counts as not shown, so restoring it
  // also reports true.
  const bool was_shown = is_shown();
  gtk_window_deiconify(GTK_WINDOW(window_));
  gtk_widget_show(window_);
  gtk_window_present(GTK_WINDOW(window_));
  if (!was_shown && on_visibility_changed) on_visibility_changed(true);
}

void MainWindow::hide() {
  // A repeated hide neither restarts the timer nor reports again.
  if (!gtk_widget_get_visible(window_)) return;
  gtk_widget_hide(window_);
  if (view_ && release_timer_ == 0) {
    // A zero or negative delay becomes 0, which still releases from the main loop and not from
    // inside hide.
    const auto ms = release_delay_.count() > 0 ? static_cast<guint>(release_delay_.count()) : 0U;
    release_timer_ = g_timeout_add(ms, on_release_due, this);
  }
  if (on_visibility_changed) on_visibility_changed(false);
}

void MainWindow::cancel_release() {
  if (release_timer_ == 0) return;
  g_source_remove(release_timer_);
  release_timer_ = 0;
}

gboolean MainWindow::on_release_due(gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  // The source ends with this call, so its id is forgotten first; otherwise cancel_release would
  // remove a source that no longer exists.
  self->release_timer_ = 0;
  guarded("view release", [&] {
    if (!gtk_widget_get_visible(self->window_)) self->release_view();
  });
  return G_SOURCE_REMOVE;
}

void MainWindow::release_view() {
  // One question at a time. If the window is shown and hidden again before the page answers, a
  // second timer stops here and the first answer decides.
  if (!view_ || asking_state_) return;
  asking_state_ = true;
  ask_view_state(WEBKIT_WEB_VIEW(view_), [this](std::string state) {
    asking_state_ = false;
    // Shown again while the page answered: the view stays, and so does its page.
    if (!view_ || gtk_widget_get_visible(window_)) return;
    view_state_ = std::move(state);
    destroy_view();
  });
}

void MainWindow::destroy_view() {
  // Taken out of the window, the view loses its last reference and goes with its page; calls
  // still running answer nowhere and events reach the next view's page through its start-up.
  gtk_widget_destroy(view_);
  // Cleared before the callback below, so that a show from there makes a new view instead of using
  // the destroyed one.
  view_ = nullptr;
  pages_.release_when_unused();
  if (on_view_changed) on_view_changed(false);
}

void MainWindow::toggle() {
  if (is_shown()) {
    hide();
  } else {
    show();
  }
}

bool MainWindow::is_shown() const {
  // GTK still calls a minimised window visible, hence the separate flag, which on_state keeps.
  return gtk_widget_get_visible(window_) && !minimized_;
}

gboolean MainWindow::on_delete(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer data) {
  guarded("window close", [&] {
    auto* self = static_cast<MainWindow*>(data);
    if (self->on_close) {
      self->on_close();
    } else {
      self->hide();
    }
  });
  // Stops GTK's default handler, which would destroy the window, even when on_close threw.
  return TRUE;  // never destroyed
}

gboolean MainWindow::on_focus_in(GtkWidget* /*widget*/, GdkEvent* /*event*/, gpointer data) {
  guarded("window focus", [&] {
    auto* self = static_cast<MainWindow*>(data);
    if (self->on_focus_) self->on_focus_();
  });
  return FALSE;
}

gboolean MainWindow::on_state(GtkWidget* /*widget*/, GdkEventWindowState* event, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  self->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  return FALSE;
}

}  // namespace quillmere::desktop_gtk
