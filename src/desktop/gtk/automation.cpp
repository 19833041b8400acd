/*
 * Gives each web view that a WebDriver session asks for a top-level window and counts the windows
 * still open. The context's signal leads to a handler that connects view creation for each
 * session; closing a view destroys its window, which lowers the count. One AutomationWindows
 * record, passed along as signal data, is shared by all sessions.
 */
#include "desktop/gtk/automation.h"

#include <gtk/gtk.h>

#include <utility>

#include "desktop/gtk/main_thread.h"
#include "desktop/gtk/main_window.h"
#include "desktop/gtk/page_background.h"

namespace quillmere::desktop_gtk {
namespace {

struct AutomationWindows {
  PageHost* pages;
  std::function<void()> on_last_window_closed;
  int open = 0;
};

// Leaves the counting to on_window_destroyed, which the window's "destroy" signal runs, so a
// window destroyed in another way is counted too.
void on_view_close(WebKitWebView* /*view*/, gpointer window) {
  gtk_widget_destroy(GTK_WIDGET(window));
}

void on_window_destroyed(GtkWidget* /*window*/, gpointer data) {
  auto* windows = static_cast<AutomationWindows*>(data);
  guarded("automation window", [&] {
    // With two windows open, the first to go leaves 1 and nothing runs; the second leaves 0 and
    // runs the callback, if one was given.
    if (--windows->open == 0 && windows->on_last_window_closed) windows->on_last_window_closed();
  });
}

WebKitWebView* on_create_web_view(WebKitAutomationSession* /*session*/, gpointer data) {
  auto* windows = static_cast<AutomationWindows*>(data);
  WebKitWebView* view = nullptr;
  guarded("automation view", [&] {
    view = windows->pages->create_view(true);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), kMainWindowTitle);
    gtk_window_set_default_size(GTK_WINDOW(window), kMainWindowWidth, kMainWindowHeight);
    paint_page_background(window);
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), window);
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), windows);
    // Raised once the "destroy" handler is connected, so a window counted here is subtracted when
    // it goes.
    ++windows->open;
    gtk_widget_show_all(window);
  });
  return view;
}

void on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session,
                           gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Quillmere");
  webkit_application_info_set_version(info, QUILLMERE_VERSION_MAJOR, QUILLMERE_VERSION_MINOR,
                                      QUILLMERE_VERSION_PATCH);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

}  // namespace

void serve_automation_sessions(PageHost& pages, std::function<void()> on_last_window_closed) {
  // Lives as long as the program, like the context it serves.
  auto* windows = new AutomationWindows{&pages, std::move(on_last_window_closed)};
  g_signal_connect(pages.context(), "automation-started", G_CALLBACK(on_automation_started),
                   windows);
}

}  // namespace quillmere::desktop_gtk
