#include "platform/tree_deleter.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/entry_path.h"
#include "platform/entry_walk.h"
#include "platform/errors.h"
#include "platform/known_folders.h"
#include "platform/mounts.h"
#include "platform/unique_fd.h"

namespace quillmere::platform {
namespace {

struct CloseDir {
  void operator()(DIR* stream) const { ::closedir(stream); }
};

constexpr int kOpenDirFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// A result of `outcome` with no failure to tell.
RemoveResult ended(RemoveOutcome outcome) {
  RemoveResult result;
  result.outcome = outcome;
  return result;
}

RemoveResult failed(const std::string& path, const std::string& reason, int code = 0) {
  return {RemoveOutcome::kFailed, path + ": " + reason, path, code};
}

// The failure of the call about `path` that set errno value `code`.
RemoveResult failed(const std::string& path, int code) {
  return failed(path, error_text(code), code);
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

constexpr const char* kChangedText = "is no longer the entry that was checked; not removing it";

EntryId identity(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// How many folder descriptors a removal holds at most while it walks down; a deeper tree is
// walked with the shallower ones closed and opened again on the way back up.
constexpr std::size_t kMaxHeldFolders = 16;

// Why the entry `name` of the open folder `dir` (looked at as `folder`) cannot be removed by
// this caller, or nothing: the immutable or append-only attribute, or another user's entry in
// a folder with the sticky bit that the caller (not root) does not own either.
std::optional<std::string> entry_blocker(int dir, const std::string& name,
                                         const struct stat& folder) {
  struct statx attributes;
  if (::statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_UID, &attributes) != 0) {
    return errno == ENOENT ? std::nullopt : std::optional<std::string>(error_text(errno));
  }
  const auto has = [&](std::uint64_t attribute) {
    return (attributes.stx_attributes_mask & attribute) != 0 &&
           (attributes.stx_attributes & attribute) != 0;
  };
  if (has(STATX_ATTR_IMMUTABLE)) return "is immutable (chattr +i)";
  if (has(STATX_ATTR_APPEND)) return "is append-only (chattr +a)";
  const uid_t caller = ::geteuid();
  if ((folder.st_mode & S_ISVTX) != 0 && caller != 0 && attributes.stx_uid != caller &&
      folder.st_uid != caller) {
    return "belongs to another user in a folder with the sticky bit";
  }
  return std::nullopt;
}

// Why this caller may not remove entries of the open folder `dir`, or nothing.
std::optional<std::string> folder_blocker(int dir) {
  if (::faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) == 0) return std::nullopt;
  return "its entries cannot be removed by this user (" + error_text(errno) + ")";
}

// Removes a folder tree through descriptors only, never leaving the file system `dev` and never
// holding more than kMaxHeldFolders descriptors of its own, however deep the tree. Checking
// only, it walks the tree the same way and removes nothing, stopping at the first entry that
// cannot go.
class TreeRemover {
 public:
  // `base` is the open folder holding the tree's top folder, shown as `base_path` in errors.
  TreeRemover(int base, std::string base_path, dev_t dev, const RemoveTreeOptions& options,
              bool check_only)
      : base_(base),
        base_path_(std::move(base_path)),
        dev_(dev),
        options_(options),
        check_only_(check_only) {}

  // Removes (or checks) the folder `name` of the base folder with everything in it; with
  // `expected`, only when the folder opened has that identity.
  bool remove_folder(const std::string& name, const std::optional<EntryId>& expected) {
    if (!enter(base_, name, expected)) return false;
    while (!levels_.empty()) {
      Level& top = levels_.back();
      if (top.next < top.names.size()) {
        // A copy: entering a folder below grows levels_ and moves `top`.
        const std::string child = top.names[top.next++];
        if (!remove_entry(child)) return false;
      } else if (!leave()) {
        return false;
      }
    }
    return true;
  }

  const std::string& error() const { return error_; }
  // The entry the failure concerns and the errno value of the call that failed (0: a check).
  const std::string& error_path() const { return error_path_; }
  int error_code() const { return error_code_; }
  // True when the top folder was gone when it was to be opened.
  bool gone() const { return gone_; }

 private:
  // One folder on the way down from the tree's top folder.
  struct Level {
    std::string name;  // its name in the folder above
    dev_t dev = 0;     // what was opened, to recognise it when it is opened again
    ino_t ino = 0;
    struct stat st {};               // the folder as it was opened
    UniqueFd fd;                     // closed while too many deeper folders are open
    std::vector<std::string> names;  // its entries, listed when it was entered
    std::size_t next = 0;            // the first entry not yet removed
  };

  // The path of the deepest folder entered, for errors.
  std::string current_path() const {
    std::string path = base_path_;
    for (const Level& level : levels_) path = join_path(path, level.name);
    return path;
  }

  // Removes the entry `name` of the deepest folder; a folder is entered (removed later).
  bool remove_entry(const std::string& name) {
    int dir = levels_.back().fd.get();
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT || fail(join_path(current_path(), name), errno);
    }
    if (check_only_) {
      if (std::optional<std::string> why = entry_blocker(dir, name, levels_.back().st)) {
        return fail(join_path(current_path(), name), *why);
      }
      return !S_ISDIR(st.st_mode) || enter(dir, name);
    }
    if (!S_ISDIR(st.st_mode)) {
      if (options_.on_step) options_.on_step(TreeStep::kRemoving, join_path(current_path(), name));
      if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) return true;
      // A folder swapped in after the look: handle it as a folder below.
      if (errno != EISDIR) return fail(join_path(current_path(), name), errno);
    }
    return enter(dir, name);
  }

  // Opens the folder `name` of the open folder `dir` and lists it as the new deepest level.
  // With `expected`, the folder opened must have that identity; nothing else is removed instead.
  bool enter(int dir, const std::string& name, const std::optional<EntryId>& expected = {}) {
    UniqueFd child(::openat(dir, name.c_str(), kOpenDirFlags));
    if (!child) {
      int error = errno;
      if (error == ENOENT) {
        // The top folder vanished after the look at it: removed by someone else, not here.
        if (levels_.empty()) gone_ = true;
        return !levels_.empty();
      }
      // Checking only: whatever it is now, the removal will see it again.
      if (check_only_ && (error == ELOOP || error == ENOTDIR)) return true;
      if (expected && (error == ELOOP || error == ENOTDIR)) {
        return fail(join_path(current_path(), name), kChangedText);
      }
      // A link or file swapped in for the folder: it is removed as what it is now, not entered.
      if (error == ELOOP || error == ENOTDIR) {
        if (::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT) return true;
        return fail(join_path(current_path(), name), errno);
      }
      return fail(join_path(current_path(), name), error);
    }
    struct stat opened;
    if (::fstat(child.get(), &opened) != 0) {
      return fail(join_path(current_path(), name), errno);
    }
    if (expected && identity(opened) != *expected) {
      return fail(join_path(current_path(), name), kChangedText);
    }
    if (opened.st_dev != dev_ || is_mount_root(child.get())) {
      return fail(join_path(current_path(), name),
                  "another file system is mounted here; not crossing into it");
    }
    Level level;
    level.name = name;
    level.dev = opened.st_dev;
    level.ino = opened.st_ino;
    level.st = opened;
    level.fd = std::move(child);
    levels_.push_back(std::move(level));
    Level& entered = levels_.back();
    if (!list(entered.fd.get(), entered.names)) return false;
    if (check_only_ && !entered.names.empty()) {
      if (std::optional<std::string> why = folder_blocker(entered.fd.get())) {
        return fail(current_path(), *why);
      }
    }
    if (levels_.size() == 1 && !options_.last.empty()) {
      std::stable_partition(entered.names.begin(), entered.names.end(),
                            [&](const std::string& n) { return n != options_.last; });
    }
    // Only the deepest folders stay open; the others are found again through "..".
    if (levels_.size() - held_from_ > kMaxHeldFolders) levels_[held_from_++].fd.reset();
    return true;
  }

  // Removes the deepest folder, now empty, from the folder above it.
  bool leave() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    int above = base_;
    if (!levels_.empty()) {
      Level& up = levels_.back();
      if (!up.fd) {
        // ".." is never a link; its identity shows whether the folder is still where it was.
        UniqueFd reopened(::openat(done.fd.get(), "..", kOpenDirFlags));
        struct stat st;
        if (!reopened || ::fstat(reopened.get(), &st) != 0) {
          return fail(current_path(), errno);
        }
        if (st.st_dev != up.dev || st.st_ino != up.ino) {
          return fail(join_path(current_path(), done.name),
                      "was moved during the removal; not going on");
        }
        up.fd = std::move(reopened);
        held_from_ = levels_.size() - 1;
      }
      above = up.fd.get();
    }
    if (held_from_ > levels_.size()) held_from_ = levels_.size();
    done.fd.reset();
    if (check_only_) return true;
    if (options_.on_step) {
      options_.on_step(TreeStep::kRemoving, join_path(current_path(), done.name));
    }
    if (::unlinkat(above, done.name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
    return fail(join_path(current_path(), done.name), errno);
  }

  bool list(int dir, std::vector<std::string>& names) {
    int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return fail(current_path(), errno);
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
      int error = errno;
      ::close(copy);
      return fail(current_path(), error);
    }
    std::unique_ptr<DIR, CloseDir> owner(stream);
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
      std::string name(entry->d_name);
      if (name != "." && name != "..") names.push_back(std::move(name));
      errno = 0;
    }
    if (errno != 0) return fail(current_path(), errno);
    return true;
  }

  bool fail(const std::string& path, const std::string& reason, int code = 0) {
    error_ = path + ": " + reason + (check_only_ ? "; nothing was removed" : "");
    error_path_ = path;
    error_code_ = code;
    return false;
  }

  // The failure of the call about `path` that set errno value `code`.
  bool fail(const std::string& path, int code) { return fail(path, error_text(code), code); }

  int base_;
  std::string base_path_;
  dev_t dev_;
  const RemoveTreeOptions& options_;
  bool check_only_;
  bool gone_ = false;
  std::vector<Level> levels_;
  std::size_t held_from_ = 0;  // levels_[held_from_..] hold open descriptors
  std::string error_;
  std::string error_path_;
  int error_code_ = 0;
};

}  // namespace

RemoveResult remove_tree(const std::string& path, const EntryWalk& walk,
                         const std::optional<EntryId>& expected, const RemoveTreeOptions& options) {
  EntryParent parent = open_entry_parent(path, walk);
  switch (parent.outcome) {
    case WalkOutcome::kOpened:
      break;
    case WalkOutcome::kGone:
      return ended(RemoveOutcome::kGone);
    case WalkOutcome::kRefused:
    case WalkOutcome::kFailed:
      return {RemoveOutcome::kFailed, parent.error, {}, 0};
  }
  const std::string& name = parent.name;
  struct stat st;
  if (::fstatat(parent.folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return ended(RemoveOutcome::kGone);
    return failed(path, errno);
  }
  if (expected && identity(st) != *expected) return failed(path, kChangedText);
  if (options.on_step) options.on_step(TreeStep::kLooked, path);
  struct stat parent_st;
  if (::fstat(parent.folder.get(), &parent_st) != 0) return failed(path, errno);
  if (options.check_first) {
    if (std::optional<std::string> why = entry_blocker(parent.folder.get(), name, parent_st)) {
      return failed(path, *why + "; nothing was removed");
    }
    if (std::optional<std::string> why = folder_blocker(parent.folder.get())) {
      return failed(parent.folder_path, *why + "; nothing was removed");
    }
  }
  if (!S_ISDIR(st.st_mode)) {
    if (options.on_step) options.on_step(TreeStep::kRemoving, path);
    if (::unlinkat(parent.folder.get(), name.c_str(), 0) == 0) {
      return ended(RemoveOutcome::kRemoved);
    }
    if (errno == ENOENT) return ended(RemoveOutcome::kGone);
    return failed(path, errno);
  }
  if (parent_st.st_dev != st.st_dev) {
    return failed(path, "is a mount point; not removing a mounted file system");
  }
  // Bind mounts keep the device number, so the mount table is asked as well, before any removal.
  if (std::optional<std::string> mount =
          mount_at_or_below(join_path(parent.folder_path, name), mount_points())) {
    return failed(*mount, "another file system is mounted here; not crossing into it");
  }

  const std::optional<EntryPath> entry = split_entry_path(path);
  const std::string base_path = entry ? entry->parent : parent.folder_path;
  for (bool check_only : {true, false}) {
    if (check_only && !options.check_first) continue;
    TreeRemover remover(parent.folder.get(), base_path, st.st_dev, options, check_only);
    if (!remover.remove_folder(name, expected)) {
      if (remover.gone()) return ended(RemoveOutcome::kGone);
      return {RemoveOutcome::kFailed, remover.error(), remover.error_path(), remover.error_code()};
    }
  }
  return ended(RemoveOutcome::kRemoved);
}

}  // namespace quillmere::platform
