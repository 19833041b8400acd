// Lets WebKitWebDriver drive the dashboard in windows of its own; only the test host uses it.
#pragma once

#include <functional>

#include "desktop/gtk/page_host.h"

namespace quillmere::desktop_gtk {

// On `pages`' context (created with automation allowed): every WebDriver session is named
// "Quillmere" with the program's version, and each browsing context it asks for is a new
// shown window titled like "main" whose view, controlled by automation, loads the dashboard
// with the same scheme, navigation lock and IPC bridge. When the driver closes a view its
// window goes; after the last one `on_last_window_closed` runs. UI thread only.
void serve_automation_sessions(PageHost& pages, std::function<void()> on_last_window_closed);

}  // namespace quillmere::desktop_gtk
