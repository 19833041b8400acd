/*
 * Prepares the staged file through one open descriptor and only then renames it over the target,
 * so a failure in any earlier step leaves the installed program as it was.
 */
#include "platform/executable_swap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/entry_path.h"
#include "platform/unique_fd.h"

namespace quillmere::platform {

SysError replace_executable(const std::string& staged, const std::string& target) {
  UniqueFd file(::open(staged.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file) return sys_error(errno, staged);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return sys_error(errno, staged);
  if (!S_ISREG(info.st_mode)) return sys_error(EINVAL, staged);
  if (::fchmod(file.get(), 0755) != 0) return sys_error(errno, staged);
  // The content must be on disk before the rename; otherwise a crash could leave the target's name
  // on a file with missing data.
  if (::fsync(file.get()) != 0) return sys_error(errno, staged);
  if (::rename(staged.c_str(), target.c_str()) != 0) return sys_error(errno, target);
  // The rename itself reaches the disk with the folder.
  std::optional<EntryPath> where = split_entry_path(target);
  if (where) {
    UniqueFd folder(::open(where->parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
  }
  return {};
}

}  // namespace quillmere::platform
