/*
 * Picks the session's display and runtime folder from the environment; variable turns an unset
 * name into an empty string, so unset and empty are treated alike.
 */
#include "platform/session_env.h"

#include <cstdlib>

namespace quillmere::platform {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

SessionEnv session_env() {
  SessionEnv env;
  env.display = variable("WAYLAND_DISPLAY");
  if (env.display.empty()) env.display = variable("DISPLAY");
  env.runtime_dir = variable("XDG_RUNTIME_DIR");
  if (env.runtime_dir.empty() || env.runtime_dir.front() != '/') env.runtime_dir.clear();
  return env;
}

}  // namespace quillmere::platform
