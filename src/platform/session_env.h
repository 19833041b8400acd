// What the graphical session tells a desktop process through its environment.
#pragma once

#include <string>

namespace quillmere::platform {

struct SessionEnv {
  // $WAYLAND_DISPLAY when set and not empty, else $DISPLAY, else empty: the display the
  // session's windows go to.
  std::string display;
  // $XDG_RUNTIME_DIR when absolute, else empty: the user's private folder for this login.
  std::string runtime_dir;
};

// Reads the environment now. Callers resolve once and pass it down.
SessionEnv session_env();

}  // namespace quillmere::platform
