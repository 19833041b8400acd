/*
 * Gives one colour in the two forms needed: a style rule for the window and a parsed GdkRGBA for
 * the web view.
 */
#include "desktop/gtk/page_background.h"

#include <string>

#include "desktop/gtk/gobject_ptr.h"

namespace quillmere::desktop_gtk {

void paint_page_background(GtkWidget* window) {
  const std::string css = std::string("window { background-color: ") + kPageBackground + "; }";
  GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
  gtk_css_provider_load_from_data(provider.get(), css.c_str(), -1, nullptr);
  // The style context keeps its own reference to the provider; the application priority ranks
  // above the theme's.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(provider.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void paint_page_background(WebKitWebView* view) {
  GdkRGBA colour{};
  if (gdk_rgba_parse(&colour, kPageBackground)) webkit_web_view_set_background_color(view, &colour);
}

}  // namespace quillmere::desktop_gtk
