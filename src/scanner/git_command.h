// Runs one read-only git query inside a checkout: argument vector, no shell, no optional locks.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace quillmere {

// A git run that has not ended after this long is killed and counts as failed.
inline constexpr std::chrono::seconds kGitTimeout{300};

// What one git run gave.
struct GitRun {
  bool started = false;  // git could be started (found on PATH and executed)
  bool ok = false;       // started, ended by itself, exit status 0
  std::string text;      // stdout as UTF-8 (invalid bytes become U+FFFD), trimmed of white space
};

// Runs `git -C <checkout> <args...>` with an empty stdin and GIT_OPTIONAL_LOCKS=0, waits for it
// (killed after kGitTimeout, which counts as a failure) and never reads its stderr. `checkout` is
// passed as one argument whatever it holds; nothing is interpreted by a shell.
GitRun run_git(const std::string& checkout, const std::vector<std::string>& args);

}  // namespace quillmere
