// Runs a program inside a private root where only one folder of the machine can be written.
#pragma once

#include <string>
#include <vector>

namespace quillmere::test_support {

// One run inside the sandbox and what it printed.
struct SandboxedRun {
  int exit_code = -1;  // -1 when it could not start, was killed or timed out
  std::string out;
  std::string err;
};

// What to run and what it may see.
struct SandboxRequest {
  std::string writable;  // the only folder of the machine it can change (same path inside)
  std::string new_root;  // an existing empty folder; a private tmpfs becomes "/" there
  std::string program;   // absolute path; its folder is visible read-only
  std::vector<std::string> args;
  std::vector<std::string> env;  // NAME=VALUE entries (PATH is the system folders)
  std::string cwd = "/";         // the folder it starts in, as seen inside
};

// Runs `request.program` in new user, PID and mount namespaces, chrooted into a tmpfs that holds
// read-only binds of /usr, /etc and the program's folder, a fresh /proc, /dev/null and a
// writable bind of `request.writable`. Whatever the program does (even follow a link to "/"
// and delete), nothing outside `writable` can change, and it sees no process of the machine.
SandboxedRun run_sandboxed(const SandboxRequest& request);

// "" when run_sandboxed works here, else why not (no user namespaces, no mount rights).
// Probes with a temporary folder of its own, removed afterwards.
std::string sandbox_unavailable();

}  // namespace quillmere::test_support
