// Wraps the page's dispatcher so that the test host's journal records each call and answer.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "desktop/ipc/ipc_dispatcher.h"

namespace quillmere::desktop_gtk {

// A dispatcher that hands every call to `inner` and gives `journal` one line on the UI thread
// for each call ("call <cmd>") and each answer ("answer <cmd>"), whether or not the view that
// asked is still there to get it. The answer goes on to the caller as `inner` gave it.
std::shared_ptr<IpcDispatcher> journal_dispatcher(
    std::shared_ptr<IpcDispatcher> inner, std::function<void(const std::string& line)> journal);

}  // namespace quillmere::desktop_gtk
