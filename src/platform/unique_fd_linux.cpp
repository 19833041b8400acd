/*
 * Closes the held descriptor at most once: a repeated reset() finds -1.
 */
#include "platform/unique_fd.h"

#include <unistd.h>

namespace quillmere::platform {

void UniqueFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace quillmere::platform
