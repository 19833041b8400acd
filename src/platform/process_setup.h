// Puts the process's standard streams and signals into the state the headless modes expect.
#pragma once

namespace quillmere::platform {

// A write to a closed pipe then fails with EPIPE instead of ending the process.
void ignore_broken_pipe();

// Reopens any of descriptors 0, 1 and 2 that is closed on /dev/null, so that no file the program
// opens later can take a standard stream's number and receive its output.
void reopen_closed_standard_streams();

}  // namespace quillmere::platform
