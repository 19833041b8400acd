#include "platform/tree_size.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/unique_fd.h"

namespace quillmere::platform {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;
constexpr std::size_t kListingBuffer = 64 * 1024;

void add(TreeSize& total, std::uint64_t bytes) {
  std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - total.bytes;
  total.bytes += bytes < room ? bytes : room;
  ++total.files;
}

// One open folder of the walk with the sub-folder names still to enter.
struct Level {
  UniqueFd fd;
  std::vector<std::string> subdirs;
  std::size_t next = 0;
};

bool is_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Reads the whole listing of `level`: regular files are measured now, folders remembered.
// The type from the listing spares a metadata call for everything but regular files; only an
// unknown type costs an extra fstatat (which never follows the entry).
void list_level(Level& level, char* buffer, TreeSize& total) {
  const int fd = level.fd.get();
  for (;;) {
    ssize_t got = ::getdents64(fd, buffer, kListingBuffer);
    if (got <= 0) {
      if (got < 0 && errno == EINTR) continue;
      return;
    }
    for (ssize_t at = 0; at < got;) {
      auto* entry = reinterpret_cast<dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* name = entry->d_name;
      if (is_dot(name)) continue;
      unsigned char type = entry->d_type;
      if (type == DT_DIR) {
        level.subdirs.emplace_back(name);
        continue;
      }
      if (type != DT_REG && type != DT_UNKNOWN) continue;
      struct stat st;
      if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISREG(st.st_mode)) {
        add(total, static_cast<std::uint64_t>(st.st_size));
      } else if (S_ISDIR(st.st_mode)) {
        level.subdirs.emplace_back(name);
      }
    }
  }
}

}  // namespace

TreeSize measure_tree(const std::string& path) {
  TreeSize total;
  UniqueFd root(::open(path.c_str(), kDirFlags));
  if (!root) {
    // Not a folder (or not openable): a regular file is measured through any links.
    struct stat st;
    if (errno == ENOTDIR && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      add(total, static_cast<std::uint64_t>(st.st_size));
    }
    return total;
  }
  auto buffer = std::make_unique<char[]>(kListingBuffer);
  std::vector<Level> stack;
  stack.push_back(Level{std::move(root), {}, 0});
  list_level(stack.back(), buffer.get(), total);
  while (!stack.empty()) {
    Level& top = stack.back();
    if (top.next == top.subdirs.size()) {
      stack.pop_back();
      continue;
    }
    const std::string& name = top.subdirs[top.next++];
    // O_NOFOLLOW: an entry swapped for a link since the listing is not entered.
    UniqueFd child(::openat(top.fd.get(), name.c_str(), kDirFlags | O_NOFOLLOW));
    if (!child) continue;
    stack.push_back(Level{std::move(child), {}, 0});
    list_level(stack.back(), buffer.get(), total);
  }
  return total;
}

}  // namespace quillmere::platform
