/*
 * Builds the package key from the fixed system name and uname's machine field, or "linux-unknown"
 * when uname fails.
 */
#include "platform/os_info.h"

#include <sys/utsname.h>

namespace quillmere::platform {

std::string os_name() {
  return "linux";
}

std::string release_target() {
  struct utsname names {};
  if (::uname(&names) != 0) return os_name() + "-unknown";
  return os_name() + "-" + names.machine;
}

}  // namespace quillmere::platform
