#include "platform/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace quillmere::platform {
namespace {

LockResult acquire(const std::string& path, bool wait) {
  LockResult result;
  // O_NONBLOCK only so that a FIFO planted at the path cannot hang the open; O_NOFOLLOW so that
  // a link planted there cannot make us create a file where it points.
  UniqueFd fd(::open(path.c_str(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666));
  if (!fd) {
    result.error = sys_error(errno, path);
    return result;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    result.error = sys_error(errno, path);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = sys_error(EINVAL, path);
    return result;
  }
  while (::flock(fd.get(), wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    result.error = sys_error(errno, path);
    return result;
  }
  result.lock = FileLock(std::move(fd));
  return result;
}

}  // namespace

LockResult lock_file(const std::string& path) {
  return acquire(path, true);
}

LockResult try_lock_file(const std::string& path) {
  return acquire(path, false);
}

}  // namespace quillmere::platform
