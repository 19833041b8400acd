// Carries the page's command calls from a web view's "ipc" message handler to the dispatcher,
// and each answer back once.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>

#include "desktop/ipc/ipc_dispatcher.h"

namespace quillmere::desktop_gtk {

// The name of the script message handler: window.webkit.messageHandlers.ipc.
inline constexpr const char* kIpcHandlerName = "ipc";

// Registers the "ipc" handler with reply on `manager` (the user content manager of `view` alone)
// and runs every message through `dispatcher`: the page's promise resolves with the answer's
// compact JSON text (the page's bridge parses it) or is rejected with its error string. A message
// that arrives while `view` shows anything but a page address is rejected without running, and so
// is one that is not {cmd, args}. An answer given from another thread is carried to the UI thread;
// a call whose answer the dispatcher drops without giving one is rejected. An answer that
// arrives after `view` was destroyed is dropped: it never reaches a view that was let go. Call
// on the UI thread; the bridge lives as long as `manager`.
void attach_ipc_bridge(WebKitUserContentManager* manager, WebKitWebView* view,
                       std::shared_ptr<IpcDispatcher> dispatcher);

}  // namespace quillmere::desktop_gtk
