// Carries the page's view state (tab, filters, search, sort, selection, open drawer, settings
// view with its working copy, scroll position) from a web view that is let go to the next one,
// so that a window shown again looks as the user left it. Kept in memory only.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace quillmere::desktop_gtk {

// How long the page may take to answer ask_view_state before the view goes without it.
inline constexpr unsigned kViewStateAnswerMs = 2000;

// Asks the page in `view` for its view state and calls `done` once on the UI thread with the
// state's compact JSON text (an object), or with an empty text when the view shows no page
// address, the page keeps none, answers anything but a JSON object, or has not answered within
// kViewStateAnswerMs. `view` must stay alive until `done` ran. UI thread only.
void ask_view_state(WebKitWebView* view, std::function<void(std::string)> done);

// Hands `state` (a text ask_view_state gave) to the next page that `manager`'s view loads, before
// its own script runs. An empty text, or one that is no JSON object, hands nothing. UI thread
// only.
void give_view_state(WebKitUserContentManager* manager, const std::string& state);

// `text` again as compact JSON with only ASCII characters, so that it reads as a script literal,
// when it is a JSON object; empty otherwise. Pure.
std::string view_state_literal(const std::string& text);

}  // namespace quillmere::desktop_gtk
