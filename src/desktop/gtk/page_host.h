// The web side of the window: one WebKit context serving the dashboard, the views showing it,
// and the events sent to them.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop/ipc/ipc_dispatcher.h"

namespace quillmere::desktop_gtk {

// Creates the WebKit context (and so its helper processes) only when a view is made, so a
// tray-resident program stays light until its window is shown, and lets it go again on request
// once no view is left. Every view gets the page scheme, the navigation lock and its own IPC
// bridge to the dispatcher. UI thread only; lives as long as the program.
class PageHost {
 public:
  // `allow_automation`: the context accepts a WebDriver session (the test host only; the
  // shipped program never sets it), and is created at once so that a session can start.
  // `use_gl`: views may composite with OpenGL; false renders in software, as a program that
  // turned GDK's OpenGL off must.
  PageHost(std::shared_ptr<IpcDispatcher> dispatcher, bool allow_automation, bool use_gl);
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  // A new view loading the start page, not yet in a container (floating reference). With
  // `controlled_by_automation` it is a view for a WebDriver session. `view_state`, a page's view
  // state that ask_view_state gave (view_state.h), is handed to the new page; empty hands none.
  WebKitWebView* create_view(bool controlled_by_automation, const std::string& view_state = {});

  // Whether WebDriver sessions may drive the views (the test host's "--automation").
  bool automation_allowed() const { return allow_automation_; }

  // The context, created now when it does not exist yet.
  WebKitWebContext* context();

  // Lets the context go, and with it WebKit's helper processes, as soon as no view is left (at
  // once when none is), then gives the freed memory back to the system, and again a few seconds
  // later, once those processes ended; the next view makes a new context. Does nothing while
  // automation is allowed: the sessions need the context.
  void release_when_unused();

  // Sends `event` with `payload` (its compact JSON text) to the page of every live view; the
  // page's listeners get it parsed. A view whose page is not ready, or that fails, misses it.
  void emit(const std::string& event, const std::string& payload);

 private:
  static void forget_view(gpointer data, GObject* gone);
  void release_context();

  std::shared_ptr<IpcDispatcher> dispatcher_;
  bool allow_automation_;
  bool use_gl_;
  WebKitWebContext* context_ = nullptr;  // owned; null until a view needs it and after release
  std::vector<WebKitWebView*> views_;    // weak; each leaves the list when finalized
  bool release_pending_ = false;         // release_when_unused waits for the last view to go
};

}  // namespace quillmere::desktop_gtk
