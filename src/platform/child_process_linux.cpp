#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/unique_fd.h"

extern char** environ;

namespace quillmere::platform {
namespace {

// Owns the spawn attributes and file actions for one start.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::string_view env_name(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

// Our environment without GIT_* (an inherited GIT_DIR or GIT_WORK_TREE would point every
// `git -C` at another repository), then `extra` replacing entries of the same name.
std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    std::string_view name = env_name(text);
    if (name.substr(0, 4) == "GIT_") continue;
    bool replaced = false;
    for (const std::string& add : extra) replaced = replaced || env_name(add) == name;
    if (!replaced) env.emplace_back(text);
  }
  for (const std::string& add : extra) env.push_back(add);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  result.reserve(strings.size() + 1);
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

// Children start with default signal handling and an empty mask whatever ours are (an
// ignored SIGPIPE would otherwise be inherited).
void reset_signals(posix_spawnattr_t& attr, bool own_group) {
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigdefault(&attr, &all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (own_group) {
    // Its own process group, so the time limit also ends whatever the child started.
    flags |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setpgroup(&attr, 0);
  }
  posix_spawnattr_setflags(&attr, flags);
}

int wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Reads what `fd` has into `sink` (or drops it when `sink` is null). Returns false when the
// sink would grow past `limit`; what fits is kept.
bool append_from(UniqueFd& fd, std::string* sink, std::size_t limit) {
  char buffer[65536];
  ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
  if (n > 0) {
    if (!sink) return true;
    const std::size_t room = limit - std::min(limit, sink->size());
    const auto got = static_cast<std::size_t>(n);
    sink->append(buffer, std::min(got, room));
    if (got > room) return false;
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    fd.reset();
  }
  return true;
}

}  // namespace

ChildResult run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
  ChildResult result;
  if (argv.empty()) {
    result.error = "no program given";
    return result;
  }
  int out_pipe[2];
  int err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  UniqueFd out_read(out_pipe[0]);
  UniqueFd out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  UniqueFd err_read(err_pipe[0]);
  UniqueFd err_write(err_pipe[1]);

  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&setup.actions, out_write.get(), 1);
  posix_spawn_file_actions_adddup2(&setup.actions, err_write.get(), 2);
  // Descriptors opened elsewhere without O_CLOEXEC must not leak into the child either.
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (options.cwd) posix_spawn_file_actions_addchdir_np(&setup.actions, options.cwd->c_str());
  reset_signals(setup.attr, true);

  std::vector<std::string> args = argv;
  std::vector<char*> arg_ptrs = pointers(args);
  std::vector<std::string> env = child_environment(options.extra_env);
  std::vector<char*> env_ptrs = pointers(env);

  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, args[0].c_str(), &setup.actions, &setup.attr, arg_ptrs.data(),
                          env_ptrs.data());
  if (rc != 0) {
    result.error = std::strerror(rc);
    result.missing = rc == ENOENT;
    return result;
  }
  result.started = true;
  out_write.reset();
  err_write.reset();

  const auto deadline = std::chrono::steady_clock::now() + options.timeout;
  while (out_read || err_read) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      break;
    }
    pollfd fds[2];
    nfds_t count = 0;
    if (out_read) fds[count++] = {out_read.get(), POLLIN, 0};
    if (err_read) fds[count++] = {err_read.get(), POLLIN, 0};
    int wait_ms = left.count() > 60000 ? 60000 : static_cast<int>(left.count()) + 1;
    int ready = ::poll(fds, count, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      // Polling itself broke: stop reading rather than spin; the child is ended below.
      result.timed_out = true;
      break;
    }
    for (nfds_t i = 0; i < count && !result.overflowed; ++i) {
      if (fds[i].revents == 0) continue;
      if (out_read && fds[i].fd == out_read.get()) {
        result.overflowed = !append_from(out_read, &result.out, options.max_output);
      } else if (err_read && fds[i].fd == err_read.get()) {
        result.overflowed = !append_from(err_read, options.capture_stderr ? &result.err : nullptr,
                                         options.max_output);
      }
    }
    if (result.overflowed) break;
  }

  if (!result.timed_out && !result.overflowed) {
    // Both streams closed; the child may still be running (it closed them itself), so the
    // wait keeps honouring the time limit.
    int status = 0;
    auto pause = std::chrono::microseconds(50);
    for (;;) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
        return result;
      }
      if (done < 0 && errno != EINTR) return result;
      if (std::chrono::steady_clock::now() >= deadline) {
        result.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(pause);
      if (pause < std::chrono::milliseconds(10)) pause *= 2;
    }
  }
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  wait_for(pid);
  result.exit_code = -1;
  return result;
}

bool start_detached(const std::vector<std::string>& argv) {
  return !try_start_detached(argv).has_value();
}

std::optional<std::string> try_start_detached(const std::vector<std::string>& argv) {
  std::optional<StartFailure> failure = start_detached_or_why(argv);
  if (!failure) return std::nullopt;
  return std::move(failure->text);
}

std::optional<StartFailure> start_detached_or_why(const std::vector<std::string>& argv) {
  if (argv.empty()) return StartFailure{"no program given", false};
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(&setup.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&setup.actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  reset_signals(setup.attr, false);

  std::vector<std::string> args = argv;
  std::vector<char*> arg_ptrs = pointers(args);
  std::vector<std::string> env = child_environment({});
  std::vector<char*> env_ptrs = pointers(env);
  pid_t pid = 0;
  const int rc = ::posix_spawnp(&pid, args[0].c_str(), &setup.actions, &setup.attr, arg_ptrs.data(),
                                env_ptrs.data());
  if (rc != 0) return StartFailure{std::strerror(rc), rc == ENOENT};
  try {
    std::thread([pid] { wait_for(pid); }).detach();
  } catch (...) {
    // No thread to reap it: the child stays a zombie until we exit, which is harmless.
  }
  return std::nullopt;
}

}  // namespace quillmere::platform
