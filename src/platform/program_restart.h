// Remembers how the process was started and starts the program again in its place.
#pragma once

#include <string>
#include <vector>

#include "platform/errors.h"

namespace quillmere::platform {

// The executable and the arguments to start the program with again.
struct StartCommand {
  std::string executable;         // absolute path; empty when it could not be read
  std::vector<std::string> args;  // the whole argument vector, the program name first
};

// Records the running executable's path (as the kernel reports it now) and `args`, for
// start_command() and restart_program(). Call it once at the start of main, before any thread
// starts and before anything may replace the executable; a later call replaces the record.
void remember_start(const std::vector<std::string>& args);

// What remember_start recorded; empty before it was called.
StartCommand start_command();

// Replaces this process with `command` (execv on its executable with its arguments, the
// environment kept), after flushing the C and C++ standard output streams. Returns only when
// that failed, with the reason; descriptors opened close-on-exec do not reach the new program.
SysError restart_program(const StartCommand& command);

}  // namespace quillmere::platform
