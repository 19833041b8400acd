// Keeps Mesa out of this process when the window's views render in software.
#pragma once

namespace quillmere::desktop_gtk {

// Leaves this process's EGL without a vendor library, so that WebKit, which sets up EGL here on
// the first view even when its views render in software, cannot load Mesa's driver, and the LLVM
// that driver links, into this process; their relocated data (about 10 MB) would stay for the
// process's life, long after the view and WebKit's processes are gone. WebKit's processes,
// started later, get the environment as it was and render as before. Does nothing when the user
// named the vendor libraries themselves, nor in a Wayland session, where this process may need
// EGL to show the page. Call before any other thread starts and before anything
// uses EGL.
void keep_mesa_out_of_this_process();

}  // namespace quillmere::desktop_gtk
