// The desktop module the program carries inside its own executable file.
#pragma once

#include <span>

namespace quillmere {

// The bytes of the desktop module (the shared library holding the window, the tray and the web
// view) this executable was built with. They lie in the executable's read-only data and are
// read from its file only when something reads them; never empty.
std::span<const unsigned char> embedded_desktop_module();

}  // namespace quillmere
