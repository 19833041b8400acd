// The dashboard's background colour on the window and its web views, so that what shows before
// the page paints (a new window, a view whose WebKit processes are still starting) is dark too.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace quillmere::desktop_gtk {

// The page's background (its style sheet's --bg).
inline constexpr const char* kPageBackground = "#0b0e14";

// Gives `window` the page's background instead of the theme's. UI thread only.
void paint_page_background(GtkWidget* window);

// Makes `view` show the page's background until its page paints, instead of white. UI thread
// only.
void paint_page_background(WebKitWebView* view);

}  // namespace quillmere::desktop_gtk
