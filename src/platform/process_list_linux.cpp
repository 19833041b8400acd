/*
 * Walks /proc and builds one record for each entry whose name is a process id, reading that
 * process's files relative to one open descriptor of /proc. list_processes gets the name through
 * image_name and the arguments through read_small and split_cmdline. A process that exits during
 * the walk stays in the list, with empty fields where its reads failed.
 */
#include "platform/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "platform/unique_fd.h"

namespace quillmere::platform {
namespace {

// Reads until read returns 0, since files in /proc do not report a useful size. An error other
// than EINTR also ends the loop, and the bytes read so far are returned.
std::string read_small(int dir_fd, const std::string& relative) {
  std::string content;
  UniqueFd fd(::openat(dir_fd, relative.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return content;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      content.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  return content;
}

std::optional<std::uint32_t> parse_pid(const char* name) {
  // Turns away "self", and also the leading blanks, signs and zeros that strtoul would accept.
  if (*name < '1' || *name > '9') return std::nullopt;
  char* end = nullptr;
  unsigned long value = std::strtoul(name, &end, 10);
  if (*end != '\0' || value > 0xFFFFFFFFul) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string image_name(int proc_fd, const std::string& pid) {
  char target[4096];
  ssize_t n = ::readlinkat(proc_fd, (pid + "/exe").c_str(), target, sizeof target);
  if (n > 0) {
    // readlinkat adds no terminating NUL, so the view must be bounded by n.
    std::string name = image_name_from_exe(std::string_view(target, static_cast<std::size_t>(n)));
    if (!name.empty()) return name;
  }
  std::string comm = read_small(proc_fd, pid + "/comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

}  // namespace

std::string image_name_from_exe(std::string_view target) {
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.size() >= kDeleted.size() &&
      target.substr(target.size() - kDeleted.size()) == kDeleted) {
    target.remove_suffix(kDeleted.size());
  }
  std::size_t slash = target.rfind('/');
  if (slash != std::string_view::npos) target.remove_prefix(slash + 1);
  return std::string(target);
}

std::vector<std::string> split_cmdline(std::string_view content) {
  std::vector<std::string> args;
  // Only one terminator is dropped, so an empty last argument survives: "a\0\0" gives "a" and "".
  if (!content.empty() && content.back() == '\0') content.remove_suffix(1);
  if (content.empty()) return args;
  for (;;) {
    std::size_t nul = content.find('\0');
    args.emplace_back(content.substr(0, nul));
    if (nul == std::string_view::npos) break;
    content.remove_prefix(nul + 1);
  }
  return args;
}

std::vector<ProcessInfo> list_processes() {
  std::vector<ProcessInfo> processes;
  UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!proc) return processes;
  // The listing gets its own descriptor: closedir closes it, `proc` stays for the reads.
  int listing = ::fcntl(proc.get(), F_DUPFD_CLOEXEC, 0);
  if (listing < 0) return processes;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), &::closedir);
  // fdopendir takes over the descriptor only when it succeeds, so after a failure it must be
  // closed here.
  if (!dir) {
    ::close(listing);
    return processes;
  }
  while (dirent* entry = ::readdir(dir.get())) {
    std::optional<std::uint32_t> pid = parse_pid(entry->d_name);
    if (!pid) continue;
    const std::string id(entry->d_name);
    ProcessInfo info;
    info.pid = *pid;
    info.name = image_name(proc.get(), id);
    info.args = split_cmdline(read_small(proc.get(), id + "/cmdline"));
    processes.push_back(std::move(info));
  }
  return processes;
}

std::uint32_t current_process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

}  // namespace quillmere::platform
