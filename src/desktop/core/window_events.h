// What the main window's events do to the desktop core.
#pragma once

#include "desktop/core/desktop_core.h"

namespace quillmere {

// The event that carries the reloaded settings to the page.
inline constexpr const char* kSettingsUpdatedEvent = "settings-updated";

// The main window gained the focus: reloads settings.json into the state (get_settings) and
// sends "settings-updated" with the record's compact JSON, also when nothing changed. A
// poisoned settings copy sends nothing. Runs on the UI thread; reads one small file.
void reload_settings_on_focus(const DesktopCore& core);

}  // namespace quillmere
