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

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
constexpr std::size_t kListingBuffer = 64 * 1024;

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - a;
  return a + (b < room ? b : room);
}

// A sub-folder still to enter, and whether it lies below (or is) a marked folder.
struct Pending {
  std::string name;
  bool marked = false;
};

// One open folder of the walk with the sub-folders still to enter.
struct Level {
  UniqueFd fd;
  bool marked = false;
  std::vector<Pending> subdirs;
  std::size_t next = 0;
};

bool is_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class Walk {
 public:
  Walk(const TreeWalkOptions& options, dev_t device)
      : options_(options), device_(device), buffer_(std::make_unique<char[]>(kListingBuffer)) {}

  void run(UniqueFd root) {
    std::vector<Level> stack;
    stack.push_back(Level{std::move(root), false, {}, 0});
    list_level(stack.back());
    while (!stack.empty()) {
      Level& top = stack.back();
      if (top.next == top.subdirs.size()) {
        stack.pop_back();
        continue;
      }
      const Pending& pending = top.subdirs[top.next++];
      // O_NOFOLLOW: an entry swapped for a link since the listing is not entered.
      UniqueFd child(::openat(top.fd.get(), pending.name.c_str(), kDirFlags));
      if (!child) continue;
      struct stat st;
      // A mount point lies on another file system: what it holds is not this tree's.
      if (::fstat(child.get(), &st) != 0 || st.st_dev != device_) continue;
      stack.push_back(Level{std::move(child), pending.marked, {}, 0});
      list_level(stack.back());
    }
  }

  const TreeSize& total() const { return total_; }

 private:
  void add_file(std::uint64_t length, bool marked) {
    total_.bytes = saturating_sum(total_.bytes, length);
    total_.files = saturating_sum(total_.files, 1);
    if (marked) total_.marked_bytes = saturating_sum(total_.marked_bytes, length);
  }

  bool marked(bool parent_marked, const char* name) const {
    return parent_marked || (options_.is_marked && options_.is_marked(name));
  }

  // Reads the whole listing of `level`: regular files are measured now, folders remembered.
  // The listing's type spares a metadata call for links, folders and special files; regular
  // and unknown entries are read with fstatat, which never follows the entry.
  void list_level(Level& level) {
    const int fd = level.fd.get();
    char* buffer = buffer_.get();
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
        const unsigned char type = entry->d_type;
        if (type == DT_LNK) continue;
        if (type == DT_DIR) {
          add_folder(level, name);
          continue;
        }
        if (type != DT_REG && type != DT_UNKNOWN) {
          total_.others = saturating_sum(total_.others, 1);
          continue;
        }
        struct stat st;
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
          add_folder(level, name);
        } else if (S_ISREG(st.st_mode)) {
          add_file(static_cast<std::uint64_t>(st.st_size), marked(level.marked, name));
        } else if (!S_ISLNK(st.st_mode)) {
          total_.others = saturating_sum(total_.others, 1);
        }
      }
    }
  }

  void add_folder(Level& level, const char* name) {
    total_.folders = saturating_sum(total_.folders, 1);
    level.subdirs.push_back(Pending{name, marked(level.marked, name)});
  }

  const TreeWalkOptions& options_;
  const dev_t device_;
  std::unique_ptr<char[]> buffer_;
  TreeSize total_;
};

}  // namespace

TreeSize measure_tree(const std::string& path, const TreeWalkOptions& options) {
  TreeSize total;
  // A trailing "/" would make the system follow a final link.
  std::string own = path;
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  UniqueFd root(::open(own.c_str(), kDirFlags));
  if (!root) {
    // Not a folder: a regular file is measured, a link or anything else is nothing.
    struct stat st;
    if (!options.folders_only && ::fstatat(AT_FDCWD, own.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(st.st_mode)) {
      total.bytes = static_cast<std::uint64_t>(st.st_size);
      total.files = 1;
    }
    return total;
  }
  struct stat st;
  if (::fstat(root.get(), &st) != 0) return total;
  if (options.skip_mounted_root) {
    struct stat above;
    // ".." of a mount's root is the folder the mount sits on, on the file system below it.
    if (::fstatat(root.get(), "..", &above, 0) != 0 || above.st_dev != st.st_dev) return total;
  }
  Walk walk(options, st.st_dev);
  walk.run(std::move(root));
  return walk.total();
}

}  // namespace quillmere::platform
