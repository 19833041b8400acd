// The full path of the running executable, as the kernel records it in /proc/self/exe.
#pragma once

#include <string>

#include "platform/errors.h"

namespace quillmere::platform {

struct ExePath {
  std::string path;  // absolute; empty on failure
  SysError error;
};

// The path of the running executable. When the file was replaced or removed since it started
// (an upgrade), the kernel's " (deleted)" mark is dropped so that the path names the place the
// program is installed at.
ExePath current_exe();

}  // namespace quillmere::platform
