#include "platform/tree_deleter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <vector>

#include "platform/entry_path.h"
#include "platform/entry_walk.h"
#include "platform/errors.h"
#include "platform/mounts.h"
#include "platform/unique_fd.h"

namespace quillmere::platform {
namespace {

struct CloseDir {
  void operator()(DIR* stream) const { ::closedir(stream); }
};

constexpr int kOpenDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

RemoveResult failed(const std::string& path, const std::string& reason) {
  return {RemoveOutcome::kFailed, path + ": " + reason};
}

std::string join(const std::string& parent, const std::string& name) {
  return parent == "/" ? "/" + name : parent + "/" + name;
}

// True when the open folder `fd` is the root of a mount. A bind mount keeps the device number
// and may be missing from the mount table (no /proc, or mounted after it was read), so the
// folder's own mark is asked; kernels without the mark answer false.
bool is_mount_root(int fd) {
  struct statx attributes;
  if (::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_TYPE, &attributes) != 0) {
    return false;
  }
  return (attributes.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (attributes.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

// Empties one folder through descriptors only, never leaving the file system `dev`.
class Walker {
 public:
  explicit Walker(dev_t dev) : dev_(dev) {}

  // Removes everything inside the open folder `dir` (shown as `dir_path` in errors).
  bool empty_folder(int dir, const std::string& dir_path) {
    std::vector<std::string> names;
    if (!list(dir, dir_path, names)) return false;
    for (const std::string& name : names) {
      if (!remove_entry(dir, name, join(dir_path, name))) return false;
    }
    return true;
  }

  // Removes the entry `name` of the open folder `dir`, a folder with all its contents.
  bool remove_entry(int dir, const std::string& name, const std::string& path) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT || fail(path, error_text(errno));
    }
    if (!S_ISDIR(st.st_mode)) {
      if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) return true;
      // A folder swapped in after the look: handle it as a folder below.
      if (errno != EISDIR) return fail(path, error_text(errno));
    }
    UniqueFd child(::openat(dir, name.c_str(), kOpenDirFlags));
    if (!child) {
      int error = errno;
      if (error == ENOENT) return true;
      // A link or file swapped in for the folder: it is removed as what it is now, not entered.
      if (error == ELOOP || error == ENOTDIR) {
        if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) return true;
        return fail(path, error_text(errno));
      }
      return fail(path, error_text(error));
    }
    struct stat opened;
    if (::fstat(child.get(), &opened) != 0) return fail(path, error_text(errno));
    if (opened.st_dev != dev_ || is_mount_root(child.get())) {
      return fail(path, "another file system is mounted here; not crossing into it");
    }
    if (!empty_folder(child.get(), path)) return false;
    child.reset();
    if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
    return fail(path, error_text(errno));
  }

  const std::string& error() const { return error_; }

 private:
  bool list(int dir, const std::string& dir_path, std::vector<std::string>& names) {
    int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return fail(dir_path, error_text(errno));
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
      int error = errno;
      ::close(copy);
      return fail(dir_path, error_text(error));
    }
    std::unique_ptr<DIR, CloseDir> owner(stream);
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
      std::string name(entry->d_name);
      if (name != "." && name != "..") names.push_back(std::move(name));
      errno = 0;
    }
    if (errno != 0) return fail(dir_path, error_text(errno));
    return true;
  }

  bool fail(const std::string& path, const std::string& reason) {
    error_ = path + ": " + reason;
    return false;
  }

  dev_t dev_;
  std::string error_;
};

}  // namespace

RemoveResult remove_tree(const std::string& path, const EntryWalk& walk) {
  EntryParent parent = open_entry_parent(path, walk);
  switch (parent.outcome) {
    case WalkOutcome::kOpened:
      break;
    case WalkOutcome::kGone:
      return {RemoveOutcome::kGone, {}};
    case WalkOutcome::kRefused:
    case WalkOutcome::kFailed:
      return {RemoveOutcome::kFailed, parent.error};
  }
  const std::string& name = parent.name;
  struct stat st;
  if (::fstatat(parent.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {RemoveOutcome::kGone, {}};
    return failed(path, error_text(errno));
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlinkat(parent.folder.get(), name.c_str(), 0) == 0) {
      return {RemoveOutcome::kRemoved, {}};
    }
    if (errno == ENOENT) return {RemoveOutcome::kGone, {}};
    return failed(path, error_text(errno));
  }
  struct stat parent_st;
  if (::fstat(parent.folder.get(), &parent_st) != 0) return failed(path, error_text(errno));
  if (parent_st.st_dev != st.st_dev) {
    return failed(path, "is a mount point; not removing a mounted file system");
  }
  // Bind mounts keep the device number, so the mount table is asked as well, before any removal.
  if (std::optional<std::string> mount =
          mount_at_or_below(join(parent.folder_path, name), mount_points())) {
    return failed(*mount, "another file system is mounted here; not crossing into it");
  }

  Walker walker(st.st_dev);
  if (!walker.remove_entry(parent.folder.get(), name, path)) {
    return {RemoveOutcome::kFailed, walker.error()};
  }
  return {RemoveOutcome::kRemoved, {}};
}

}  // namespace quillmere::platform
