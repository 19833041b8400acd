/*
 * Builds the tray menu as a tree of libdbusmenu items and serves it on the bus. The constructor
 * does all the building: it fills a root item, tags each clickable item with an action number,
 * connects those items to one shared handler and gives the root to a server. A click comes back
 * through on_item_activated, which reads the number from the item and runs the matching function
 * of actions_. The status line takes another path, from any thread through run_on_main to the
 * item's label.
 */
#include "desktop/gtk/tray_menu.h"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/server.h>

#include <utility>

#include "desktop/gtk/main_thread.h"

namespace quillmere::desktop_gtk {
namespace {

// Which action an item runs, kept on the item.
constexpr const char* kActionKey = "quillmere-action";
// Starts at 1 because an item without the key yields a null pointer, which reads as 0 and so
// matches no action.
enum class MenuAction { kOpen = 1, kScan, kQuit };

// Holds the item without a reference of its own and relies on the menu tree to keep it alive.
class MenuStatusLine final : public TrayStatusLine {
 public:
  explicit MenuStatusLine(DbusmenuMenuitem* item) : item_(item) {}

  void set_text(const std::string& text) override {
    // The pointer and the text are copied into the task, so it touches neither this object nor the
    // caller's string when it runs later.
    DbusmenuMenuitem* item = item_;
    run_on_main([item, text] {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, text.c_str());
    });
  }

 private:
  DbusmenuMenuitem* item_;  // part of the menu, which lives as long as the program
};

// The returned pointer is borrowed: it stays valid while `root` holds the item, and the caller
// must not release it.
DbusmenuMenuitem* add_item(DbusmenuMenuitem* root, const char* label) {
  DbusmenuMenuitem* item = dbusmenu_menuitem_new();
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, label);
  dbusmenu_menuitem_child_append(root, item);
  g_object_unref(item);  // the root holds it
  return item;
}

void add_separator(DbusmenuMenuitem* root) {
  DbusmenuMenuitem* item = dbusmenu_menuitem_new();
  dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                 DBUSMENU_CLIENT_TYPES_SEPARATOR);
  dbusmenu_menuitem_child_append(root, item);
  g_object_unref(item);
}

}  // namespace

TrayMenu::TrayMenu(TrayMenuActions actions) : actions_(std::move(actions)) {
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();

  DbusmenuMenuitem* status = add_item(root, kTrayStatusStartText);
  // Disabled, and also given no handler and no action number, since it only shows text.
  dbusmenu_menuitem_property_set_bool(status, DBUSMENU_MENUITEM_PROP_ENABLED, FALSE);
  status_line_ = std::make_shared<MenuStatusLine>(status);
  add_separator(root);

  const std::pair<const char*, MenuAction> clickable[] = {
      {kTrayOpenText, MenuAction::kOpen},
      {kTrayScanText, MenuAction::kScan},
  };
  for (const auto& [label, action] : clickable) {
    DbusmenuMenuitem* item = add_item(root, label);
    // The number is stored in the pointer value itself, so nothing is allocated or freed. All
    // items can then share one handler that gets `this` as its data.
    g_object_set_data(G_OBJECT(item), kActionKey, GINT_TO_POINTER(static_cast<int>(action)));
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated),
                     this);
  }
  add_separator(root);
  DbusmenuMenuitem* quit = add_item(root, kTrayQuitText);
  g_object_set_data(G_OBJECT(quit), kActionKey,
                    GINT_TO_POINTER(static_cast<int>(MenuAction::kQuit)));
  g_signal_connect(quit, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_item_activated),
                   this);

  // The server and the root stay referenced for the program's life.
  DbusmenuServer* server = dbusmenu_server_new(kTrayMenuPath);
  dbusmenu_server_set_root(server, root);
  // Drops only the reference made at the top of the constructor; the server keeps the root alive.
  g_object_unref(root);
}

// Turns the stored number back into an action: a click on the quit item reads 3, which is kQuit,
// and runs actions_.quit. An unknown number leaves `run` null, and an action that was left empty
// is skipped, so neither calls anything.
void TrayMenu::on_item_activated(DbusmenuMenuitem* item, guint /*timestamp*/, gpointer data) {
  guarded("tray menu", [&] {
    auto* self = static_cast<TrayMenu*>(data);
    const auto action =
        static_cast<MenuAction>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kActionKey)));
    const std::function<void()>* run = nullptr;
    switch (action) {
      case MenuAction::kOpen:
        run = &self->actions_.open;
        break;
      case MenuAction::kScan:
        run = &self->actions_.scan;
        break;
      case MenuAction::kQuit:
        run = &self->actions_.quit;
        break;
    }
    if (run && *run) (*run)();
  });
}

}  // namespace quillmere::desktop_gtk
