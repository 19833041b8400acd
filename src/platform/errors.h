// How a failed system call is reported: the errno value, the path it concerned and the system's
// text.
#pragma once

#include <string>

namespace quillmere::platform {

// One failure of a system call. A default-constructed value (code 0) means "no failure".
struct SysError {
  int code = 0;         // the errno value
  std::string path;     // the path the call concerned; may be empty
  std::string message;  // the system's text for `code` ("No such file or directory")

  bool failed() const { return code != 0; }
  // The thing named by `path` (or a folder on the way to it) does not exist. Every other
  // failure (permission, I/O, a folder where a file should be) is not "not found".
  bool not_found() const;
};

// Builds the error for errno value `code` (non-zero) about `path`. Thread-safe.
SysError sys_error(int code, std::string path = {});

// The system's text for errno value `code`. Thread-safe.
std::string error_text(int code);

}  // namespace quillmere::platform
