/*
 * Answers page requests from the embedded files and decides where a view may navigate, both by the
 * prefix test in is_page_uri. register_page_scheme ties serve_page_file to a context, and
 * lock_navigation_to_page ties on_decide_policy to one view. A request ends either with a file's
 * bytes and the content policy or with an error.
 */
#include "desktop/gtk/page_scheme.h"

#include <gio/gio.h>

#include <string>

#include "desktop/gtk/embedded_files.h"
#include "desktop/gtk/gobject_ptr.h"
#include "desktop/gtk/main_thread.h"

namespace quillmere::desktop_gtk {
namespace {

// Keeps the page to its own files: no script, style, font or connection from elsewhere.
constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "object-src 'none'; base-uri 'none'; form-action 'none'";

void fail_not_found(WebKitURISchemeRequest* request) {
  GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found"));
  webkit_uri_scheme_request_finish_error(request, error.get());
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer /*data*/) {
  guarded("page request", [&] {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    std::optional<PageFile> file;
    // A null or foreign address leaves `file` empty and so ends as not found, the same as a
    // missing file; a null path is looked up as an empty one.
    if (uri && is_page_uri(uri)) file = find_page_file(path ? path : "");
    if (!file) {
      fail_not_found(request);
      return;
    }
    const gsize length = g_bytes_get_size(file->bytes.get());
    // The stream holds its own reference to the bytes, so WebKit can go on reading after `file` is
    // gone.
    GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(file->bytes.get()));
    GObjectPtr<WebKitURISchemeResponse> response(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), file->content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    // The response takes ownership of the headers, so they are not freed here.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
  });
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer /*data*/) {
  bool allow = true;
  guarded("navigation policy", [&] {
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        // A navigation without a request or an address is refused too.
        allow = uri && is_page_uri(uri);
        break;
      }
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        allow = false;
        break;
      // Other decisions, such as the one on a response, concern loads whose navigation was already
      // judged above.
      default:
        allow = true;
        break;
    }
  });
  if (allow) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  // Tells WebKit that the decision was made here, so its default handling does not run.
  return TRUE;
}

}  // namespace

bool is_page_uri(std::string_view uri) {
  return uri.substr(0, std::string_view(kPageOrigin).size()) == kPageOrigin;
}

void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve_page_file, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

void lock_navigation_to_page(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace quillmere::desktop_gtk
