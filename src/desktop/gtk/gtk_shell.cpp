/*
 * Passes the core's events and tooltips to the page host and the tray through run_on_main, and
 * handles notifications and log lines directly.
 */
#include "desktop/gtk/gtk_shell.h"

#include <cstdio>
#include <utility>

#include "desktop/core/toast.h"
#include "desktop/gtk/main_thread.h"

namespace quillmere::desktop_gtk {

void GtkShell::attach(PageHost* pages, StatusNotifierItem* tray,
                      std::function<void(const std::string&)> journal) {
  pages_ = pages;
  tray_ = tray;
  journal_ = std::move(journal);
}

void GtkShell::emit_event(const std::string& event, const std::string& payload) {
  // Copies both strings, since the caller's references may be gone when the lambda runs; `this` is
  // captured raw, so the shell must outlive pending calls.
  run_on_main([this, event, payload] {
    if (journal_) journal_("event " + event + " " + payload);
    if (pages_) pages_->emit(event, payload);
  });
}

void GtkShell::set_tray_tooltip(const std::string& text) {
  run_on_main([this, text] {
    if (tray_) tray_->set_tooltip(text);
  });
}

void GtkShell::show_notification(const std::string& title, const std::string& body) {
  show_toast(title, body);
}

void GtkShell::log_line(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace quillmere::desktop_gtk
