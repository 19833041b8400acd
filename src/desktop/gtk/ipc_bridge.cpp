#include "desktop/gtk/ipc_bridge.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "desktop/gtk/gobject_ptr.h"
#include "desktop/gtk/main_thread.h"
#include "desktop/gtk/page_scheme.h"
#include "desktop/ipc/ipc_message.h"

namespace quillmere::desktop_gtk {
namespace {

struct Bridge {
  WebKitWebView* view = nullptr;  // weak: nulled when the view goes
  std::shared_ptr<IpcDispatcher> dispatcher;
};

// A weak reference to the view a call came from, shared by the call and the answer on its way
// to the UI thread; GLib's weak references are safe from any thread.
class ViewRef {
 public:
  explicit ViewRef(WebKitWebView* view) { g_weak_ref_init(&ref_, view); }
  ~ViewRef() { g_weak_ref_clear(&ref_); }
  ViewRef(const ViewRef&) = delete;
  ViewRef& operator=(const ViewRef&) = delete;

  // The view with a reference of its own, or null once it is gone.
  GObjectPtr<WebKitWebView> get() {
    return GObjectPtr<WebKitWebView>(static_cast<WebKitWebView*>(g_weak_ref_get(&ref_)));
  }

 private:
  GWeakRef ref_;
};

// The reply of one call and the script context its value is made in, both referenced until
// the answer is handed over on the UI thread. Answers at most once, and only while the view the
// call came from is there: the answer to a view that was let go meanwhile goes nowhere. A slot
// dropped unanswered rejects the call, so the page never waits forever.
class ReplySlot {
 public:
  ReplySlot(WebKitScriptMessageReply* reply, JSCContext* context, WebKitWebView* view,
            std::string cmd)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        view_(std::make_shared<ViewRef>(view)),
        cmd_(std::move(cmd)) {}
  ReplySlot(const ReplySlot&) = delete;
  ReplySlot& operator=(const ReplySlot&) = delete;

  ~ReplySlot() { answer(IpcReply::error("Command " + cmd_ + " gave no answer")); }

  // Safe from any thread.
  void answer(IpcReply reply) {
    if (answered_.exchange(true)) return;
    WebKitScriptMessageReply* target = reply_;
    JSCContext* context = context_;
    run_on_main([target, context, view = view_, reply = std::move(reply)] {
      if (view->get()) deliver(target, context, reply);
      webkit_script_message_reply_unref(target);
      g_object_unref(context);
    });
  }

 private:
  // The result goes over as its JSON text, which the page's bridge parses: the page sees the
  // value exactly as written (keys in their order, null as null).
  static void deliver(WebKitScriptMessageReply* target, JSCContext* context,
                      const IpcReply& reply) {
    if (!reply.ok) {
      webkit_script_message_reply_return_error_message(target, reply.text.c_str());
      return;
    }
    GObjectPtr<JSCValue> value(jsc_value_new_string_from_bytes(
        context, GBytesPtr(g_bytes_new(reply.text.data(), reply.text.size())).get()));
    webkit_script_message_reply_return_value(target, value.get());
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::shared_ptr<ViewRef> view_;
  std::string cmd_;
  std::atomic<bool> answered_{false};
};

void reject(WebKitScriptMessageReply* reply, const std::string& message) {
  webkit_script_message_reply_return_error_message(reply, message.c_str());
}

gboolean on_ipc_message(WebKitUserContentManager* /*manager*/, JSCValue* message,
                        WebKitScriptMessageReply* reply, gpointer data) {
  auto* bridge = static_cast<Bridge*>(data);
  guarded("ipc message", [&] {
    const char* uri = bridge->view ? webkit_web_view_get_uri(bridge->view) : nullptr;
    if (!uri || !is_page_uri(uri)) {
      reject(reply, "IPC is only open to the dashboard page");
      return;
    }
    GCharPtr json(jsc_value_to_json(message, 0));
    ValueOrError<IpcCall> call = parse_ipc_message(json ? json.get() : "");
    if (!call.ok()) {
      reject(reply, call.error());
      return;
    }
    auto slot = std::make_shared<ReplySlot>(reply, jsc_value_get_context(message), bridge->view,
                                            call.value().cmd);
    try {
      bridge->dispatcher->dispatch(call.value().cmd, call.value().args_json,
                                   [slot](IpcReply answer) { slot->answer(std::move(answer)); });
    } catch (const std::exception& e) {
      slot->answer(IpcReply::error("Command " + call.value().cmd + " failed: " + e.what()));
    }
  });
  return TRUE;
}

void free_bridge(gpointer data, GClosure* /*closure*/) {
  auto* bridge = static_cast<Bridge*>(data);
  if (bridge->view) {
    g_object_remove_weak_pointer(G_OBJECT(bridge->view),
                                 reinterpret_cast<gpointer*>(&bridge->view));
  }
  delete bridge;
}

}  // namespace

void attach_ipc_bridge(WebKitUserContentManager* manager, WebKitWebView* view,
                       std::shared_ptr<IpcDispatcher> dispatcher) {
  auto* bridge = new Bridge{view, std::move(dispatcher)};
  g_object_add_weak_pointer(G_OBJECT(view), reinterpret_cast<gpointer*>(&bridge->view));
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kIpcHandlerName,
                                                                         nullptr);
  g_signal_connect_data(manager, "script-message-with-reply-received::ipc",
                        G_CALLBACK(on_ipc_message), bridge, free_bridge, GConnectFlags(0));
}

}  // namespace quillmere::desktop_gtk
