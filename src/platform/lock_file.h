// Holds an exclusive advisory lock (flock) on a lock file for as long as the object lives.
#pragma once

#include <string>
#include <utility>

#include "platform/errors.h"
#include "platform/unique_fd.h"

namespace quillmere::platform {

// An acquired lock. Moving transfers it; destruction (or release()) unlocks by closing.
// The lock belongs to this open file, not to the thread or process: two FileLocks on the same
// path exclude each other even inside one process. The descriptor is close-on-exec, so a
// child started while it is held does not keep the lock alive.
class FileLock {
 public:
  FileLock() = default;
  explicit FileLock(UniqueFd fd) : fd_(std::move(fd)) {}

  bool held() const { return static_cast<bool>(fd_); }
  void release() { fd_.reset(); }

 private:
  UniqueFd fd_;
};

struct LockResult {
  FileLock lock;  // held() only on success
  SysError error;
};

// Opens (creating it with mode 0666 less the umask when missing) the file at `path` and waits
// until this process holds the exclusive lock on it. The folder must exist. A path that names
// something other than a regular file is refused (EINVAL) rather than locked; a link at the path
// is never followed (ELOOP), so nothing is created where it points.
LockResult lock_file(const std::string& path);

// As lock_file, but does not wait: when another open file holds the lock, fails at once with
// EWOULDBLOCK.
LockResult try_lock_file(const std::string& path);

}  // namespace quillmere::platform
