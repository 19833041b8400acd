// Puts a new executable file in place of the installed one in one atomic step.
#pragma once

#include <string>

#include "platform/errors.h"

namespace quillmere::platform {

// Makes the file at `staged` (a regular file in the same folder as `target`) executable (mode
// 0755), flushes it to disk, renames it over `target` and flushes the folder, so that after a
// crash `target` is either the old program or the whole new one. A running process of the old
// program keeps running its own copy. On failure `target` is untouched and `staged` is left for
// the caller to remove. Returns the failure, or a SysError with code 0.
SysError replace_executable(const std::string& staged, const std::string& target);

}  // namespace quillmere::platform
