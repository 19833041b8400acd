#include "desktop/gtk/software_rendering.h"

#include <EGL/egl.h>
#include <glib.h>

namespace quillmere::desktop_gtk {
namespace {

// libglvnd reads this list of vendor files once, when EGL is first used in the process, and
// keeps what it found for the process's life. An empty file names no vendor.
constexpr const char* kVendorFiles = "__EGL_VENDOR_LIBRARY_FILENAMES";

// True when GDK will open a Wayland display: there this process may need EGL to show what
// WebKit's processes draw; only X11 is known to show the page without it.
bool wayland_session() {
  const char* backend = g_getenv("GDK_BACKEND");
  if (backend && g_str_has_prefix(backend, "x11")) return false;
  return g_getenv("WAYLAND_DISPLAY") != nullptr;
}

}  // namespace

void keep_mesa_out_of_this_process() {
  if (g_getenv(kVendorFiles) || wayland_session()) return;
  g_setenv(kVendorFiles, "/dev/null", TRUE);
  // The first EGL call: libglvnd settles its vendors now, none.
  eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  g_unsetenv(kVendorFiles);
}

}  // namespace quillmere::desktop_gtk
