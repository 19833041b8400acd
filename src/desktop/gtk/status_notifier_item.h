// The tray icon as a StatusNotifierItem on the D-Bus session bus: icon, tooltip, a left click,
// and the path of its menu.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <functional>
#include <string>

namespace quillmere::desktop_gtk {

inline constexpr const char* kTrayStartTooltip = "Quillmere — monitorando sessões e caches";

struct StatusNotifierCallbacks {
  // A left click on the icon (the host's Activate call).
  std::function<void()> activate;
  // Called at most once, when it is clear that no tray host shows the icon: no session bus,
  // the item's name could not be owned, no org.kde.StatusNotifierWatcher on the bus when the
  // item was ready, or the watcher refused the item. `why` is one line for people.
  std::function<void(const std::string& why)> no_host;
};

// Owns the bus name "org.kde.StatusNotifierItem-<pid>-1", exports the item at
// "/StatusNotifierItem" on the session bus connection that libdbusmenu also uses, and registers
// it with the watcher whenever one appears (again after a watcher restart). A left click
// (Activate) runs `activate`; the menu opens on a right click through the host, from
// `menu_path`. UI thread only; lives as long as the program.
class StatusNotifierItem {
 public:
  StatusNotifierItem(GdkPixbuf* icon, std::string menu_path, StatusNotifierCallbacks callbacks);
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Replaces the tooltip text (kTrayStartTooltip at first) and tells the host.
  void set_tooltip(const std::string& text);

  // False only when it is clear that no tray host shows the icon (`no_host` ran) and no watcher
  // has accepted it since. True once a watcher accepted the item, and also while its
  // registration is still unanswered: a window hidden then is brought back by `no_host` should
  // the answer be a refusal, so a tray host may always be counted on to show it again.
  bool may_be_shown() const { return registered_ || !no_host_reported_; }

  // Sends what is queued on the bus (the answer to the click being handled, say) before the
  // process ends; returns at once without a bus.
  void flush();

 private:
  static void on_method_call(GDBusConnection* connection, const gchar* sender,
                             const gchar* object_path, const gchar* interface_name,
                             const gchar* method_name, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                   const gchar* object_path, const gchar* interface_name,
                                   const gchar* property_name, GError** error, gpointer data);
  static void on_name_acquired(GDBusConnection* connection, const gchar* name, gpointer data);
  static void on_name_lost(GDBusConnection* connection, const gchar* name, gpointer data);
  static void on_watcher_appeared(GDBusConnection* connection, const gchar* name,
                                  const gchar* owner, gpointer data);
  static void on_watcher_vanished(GDBusConnection* connection, const gchar* name, gpointer data);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer data);

  GVariant* property(const std::string& name) const;
  void report_no_host(const std::string& why);
  void emit_signal(const char* signal, GVariant* parameters);

  std::string bus_name_;
  std::string menu_path_;
  StatusNotifierCallbacks callbacks_;
  std::string tooltip_ = kTrayStartTooltip;
  GVariant* pixmaps_ = nullptr;            // a(iiay), owned
  GDBusConnection* connection_ = nullptr;  // owned; null without a session bus
  bool registered_ = false;                // a watcher accepted the item at least once
  bool no_host_reported_ = false;
};

}  // namespace quillmere::desktop_gtk
