#include "desktop/gtk/page_host.h"

#include <algorithm>
#include <utility>

#include "desktop/gtk/ipc_bridge.h"
#include "desktop/gtk/page_background.h"
#include "desktop/gtk/page_scheme.h"
#include "desktop/gtk/view_state.h"
#include "platform/memory_release.h"

namespace quillmere::desktop_gtk {
namespace {

// Time enough for WebKit's processes to end once their context is let go.
constexpr guint kProcessesEndSeconds = 5;

// Hands the event to the page's bridge; name and payload arrive as plain string arguments, so
// nothing is spliced into script text.
constexpr const char* kEmitScript =
    "if (typeof window.__quillmereEvent === 'function') window.__quillmereEvent(name, payload);";

GVariant* event_arguments(const std::string& event, const std::string& payload) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(event.c_str()));
  if (g_utf8_validate(payload.data(), static_cast<gssize>(payload.size()), nullptr)) {
    g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(payload.c_str()));
  } else {
    gchar* valid = g_utf8_make_valid(payload.data(), static_cast<gssize>(payload.size()));
    g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_take_string(valid));
  }
  return g_variant_builder_end(&builder);
}

void on_emit_done(GObject* view, GAsyncResult* result, gpointer /*data*/) {
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  if (error) g_error_free(error);  // a failed emit is ignored
}

}  // namespace

PageHost::PageHost(std::shared_ptr<IpcDispatcher> dispatcher, bool allow_automation, bool use_gl)
    : dispatcher_(std::move(dispatcher)), allow_automation_(allow_automation), use_gl_(use_gl) {
  if (allow_automation_) context();
}

WebKitWebContext* PageHost::context() {
  if (context_) return context_;
  context_ = webkit_web_context_new();
  register_page_scheme(context_);
  if (allow_automation_) webkit_web_context_set_automation_allowed(context_, TRUE);
  return context_;
}

WebKitWebView* PageHost::create_view(bool controlled_by_automation, const std::string& view_state) {
  release_pending_ = false;
  // Settings go in at construction, before the view picks its way of rendering.
  WebKitSettings* settings = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "javascript-can-open-windows-automatically", FALSE,
      "enable-back-forward-navigation-gestures", FALSE, nullptr);
  if (!use_gl_) {
    webkit_settings_set_hardware_acceleration_policy(settings,
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  give_view_state(manager, view_state);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", context(), "settings", settings, "user-content-manager",
      manager, "is-controlled-by-automation", controlled_by_automation ? TRUE : FALSE, nullptr));
  g_object_unref(settings);  // the view holds both now
  g_object_unref(manager);

  paint_page_background(view);
  lock_navigation_to_page(view);
  attach_ipc_bridge(manager, view, dispatcher_);
  views_.push_back(view);
  g_object_weak_ref(G_OBJECT(view), forget_view, this);
  webkit_web_view_load_uri(view, kStartPageUri);
  return view;
}

void PageHost::forget_view(gpointer data, GObject* gone) {
  auto* host = static_cast<PageHost*>(data);
  auto& views = host->views_;
  views.erase(std::remove(views.begin(), views.end(), reinterpret_cast<WebKitWebView*>(gone)),
              views.end());
  if (host->release_pending_ && views.empty()) {
    // Not from inside the view's disposal, which may still use the context.
    g_idle_add(
        [](gpointer page_host) -> gboolean {
          auto* self = static_cast<PageHost*>(page_host);
          if (self->release_pending_ && self->views_.empty()) self->release_context();
          return G_SOURCE_REMOVE;
        },
        host);
  }
}

void PageHost::release_when_unused() {
  if (allow_automation_ || !context_) return;
  release_pending_ = true;
  if (views_.empty()) release_context();
}

void PageHost::release_context() {
  release_pending_ = false;
  if (!context_) return;
  g_object_unref(context_);
  context_ = nullptr;
  platform::release_free_heap();
  // Once WebKit's processes are gone, what they freed is given back too, and the code pages the
  // view ran are marked as the first to go under memory pressure, unless a view came back.
  g_timeout_add_seconds(
      kProcessesEndSeconds,
      [](gpointer page_host) -> gboolean {
        auto* self = static_cast<PageHost*>(page_host);
        if (!self->context_) {
          platform::release_free_heap();
          platform::mark_file_mappings_cold();
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

void PageHost::emit(const std::string& event, const std::string& payload) {
  for (WebKitWebView* view : views_) {
    const char* uri = webkit_web_view_get_uri(view);
    if (!uri || !is_page_uri(uri)) continue;
    webkit_web_view_call_async_javascript_function(view, kEmitScript, -1,
                                                   event_arguments(event, payload), nullptr,
                                                   nullptr, nullptr, on_emit_done, nullptr);
  }
}

}  // namespace quillmere::desktop_gtk
