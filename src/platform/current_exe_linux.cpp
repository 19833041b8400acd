/*
 * Reads the link the kernel keeps for the running program into a buffer that grows until the
 * target fits, then drops the deletion mark when no entry has the marked name.
 */
#include "platform/current_exe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace quillmere::platform {

ExePath current_exe() {
  ExePath result;
  std::vector<char> buf(4096);
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) {
      result.error = sys_error(errno, "/proc/self/exe");
      return result;
    }
    // readlink cuts a long target without an error, so a completely filled buffer is read again at
    // twice the size.
    if (static_cast<std::size_t>(n) < buf.size()) {
      result.path.assign(buf.data(), static_cast<std::size_t>(n));
      break;
    }
    buf.resize(buf.size() * 2);
  }
  constexpr std::string_view kDeleted = " (deleted)";
  if (result.path.size() > kDeleted.size() && result.path.ends_with(kDeleted)) {
    // A file really named "... (deleted)" is kept as it is.
    struct stat st {};
    if (::lstat(result.path.c_str(), &st) != 0 && errno == ENOENT) {
      result.path.resize(result.path.size() - kDeleted.size());
    }
  }
  return result;
}

}  // namespace quillmere::platform
