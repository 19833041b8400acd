#include "platform/tree_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/unique_fd.h"

namespace quillmere::platform {
namespace {

constexpr int kDirFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
constexpr std::size_t kListingBuffer = 64 * 1024;

// The last write of `st` in whole Unix seconds; 0 before 1970.
std::int64_t write_time(const struct stat& st) {
  return st.st_mtim.tv_sec > 0 ? static_cast<std::int64_t>(st.st_mtim.tv_sec) : 0;
}

bool is_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// One name of a listing: where it starts in the level's name buffer and its listed type.
struct Listed {
  std::size_t offset = 0;
  std::size_t length = 0;
  unsigned char type = DT_UNKNOWN;
};

// One open folder of the walk: its whole listing, read before anything below it is entered,
// and the next entry to report.
struct Level {
  UniqueFd fd;
  std::size_t depth = 0;        // the folder's own depth (0 for the root)
  std::size_t path_length = 0;  // length of the relative path prefix of its entries
  std::string names;
  std::vector<Listed> listed;
  std::size_t next = 0;
};

class Walk {
 public:
  Walk(const TreeWalkOptions& options, dev_t device,
       const std::function<WalkStep(const TreeEntry&)>& visit)
      : options_(options),
        device_(device),
        visit_(visit),
        buffer_(std::make_unique<char[]>(kListingBuffer)) {}

  void run(UniqueFd root) {
    std::vector<Level> stack;
    stack.push_back(Level{std::move(root), 0, 0, {}, {}, 0});
    list(stack.back());
    while (!stack.empty()) {
      Level& top = stack.back();
      if (top.next == top.listed.size()) {
        stack.pop_back();
        continue;
      }
      const Listed listed = top.listed[top.next++];
      const std::string_view name(top.names.data() + listed.offset, listed.length);
      path_.resize(top.path_length);
      path_.append(name);
      if (UniqueFd child = report(top, name, listed.type)) {
        const std::size_t depth = top.depth + 1;
        const std::size_t prefix = path_.size() + 1;
        path_.push_back('/');
        stack.push_back(Level{std::move(child), depth, prefix, {}, {}, 0});
        list(stack.back());
      }
    }
  }

 private:
  // Reports one entry of `level` (`name` ends in a NUL byte); returns the folder to enter next,
  // or nothing.
  UniqueFd report(const Level& level, std::string_view name, unsigned char type) {
    TreeEntry entry;
    entry.name = name;
    entry.relative_path = path_;
    entry.depth = level.depth + 1;
    // The listing's type spares a metadata call for links, folders and special files; regular
    // and unknown entries are read with fstatat, which never follows the entry.
    switch (type) {
      case DT_LNK:
        entry.kind = TreeEntryKind::kLink;
        break;
      case DT_DIR:
        entry.kind = TreeEntryKind::kFolder;
        break;
      case DT_REG:
      case DT_UNKNOWN: {
        struct stat st;
        if (::fstatat(level.fd.get(), name.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
          return {};
        }
        if (S_ISREG(st.st_mode)) {
          entry.kind = TreeEntryKind::kFile;
          entry.size = static_cast<std::uint64_t>(st.st_size);
          entry.mtime = write_time(st);
        } else if (S_ISDIR(st.st_mode)) {
          entry.kind = TreeEntryKind::kFolder;
        } else if (S_ISLNK(st.st_mode)) {
          entry.kind = TreeEntryKind::kLink;
        }
        break;
      }
      default:
        break;
    }
    if (entry.kind != TreeEntryKind::kFolder) {
      visit_(entry);
      return {};
    }
    UniqueFd child;
    if (entry.depth < options_.max_depth) {
      // O_NOFOLLOW: an entry swapped for a link since the listing is not entered.
      child = UniqueFd(::openat(level.fd.get(), name.data(), kDirFlags));
      struct stat st;
      if (child && ::fstat(child.get(), &st) != 0) child = UniqueFd();
      if (child) entry.mtime = write_time(st);
      // A mount point lies on another file system: what it holds is not this tree's.
      if (child && st.st_dev != device_) {
        entry.other_device = true;
        if (options_.same_device) child = UniqueFd();
      }
    }
    if (visit_(entry) != WalkStep::kDescend) return {};
    return child;
  }

  // Reads the whole listing of `level`.
  void list(Level& level) {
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
        const std::string_view own(name);
        level.listed.push_back(Listed{level.names.size(), own.size(), entry->d_type});
        level.names.append(own);
        level.names.push_back('\0');  // so that a name's view can go to the system as it is
      }
    }
  }

  const TreeWalkOptions& options_;
  const dev_t device_;
  const std::function<WalkStep(const TreeEntry&)>& visit_;
  std::unique_ptr<char[]> buffer_;
  std::string path_;
};

}  // namespace

TreeRoot walk_tree(const std::string& root, const TreeWalkOptions& options,
                   const std::function<WalkStep(const TreeEntry&)>& visit) {
  TreeRoot result;
  // A trailing "/" would make the system follow a final link.
  std::string own = root;
  while (own.size() > 1 && own.back() == '/') own.pop_back();
  struct stat st;
  UniqueFd folder(::open(own.c_str(), kDirFlags));
  if (!folder || ::fstat(folder.get(), &st) != 0) {
    if (::fstatat(AT_FDCWD, own.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return result;
    result.exists = true;
    if (S_ISREG(st.st_mode)) {
      result.kind = TreeEntryKind::kFile;
      result.size = static_cast<std::uint64_t>(st.st_size);
    } else if (S_ISDIR(st.st_mode)) {
      result.kind = TreeEntryKind::kFolder;  // a folder that cannot be opened: nothing walked
    } else if (S_ISLNK(st.st_mode)) {
      result.kind = TreeEntryKind::kLink;
    }
    return result;
  }
  result.exists = true;
  result.kind = TreeEntryKind::kFolder;
  if (options.max_depth == 0) return result;
  Walk walk(options, st.st_dev, visit);
  walk.run(std::move(folder));
  return result;
}

}  // namespace quillmere::platform
