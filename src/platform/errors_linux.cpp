#include "platform/errors.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace quillmere::platform {

bool SysError::not_found() const {
  return code == ENOENT;
}

std::string error_text(int code) {
  char buf[256];
  // The GNU strerror_r returns a pointer that may or may not be `buf`.
  const char* text = strerror_r(code, buf, sizeof buf);
  return text != nullptr ? std::string(text) : "Unknown error " + std::to_string(code);
}

SysError sys_error(int code, std::string path) {
  return SysError{code, std::move(path), error_text(code)};
}

}  // namespace quillmere::platform
