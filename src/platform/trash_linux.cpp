#include "platform/trash.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <optional>

#include "platform/entry_path.h"
#include "platform/entry_walk.h"
#include "platform/errors.h"
#include "platform/known_folders.h"
#include "platform/mounts.h"
#include "platform/unique_fd.h"

namespace quillmere::platform {
namespace {

constexpr std::size_t kMaxNameBytes = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";
constexpr int kMaxNameAttempts = 10000;

TrashResult failure(std::string error) {
  TrashResult result;
  result.error = std::move(error);
  return result;
}

// The failure of the call about `path` that set errno value `code`.
TrashResult failure(const std::string& path, int code) {
  TrashResult result = failure(path + ": " + error_text(code));
  result.error_path = path;
  result.error_code = code;
  return result;
}

// The device of `path`, or of its nearest existing ancestor when it does not exist yet.
std::optional<dev_t> device_of_nearest(std::string path) {
  while (true) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return st.st_dev;
    std::size_t slash = path.rfind('/');
    if (errno != ENOENT || slash == std::string::npos || path == "/") return std::nullopt;
    path = slash == 0 ? "/" : path.substr(0, slash);
  }
}

// Creates `path` and its missing ancestors with mode 0700; an existing folder is fine.
bool make_folders(const std::string& path, std::string& error) {
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  if (errno == EEXIST) return true;
  if (errno != ENOENT) {
    error = path + ": " + error_text(errno);
    return false;
  }
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) {
    error = path + ": " + error_text(ENOENT);
    return false;
  }
  if (!make_folders(path.substr(0, slash), error)) return false;
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  error = path + ": " + error_text(errno);
  return false;
}

// Opens (creating it 0700 when missing) the folder `name` inside `dir`; refuses a link.
UniqueFd open_subfolder(int dir, const char* name, std::string& error, const std::string& shown) {
  if (::mkdirat(dir, name, 0700) != 0 && errno != EEXIST) {
    error = shown + ": " + error_text(errno);
    return UniqueFd();
  }
  UniqueFd fd(::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) error = shown + ": " + error_text(errno);
  return fd;
}

// A per-user trash folder must be ours, a real folder, not a link, and not open to others'
// replacement; a trash that fails this is not used.
bool is_own_folder(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Bytes other than unreserved URI characters and "/" become "%XX".
std::string percent_encode(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::string local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// `name` cut at a UTF-8 character boundary to at most `limit` bytes.
std::string cut_utf8(const std::string& name, std::size_t limit) {
  if (name.size() <= limit) return name;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// The name tried in files/ at attempt `n` (1 = the entry's own name); with ".trashinfo" added
// it stays within one file-name component.
std::string candidate_name(const std::string& name, int n) {
  std::string suffix = n == 1 ? "" : "_" + std::to_string(n);
  std::size_t room = kMaxNameBytes - kInfoSuffix.size() - suffix.size();
  return cut_utf8(name, room) + suffix;
}

struct TrashFolder {
  std::string dir;     // the trash folder, for the result
  std::string topdir;  // empty for the home trash: Path= is then absolute
  UniqueFd files;
  UniqueFd info;
};

// Opens files/ and info/ inside the trash folder `dir` (already open as `dir_fd`).
bool open_trash_parts(TrashFolder& trash, int dir_fd, std::string& error) {
  trash.files = open_subfolder(dir_fd, "files", error, trash.dir + "/files");
  if (!trash.files) return false;
  trash.info = open_subfolder(dir_fd, "info", error, trash.dir + "/info");
  return static_cast<bool>(trash.info);
}

std::optional<TrashFolder> home_trash_folder(const std::string& home_trash, std::string& error) {
  TrashFolder trash;
  trash.dir = home_trash;
  if (!make_folders(home_trash, error)) return std::nullopt;
  UniqueFd dir(::open(home_trash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir) {
    error = home_trash + ": " + error_text(errno);
    return std::nullopt;
  }
  if (!open_trash_parts(trash, dir.get(), error)) return std::nullopt;
  return trash;
}

std::optional<TrashFolder> volume_trash_folder(const std::string& topdir, std::string& error) {
  UniqueFd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!top) {
    error = topdir + ": " + error_text(errno);
    return std::nullopt;
  }
  const std::string uid = std::to_string(::getuid());

  // The administrator's shared $topdir/.Trash: a real sticky folder, holding one folder per user.
  struct stat shared;
  if (::fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) != 0) {
    std::string ignored;
    UniqueFd shared_fd(
        ::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    TrashFolder trash;
    trash.dir = join_path(topdir, ".Trash/" + uid);
    trash.topdir = topdir;
    if (shared_fd) {
      UniqueFd own = open_subfolder(shared_fd.get(), uid.c_str(), ignored, trash.dir);
      if (own && is_own_folder(own.get()) && open_trash_parts(trash, own.get(), ignored)) {
        return trash;
      }
    }
  }

  TrashFolder trash;
  trash.dir = join_path(topdir, ".Trash-" + uid);
  trash.topdir = topdir;
  UniqueFd own = open_subfolder(top.get(), (".Trash-" + uid).c_str(), error, trash.dir);
  if (!own) return std::nullopt;
  if (!is_own_folder(own.get())) {
    error = trash.dir + ": not a folder owned by this user";
    return std::nullopt;
  }
  if (!open_trash_parts(trash, own.get(), error)) return std::nullopt;
  return trash;
}

// Path= of the entry: absolute in the home trash, relative to $topdir in a volume trash.
std::string original_location(const TrashFolder& trash, const std::string& entry) {
  if (trash.topdir.empty()) return entry;
  if (trash.topdir == "/") return entry.substr(1);
  return entry.substr(trash.topdir.size() + 1);
}

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Moves `name` from `from` to `to_name` in `to` without replacing an existing entry.
// Returns 0 or the errno; EEXIST means the name is taken.
int rename_no_replace(int from, const std::string& name, int to, const std::string& to_name) {
  if (::renameat2(from, name.c_str(), to, to_name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without RENAME_NOREPLACE: look first; the exclusive info file already reserves
  // the name among trash tools that follow the freedesktop.org Trash format.
  struct stat st;
  if (::fstatat(to, to_name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (::renameat(from, name.c_str(), to, to_name.c_str()) == 0) return 0;
  return errno;
}

}  // namespace

TrashResult move_to_trash(const std::string& path, const std::string& home_trash,
                          const EntryWalk& walk) {
  EntryParent opened = open_entry_parent(path, walk);
  if (!opened.opened()) return failure(opened.error);
  const UniqueFd& parent = opened.folder;
  const std::string& parent_path = opened.folder_path;
  const std::string& name = opened.name;
  const std::string resolved = join_path(parent_path, name);

  struct stat st;
  if (::fstatat(parent.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return failure(resolved, errno);
  }
  struct stat parent_st;
  if (::fstat(parent.get(), &parent_st) != 0) return failure(parent_path, errno);
  if (st.st_dev != parent_st.st_dev) return failure(resolved + ": is a mount point");
  // A folder moves with what is mounted below it; a trash must not end up holding a file system.
  const std::vector<std::string> mounts = mount_points();
  if (std::optional<std::string> mount = mount_at_or_below(resolved, mounts)) {
    return failure(*mount + ": a file system is mounted here");
  }

  std::string error;
  std::optional<TrashFolder> trash;
  std::optional<dev_t> home_dev = home_trash.empty() ? std::nullopt : device_of_nearest(home_trash);
  if (home_dev && *home_dev == st.st_dev) {
    trash = home_trash_folder(home_trash, error);
  } else {
    std::optional<std::string> topdir = mount_point_of(parent_path, mounts);
    struct stat top_st;
    if (!topdir) {
      error = resolved + ": its mount point is not listed";
    } else if (::stat(topdir->c_str(), &top_st) != 0 || top_st.st_dev != st.st_dev) {
      error = resolved + ": its mount point " + *topdir + " is not on its file system";
    } else {
      trash = volume_trash_folder(*topdir, error);
    }
  }
  if (!trash)
    return failure("no usable trash on the file system of " + resolved + " (" + error + ")");
  struct stat files_st;
  if (::fstat(trash->files.get(), &files_st) != 0 || files_st.st_dev != st.st_dev) {
    return failure(trash->dir + " is not on the file system of " + resolved);
  }

  const std::string info_text =
      "[Trash Info]\nPath=" + percent_encode(original_location(*trash, resolved)) +
      "\nDeletionDate=" + local_time_now() + "\n";
  for (int n = 1; n <= kMaxNameAttempts; ++n) {
    std::string candidate = candidate_name(name, n);
    std::string info_name = candidate + std::string(kInfoSuffix);
    UniqueFd info(::openat(trash->info.get(), info_name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!info) {
      if (errno == EEXIST) continue;
      return failure(trash->dir + "/info/" + info_name, errno);
    }
    if (!write_all(info.get(), info_text) || ::fsync(info.get()) != 0) {
      int write_error = errno;
      ::unlinkat(trash->info.get(), info_name.c_str(), 0);
      return failure(trash->dir + "/info/" + info_name, write_error);
    }
    info.reset();
    int rename_error = rename_no_replace(parent.get(), name, trash->files.get(), candidate);
    if (rename_error == 0) {
      TrashResult result;
      result.trash_dir = trash->dir;
      result.trashed_as = trash->dir + "/files/" + candidate;
      result.info_file = trash->dir + "/info/" + info_name;
      return result;
    }
    ::unlinkat(trash->info.get(), info_name.c_str(), 0);
    if (rename_error != EEXIST) return failure(resolved, rename_error);
  }
  return failure(resolved + ": no free name left in " + trash->dir);
}

}  // namespace quillmere::platform
