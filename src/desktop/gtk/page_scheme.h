// The "quillmere:" address scheme that serves the embedded dashboard, and the lock that keeps a
// web view on it.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace quillmere::desktop_gtk {

inline constexpr const char* kPageScheme = "quillmere";
// Every page address starts with this; the dashboard's start page.
inline constexpr const char* kPageOrigin = "quillmere://app/";
inline constexpr const char* kStartPageUri = "quillmere://app/index.html";

// True for an address that starts with kPageOrigin exactly. Pure.
bool is_page_uri(std::string_view uri);

// Serves the embedded files on `context` under kPageOrigin, the scheme registered as secure and
// CORS-enabled so the page's module script loads. A missing file, or an address of another
// host, fails the request with "not found". Call once per context, before its first view.
void register_page_scheme(WebKitWebContext* context);

// Refuses, on `view`, every navigation to an address that is not a page address and every
// request for a new window; page addresses load as usual.
void lock_navigation_to_page(WebKitWebView* view);

}  // namespace quillmere::desktop_gtk
