#include "desktop/gtk/view_state.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "desktop/gtk/main_thread.h"
#include "desktop/gtk/page_scheme.h"

namespace quillmere::desktop_gtk {
namespace {

// The page's own function, which answers its state as JSON text; null when it has none.
constexpr const char* kAskScript =
    "typeof window.__quillmereViewState === 'function' ? window.__quillmereViewState() : null";

// Where the next page finds the state at start.
constexpr const char* kGiveVariable = "window.__quillmereRestoredViewState";

struct PendingAsk {
  std::function<void(std::string)> done;
  GCancellable* cancellable = nullptr;  // owned
  guint timer = 0;                      // the time-out's source, 0 once it ran
};

void on_answer(GObject* view, GAsyncResult* result, gpointer data) {
  auto* ask = static_cast<PendingAsk*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  std::string state;
  if (value && jsc_value_is_string(value)) {
    gchar* text = jsc_value_to_string(value);
    state = view_state_literal(text ? text : "");
    g_free(text);
  }
  if (value) g_object_unref(value);
  if (error) g_error_free(error);  // no page, a failed script or the time-out: no state
  if (ask->timer != 0) g_source_remove(ask->timer);
  g_object_unref(ask->cancellable);
  guarded("view state", [&] { ask->done(std::move(state)); });
  delete ask;
}

}  // namespace

std::string view_state_literal(const std::string& text) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (!value.is_object()) return {};
  // ASCII only: a line or paragraph separator would end a script line in older engines.
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

void ask_view_state(WebKitWebView* view, std::function<void(std::string)> done) {
  const char* uri = webkit_web_view_get_uri(view);
  if (!uri || !is_page_uri(uri)) {
    done({});
    return;
  }
  auto* ask = new PendingAsk{std::move(done), g_cancellable_new(), 0};
  // A page that does not answer (a hung script) must not keep the view for ever.
  ask->timer = g_timeout_add(
      kViewStateAnswerMs,
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<PendingAsk*>(data);
        pending->timer = 0;
        g_cancellable_cancel(pending->cancellable);
        return G_SOURCE_REMOVE;
      },
      ask);
  webkit_web_view_evaluate_javascript(view, kAskScript, -1, nullptr, nullptr, ask->cancellable,
                                      on_answer, ask);
}

void give_view_state(WebKitUserContentManager* manager, const std::string& state) {
  const std::string literal = view_state_literal(state);
  if (literal.empty()) return;
  const std::string source = std::string(kGiveVariable) + " = " + literal + ";";
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

}  // namespace quillmere::desktop_gtk
