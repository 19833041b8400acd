// An anonymous file that lives in memory only, filled once with given bytes and sealed.
#pragma once

#include <span>
#include <string>

#include "platform/errors.h"
#include "platform/unique_fd.h"

namespace quillmere::platform {

// What make_memory_file gives back: the file's descriptor, or why there is none.
struct MemoryFile {
  UniqueFd fd;     // close-on-exec; empty on failure
  SysError error;  // set on failure; its path is the name asked for

  bool ok() const { return static_cast<bool>(fd); }
};

// Creates a file in memory named `name` (a label for /proc/<pid>/maps and the like, not a path;
// no file system holds it), writes `bytes` to it and seals it, so that neither this process nor
// another one that reaches it through /proc can write to it, grow or shrink it from then on.
// Fails with the system's error when the kernel has no memory files (ENOSYS), with ENOMEM and
// the like, or when a write or the sealing fails; a partly made file is closed.
MemoryFile make_memory_file(const std::string& name, std::span<const unsigned char> bytes);

}  // namespace quillmere::platform
