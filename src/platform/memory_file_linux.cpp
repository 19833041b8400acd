/*
 * Creates an anonymous file in memory, fills it and seals it, handing over the descriptor only
 * when all three steps worked.
 */
#include "platform/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillmere::platform {

MemoryFile make_memory_file(const std::string& name, std::span<const unsigned char> bytes) {
  MemoryFile result;
  // Without MFD_ALLOW_SEALING the later F_ADD_SEALS would be refused.
  UniqueFd fd(::memfd_create(name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd) {
    result.error = sys_error(errno, name);
    return result;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so EIO stands for it.
      result.error = sys_error(n < 0 ? errno : EIO, name);
      return result;
    }
    done += static_cast<std::size_t>(n);
  }
  // Sealing has to follow the last write, since F_SEAL_WRITE blocks this process too; F_SEAL_SEAL
  // fixes the set of seals.
  if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) !=
      0) {
    result.error = sys_error(errno, name);
    return result;
  }
  result.fd = std::move(fd);
  return result;
}

}  // namespace quillmere::platform
