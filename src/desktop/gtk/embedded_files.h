// The dashboard's built files and the tray icon, compiled into the program as a GResource.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <optional>
#include <string>
#include <string_view>

#include "desktop/gtk/gobject_ptr.h"

namespace quillmere::desktop_gtk {

// One page file: its bytes and the content type it is served with.
struct PageFile {
  GBytesPtr bytes;
  std::string content_type;
};

// Makes the embedded files reachable; call once before any lookup.
void register_embedded_files();

// The content type of a page file by its extension ("text/javascript" for .js and .mjs,
// "text/html; charset=utf-8" for .html, ...); "application/octet-stream" when unknown. Pure.
std::string_view page_content_type(std::string_view path);

// The page file at `path`, the path part of a page address ("/index.html",
// "/assets/index.js"); "/" and "" mean "/index.html". None when there is no such file or the
// path has an empty, "." or ".." segment.
std::optional<PageFile> find_page_file(std::string_view path);

// The tray icon, 32 × 32 with an alpha channel; null only when the embedded image is broken.
GObjectPtr<GdkPixbuf> load_tray_icon();

}  // namespace quillmere::desktop_gtk
