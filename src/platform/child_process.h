// Runs an outside program (git, gh, a notifier) with an argument vector, never through a shell.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quillmere::platform {

// How a child runs. Every child gets stdin from /dev/null, inherits no descriptor of ours
// (all are close-on-exec) and runs without any GIT_* variable of our environment.
struct ChildOptions {
  // Folder the child starts in; unset = ours.
  std::optional<std::string> cwd;
  // Killed (SIGKILL) after this long; the run then counts as failed (timed_out = true).
  std::chrono::milliseconds timeout{std::chrono::seconds(300)};
  // Extra NAME=VALUE entries added to the child's environment (e.g. GIT_OPTIONAL_LOCKS=0).
  std::vector<std::string> extra_env;
  // Keep what the child writes to stderr (otherwise it is read and dropped).
  bool capture_stderr = false;
  // Most bytes kept per captured stream (stdout, and stderr when captured). A child that writes
  // more is killed at once and the run counts as failed (overflowed = true), so an endless
  // writer costs bounded memory rather than growing until the time limit.
  std::size_t max_output = std::size_t{64} << 20;
};

// The result of one run.
struct ChildResult {
  bool started = false;     // false: the program could not be started (missing, not executable)
  bool timed_out = false;   // killed at the time limit
  bool overflowed = false;  // killed for writing more than max_output to a captured stream
  int exit_code = -1;       // exit status; -1 when killed by a signal or not started
  std::string out;          // everything written to stdout
  std::string err;          // stderr when capture_stderr, else empty
  std::string error;        // why it could not start, for people ("No such file or directory")
  bool missing = false;     // not started because no such program was found

  // Started, ended by itself within both limits, exit status 0.
  bool ok() const { return started && !timed_out && !overflowed && exit_code == 0; }
};

// Runs argv[0] (looked up on PATH when it holds no "/") with `argv` and waits for it, reading
// both output streams as they come so a chatty child never blocks. Never throws for a child's
// failure; an empty argv gives a not-started result.
ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Starts argv without waiting for it (stdin and stdout from/to /dev/null); the child is reaped
// in the background. Returns false when it could not be started.
bool start_detached(const std::vector<std::string>& argv);

// The same, telling why a start failed: nothing when the child started, else the system's text
// ("No such file or directory"; "no program given" for an empty argv).
std::optional<std::string> try_start_detached(const std::vector<std::string>& argv);

// Why a program could not be started.
struct StartFailure {
  std::string text;      // the system's text, as try_start_detached gives it
  bool missing = false;  // no such program was found (on PATH, or at the path given)
};

// try_start_detached, telling a missing program from one that is there but failed to start.
std::optional<StartFailure> start_detached_or_why(const std::vector<std::string>& argv);

}  // namespace quillmere::platform
