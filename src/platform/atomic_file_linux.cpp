/*
 * Wraps the POSIX file calls and hands failures back as SysError values built from errno and the
 * path concerned, with a default SysError for success. A replacement splits the path, opens the
 * folder, fills a uniquely named sibling, flushes it and renames it within that same folder. A
 * read opens first, checks the type on the open descriptor, then collects blocks until end of
 * file. Both folder makers share one walk down the path and differ only in the mode given to the
 * last component.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>

#include "platform/unique_fd.h"

namespace quillmere::platform {
namespace {

SysError ok() {
  return SysError{};
}

struct Split {
  std::string folder;  // "." for a bare name
  std::string name;
};

// "/a" gives {"/", "a"} and "a/b" gives {"a", "b"}. A trailing slash, as in "a/b/", leaves the
// name empty, which write_file_atomically refuses.
Split split(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  if (slash == 0) return {"/", path.substr(1)};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

std::string temp_name(const std::string& name) {
  // The process id separates processes and the atomic counter separates threads and calls within
  // one. The clock part makes a clash with a file left by an earlier process of the same id
  // unlikely.
  static std::atomic<unsigned long> counter{0};
  auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  return "." + name + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + "-" +
         std::to_string(static_cast<unsigned long long>(ticks) % 1000000007ULL);
}

// Returns 0 or the errno of the failed write, so the caller need not read errno after its own
// cleanup.
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take only part of the data; the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace

FileRead read_whole_file(const std::string& path, std::size_t max_bytes) {
  FileRead result;
  // O_NONBLOCK keeps a FIFO at the path from blocking the open; it is refused below.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd) {
    result.error = sys_error(errno, path);
    // The status starts as kFailed, so the later error returns set only the error.
    result.status = result.error.not_found() ? ReadStatus::kNotFound : ReadStatus::kFailed;
    return result;
  }
  struct stat st {};
  // Asking the descriptor rather than the path means the file checked is the very one read, even
  // if the path is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) {
    result.error = sys_error(errno, path);
    return result;
  }
  if (S_ISDIR(st.st_mode)) {
    result.error = sys_error(EISDIR, path);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = sys_error(EINVAL, path);
    return result;
  }
  std::string bytes;
  // The reported size only spares reallocations. The loop below reads to the real end, so a size
  // of 0 or a file that changes is handled too.
  if (st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) <= max_bytes) {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = sys_error(errno, path);
      return result;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    // With a limit of 10, a file of 10 bytes passes and one of 11 is refused; the partial text is
    // dropped because result.bytes is set only on success.
    if (bytes.size() > max_bytes) {
      result.error = sys_error(EFBIG, path);
      return result;
    }
  }
  result.status = ReadStatus::kOk;
  result.bytes = std::move(bytes);
  return result;
}

SysError write_file_atomically(const std::string& path, std::string_view bytes) {
  Split parts = split(path);
  if (parts.name.empty() || parts.name == "." || parts.name == "..") {
    return sys_error(EISDIR, path);
  }
  // Holding the folder open keeps the create, rename and unlink in one folder, even if the path to
  // it changes in between.
  UniqueFd folder(::open(parts.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return sys_error(errno, parts.folder);

  std::string temp;
  UniqueFd fd;
  // O_EXCL makes the open fail rather than reuse an existing file, so a taken name only costs
  // another try; other errors end the attempt at once.
  for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
    temp = temp_name(parts.name);
    fd = UniqueFd(::openat(folder.get(), temp.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0666));
    if (!fd && errno != EEXIST) return sys_error(errno, path);
  }
  if (!fd) return sys_error(EEXIST, path);

  // The code comes in by value because closing and unlinking may overwrite errno.
  auto fail = [&](int code) {
    fd.reset();
    ::unlinkat(folder.get(), temp.c_str(), 0);
    return sys_error(code, path);
  };
  if (int err = write_all(fd.get(), bytes); err != 0) return fail(err);
  // The flush must come before the rename, or a crash could leave the final name on a file whose
  // data never reached the disk.
  if (::fsync(fd.get()) != 0) return fail(errno);
  // fsync has already reported any late write error, so close() cannot add one that matters.
  fd.reset();
  if (::renameat(folder.get(), temp.c_str(), folder.get(), parts.name.c_str()) != 0) {
    // Saved before unlinkat can change it.
    int err = errno;
    ::unlinkat(folder.get(), temp.c_str(), 0);
    return sys_error(err, path);
  }
  // The folder is not flushed: after a crash the name holds the old content or the new, both
  // complete, and a flush per save would double the cost of every statistics update.
  return ok();
}

SysError rename_file(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return sys_error(errno, from);
  return ok();
}

SysError remove_file(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return sys_error(errno, path);
  return ok();
}

namespace {

// Makes the prefixes from the top down: "/a/b" tries "/a" with 0777, then "/a/b" with last_mode.
// Searching from pos + 1 steps over the leading slash, and a prefix ending in a slash, as from
// "a//b", is skipped.
SysError create_folders_with_mode(const std::string& path, mode_t last_mode) {
  if (path.empty()) return sys_error(ENOENT, path);
  std::size_t pos = 0;
  for (;;) {
    pos = path.find('/', pos + 1);
    std::string prefix = path.substr(0, pos);
    bool last = pos == std::string::npos;
    if (!prefix.empty() && prefix.back() != '/') {
      // Trying mkdir before looking means a folder made by another process at the same moment
      // still counts as success. stat follows links, so a link to a folder passes while a plain
      // file gives ENOTDIR.
      if (::mkdir(prefix.c_str(), last ? last_mode : 0777) != 0) {
        int err = errno;
        if (err != EEXIST) return sys_error(err, prefix);
        struct stat st {};
        if (::stat(prefix.c_str(), &st) != 0) return sys_error(errno, prefix);
        if (!S_ISDIR(st.st_mode)) return sys_error(ENOTDIR, prefix);
      }
    }
    if (last) break;
  }
  return ok();
}

}  // namespace

SysError create_folders(const std::string& path) {
  return create_folders_with_mode(path, 0777);
}

SysError create_private_folders(const std::string& path) {
  return create_folders_with_mode(path, 0700);
}

}  // namespace quillmere::platform
