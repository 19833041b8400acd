/*
 * Puts the tray icon on the session bus and connects the bus callbacks to the owner's callbacks.
 * Control runs as a chain: the constructor exports the object and asks for a bus name, owning the
 * name starts a watch for the tray watcher, and a watcher that appears is sent a registration
 * whose answer ends in on_registered. Failures along the chain meet in report_no_host, which
 * shares the flags registered_ and no_host_reported_ so that the owner hears of them at most once.
 * Afterwards the host reads properties through on_get_property and sends clicks through
 * on_method_call. The static callbacks receive the object as a raw pointer, so it must outlive the
 * bus registrations.
 */
#include "desktop/gtk/status_notifier_item.h"

#include <string_view>
#include <utility>
#include <vector>

#include "desktop/gtk/gobject_ptr.h"
#include "desktop/gtk/main_thread.h"
#include "platform/process_list.h"

namespace quillmere::desktop_gtk {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
// Must equal the interface name inside kIntrospection, because item_interface_info looks the
// interface up by this text. Signals are emitted on it too.
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Change this together with property(): each name listed here has a branch there that returns a
// value of the type given here. Four methods are declared so that hosts can call them, but
// on_method_call acts on Activate alone.
constexpr const char* kIntrospection = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// The icon as one a(iiay) entry: width, height, ARGB32 pixels with bytes A, R, G, B.
GVariant* icon_pixmaps(GdkPixbuf* icon) {
  // An icon that is null, not RGB or not 8 bits per sample skips the block below and leaves an
  // array with no entries, which is still a valid value of the type.
  GVariantBuilder pixmaps;
  g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
  if (icon && gdk_pixbuf_get_colorspace(icon) == GDK_COLORSPACE_RGB &&
      gdk_pixbuf_get_bits_per_sample(icon) == 8) {
    const int width = gdk_pixbuf_get_width(icon);
    const int height = gdk_pixbuf_get_height(icon);
    // Rows may be padded, so a row starts at y * stride and not at y * width * channels. For
    // example, 22 RGB pixels take 66 bytes, while the row may occupy 68.
    const int stride = gdk_pixbuf_get_rowstride(icon);
    const int channels = gdk_pixbuf_get_n_channels(icon);
    const bool alpha = gdk_pixbuf_get_has_alpha(icon);
    const guchar* pixels = gdk_pixbuf_read_pixels(icon);
    std::vector<guchar> argb;
    // Four output bytes per pixel whatever the input has: a 24 by 24 icon gives 24 * 24 * 4 = 2304
    // bytes. The casts come first so that the product is not computed in int.
    argb.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (int y = 0; y < height; ++y) {
      const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
      for (int x = 0; x < width; ++x) {
        const guchar* p = row + static_cast<std::ptrdiff_t>(x) * channels;
        // The source order is R, G, B and then an optional A, so alpha moves to the front. A pixel
        // (10, 20, 30) without alpha becomes 255, 10, 20, 30; p[3] may be read only when there is
        // an alpha channel.
        argb.push_back(alpha ? p[3] : 255);
        argb.push_back(p[0]);
        argb.push_back(p[1]);
        argb.push_back(p[2]);
      }
    }
    // Copies the pixels, so the vector may go out of scope afterwards. The result is floating, and
    // the "@ay" in the next call takes it over.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1);
    g_variant_builder_add(&pixmaps, "(ii@ay)", width, height, bytes);
  }
  // Sinking the floating reference makes the caller a real owner. The value is kept in pixmaps_
  // and handed out many times, so the first reader must not consume it.
  return g_variant_ref_sink(g_variant_builder_end(&pixmaps));
}

// Returns a floating value, which the consumer takes over: GDBus when it is a property's answer,
// g_variant_new when it is part of the tooltip. The element type must be given because there is no
// element to infer it from.
GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

// Parses the XML once, on the first call. The returned interface belongs to the node, so the node
// is kept in a static and never released. Gives null if the XML does not parse.
GDBusInterfaceInfo* item_interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node ? g_dbus_node_info_lookup_interface(node, kItemInterface) : nullptr;
}

}  // namespace

// Runs as far as it can and returns early on failure, so no_host may be called before the
// constructor has returned. For process 4321 the bus name is "org.kde.StatusNotifierItem-4321-1".
// The icon is converted here once, and the pixbuf is not kept.
StatusNotifierItem::StatusNotifierItem(GdkPixbuf* icon, std::string menu_path,
                                       StatusNotifierCallbacks callbacks)
    : bus_name_("org.kde.StatusNotifierItem-" + std::to_string(platform::current_process_id()) +
                "-1"),
      menu_path_(std::move(menu_path)),
      callbacks_(std::move(callbacks)),
      pixmaps_(icon_pixmaps(icon)) {
  GError* raw_error = nullptr;
  // Blocks until the session bus answers. On failure connection_ stays null, which emit_signal and
  // flush check before they use it.
  connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error);
  GErrorPtr error(raw_error);
  if (!connection_) {
    report_no_host(std::string("no D-Bus session bus (") + (error ? error->message : "?") + ")");
    return;
  }
  // The third entry, the property setter, is null because each property in kIntrospection is
  // read-only.
  static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
  // GLib wants the error location to hold null before each call that may fill it.
  raw_error = nullptr;
  const guint id = g_dbus_connection_register_object(connection_, kItemPath, item_interface_info(),
                                                     &vtable, this, nullptr, &raw_error);
  error.reset(raw_error);
  if (id == 0) {
    report_no_host(std::string("the tray icon could not be exported (") +
                   (error ? error->message : "?") + ")");
    return;
  }
  // Comes after the object is exported, so that whoever sees the name can already read the
  // properties. The outcome arrives later, through on_name_acquired or on_name_lost.
  g_bus_own_name_on_connection(connection_, bus_name_.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                               on_name_acquired, on_name_lost, this, nullptr);
}

// The text is stored before the signal goes out, because NewToolTip carries no text and the host
// reads the ToolTip property in response. An unchanged text sends nothing.
void StatusNotifierItem::set_tooltip(const std::string& text) {
  if (text == tooltip_) return;
  tooltip_ = text;
  emit_signal("NewToolTip", nullptr);
}

void StatusNotifierItem::flush() {
  // Blocks until the queue is written. An error is ignored.
  if (connection_) g_dbus_connection_flush_sync(connection_, nullptr, nullptr);
}

// Takes over a floating `parameters` on both paths: GDBus consumes it when there is a connection,
// and otherwise it is sunk and released here so that it does not leak. Null means a signal without
// arguments.
void StatusNotifierItem::emit_signal(const char* signal, GVariant* parameters) {
  if (!connection_) {
    if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
    return;
  }
  g_dbus_connection_emit_signal(connection_, nullptr, kItemPath, kItemInterface, signal, parameters,
                                nullptr);
}

void StatusNotifierItem::report_no_host(const std::string& why) {
  if (no_host_reported_ || registered_) return;
  // Set before the callback runs, so that a report made from inside the callback returns at once.
  // A watcher that vanishes after a successful registration is silent too, because registered_ is
  // already true.
  no_host_reported_ = true;
  if (callbacks_.no_host) callbacks_.no_host(why);
}

// A new value (floating or one full reference, which GDBus consumes either way); null for a
// name the interface does not have.
GVariant* StatusNotifierItem::property(const std::string& name) const {
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string("quillmere");
  if (name == "Title") return g_variant_new_string("Quillmere");
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  // The extra reference is the one GDBus consumes; pixmaps_ keeps its own for the next read.
  if (name == "IconPixmap") return g_variant_ref(pixmaps_);
  if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
  if (name == "IconThemePath" || name == "IconName" || name == "OverlayIconName" ||
      name == "AttentionIconName" || name == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (name == "ToolTip") {
    // The tooltip text goes in the third field, the title. The "@" marks a ready-made value, whose
    // floating reference the new tuple takes over.
    return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), tooltip_.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (name == "Menu") return g_variant_new_object_path(menu_path_.c_str());
  return nullptr;
}

void StatusNotifierItem::on_method_call(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                                        const gchar* /*object_path*/,
                                        const gchar* /*interface_name*/, const gchar* method_name,
                                        GVariant* /*parameters*/, GDBusMethodInvocation* invocation,
                                        gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // Each declared method is answered with an empty reply, and before the callback runs, so the
  // host does not wait for the callback's work. The invocation must not be used after this call,
  // which consumes it.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  guarded("tray icon", [&] {
    if (std::string_view(method_name) == "Activate" && self->callbacks_.activate) {
      self->callbacks_.activate();
    }
  });
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection* /*connection*/,
                                              const gchar* /*sender*/, const gchar* /*object_path*/,
                                              const gchar* /*interface_name*/,
                                              const gchar* property_name, GError** error,
                                              gpointer data) {
  // Stays null unless property() delivers a value. GDBus requires the error to be set whenever
  // null is returned, hence the check below.
  GVariant* value = nullptr;
  guarded("tray property",
          [&] { value = static_cast<StatusNotifierItem*>(data)->property(property_name); });
  if (!value) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s",
                property_name);
  }
  return value;
}

// The watch starts only now because registration hands bus_name_ to the watcher, and the name must
// be ours by then. GDBus reports the watcher's current state soon after the watch starts, so a
// watcher that is absent from the beginning also reaches on_watcher_vanished.
void StatusNotifierItem::on_name_acquired(GDBusConnection* connection, const gchar* /*name*/,
                                          gpointer data) {
  g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                 on_watcher_appeared, on_watcher_vanished, data, nullptr);
}

void StatusNotifierItem::on_name_lost(GDBusConnection* /*connection*/, const gchar* name,
                                      gpointer data) {
  guarded("tray name", [&] {
    static_cast<StatusNotifierItem*>(data)->report_no_host(std::string("the bus name ") + name +
                                                           " could not be owned");
  });
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection* connection, const gchar* /*name*/,
                                             const gchar* /*owner*/, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  // Asynchronous, with the default time-out (-1), so the UI thread does not wait for the watcher.
  // Any outcome, a time-out included, ends in on_registered.
  g_dbus_connection_call(connection, kWatcherName, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem",
                         g_variant_new("(s)", self->bus_name_.c_str()), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_registered, data);
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection* /*connection*/, const gchar* /*name*/,
                                             gpointer data) {
  guarded("tray watcher", [&] {
    static_cast<StatusNotifierItem*>(data)->report_no_host(
        "no tray host found (no StatusNotifierWatcher on the session bus)");
  });
}

void StatusNotifierItem::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  GError* raw_error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw_error);
  GErrorPtr error(raw_error);
  if (reply) {
    g_variant_unref(reply);
    // Never set back to false, so later failures no longer reach no_host. It also makes
    // may_be_shown() true again if no_host had run earlier.
    self->registered_ = true;
    return;
  }
  guarded("tray registration", [&] {
    self->report_no_host(std::string("the tray host refused the icon (") +
                         (error ? error->message : "?") + ")");
  });
}

}  // namespace quillmere::desktop_gtk
