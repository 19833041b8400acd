/*
 * Walks from a starting folder to the one holding an entry, one component at a time, each opened
 * relative to the descriptor of the folder before it, so that renaming a folder already passed
 * does not divert the walk. The path is first checked and split as text, then the root is opened
 * with links followed, and from there on links are refused. The optional name check lists a folder
 * before the walk goes on. entry_id later looks the entry up in the folder the walk left open.
 */
#include "platform/entry_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "platform/entry_path.h"
#include "platform/errors.h"
#include "platform/known_folders.h"

namespace quillmere::platform {
namespace {

// Links are followed with these flags; the walk adds O_NOFOLLOW below the root.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;
constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";  // U+FFFD

struct CloseDir {
  void operator()(DIR* stream) const { ::closedir(stream); }
};

// The path the open folder `fd` has now, as the kernel names it; without /proc, `fallback`
// resolved through links.
std::string current_path(int fd, const std::string& fallback) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  char buffer[PATH_MAX];
  ssize_t n = ::readlink(link.c_str(), buffer, sizeof buffer);
  // readlink adds no NUL and does not report a cut, so a full buffer is rejected and the fallback
  // used.
  if (n > 0 && static_cast<std::size_t>(n) < sizeof buffer && buffer[0] == '/') {
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(fallback.c_str(), nullptr),
                                                       &std::free);
  return resolved ? std::string(resolved.get()) : fallback;
}

// Whether the folder `fd` holds an entry other than `name` that is shown as `name`; an errno
// value when the folder cannot be listed.
struct NameClash {
  bool clash = false;
  int error = 0;
};

NameClash find_name_clash(int fd, const std::string& name,
                          const std::function<std::string(std::string_view)>& shown_as) {
  // closedir closes the descriptor its stream was made from, so the stream gets a copy and the
  // caller's `fd` stays open. Both share one read position; the walk lists each folder at most
  // once.
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return {false, errno};
  DIR* stream = ::fdopendir(copy);
  if (stream == nullptr) {
    int error = errno;
    ::close(copy);
    return {false, error};
  }
  std::unique_ptr<DIR, CloseDir> owner(stream);
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // is cleared before each call; shown_as may have changed it in between.
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    std::string_view other(entry->d_name);
    if (other != name && other != "." && other != ".." && shown_as(other) == name) {
      return {true, 0};
    }
    errno = 0;
  }
  return {false, errno};
}

}  // namespace

EntryParent open_entry_parent(const std::string& path, const EntryWalk& walk) {
  EntryParent result;
  auto stop = [&result](WalkOutcome outcome, std::string error) {
    result.outcome = outcome;
    result.error = std::move(error);
    return std::move(result);
  };
  // The system reads a path only up to a NUL byte, which would name another entry.
  if (!split_entry_path(path)) return stop(WalkOutcome::kFailed, path + ": not an entry");
  std::optional<std::vector<std::string>> parts = path_components(path);
  if (!parts) return stop(WalkOutcome::kRefused, path + ": holds \"..\"; not walking up");
  // There is a last part: split_entry_path has already refused paths that end in no name.
  result.name = parts->back();

  std::size_t depth = parts->size() - 1;  // components of the trusted folder
  std::string shown = "/";
  if (walk.root.empty()) {
    for (std::size_t i = 0; i < depth; ++i) shown = join_path(shown, (*parts)[i]);
  } else {
    std::optional<std::vector<std::string>> root_parts = path_components(walk.root);
    // The root needs fewer components than the path, so the entry cannot be its own root.
    bool below = walk.root[0] == '/' && walk.root.find('\0') == std::string::npos && root_parts &&
                 root_parts->size() < parts->size();
    // Whole components are compared: "/a/b" is above "/a/b/c" but not above "/a/bc/d".
    for (std::size_t i = 0; below && i < root_parts->size(); ++i) {
      below = (*root_parts)[i] == (*parts)[i];
    }
    if (!below) return stop(WalkOutcome::kFailed, path + ": not below " + walk.root);
    depth = root_parts->size();
    shown = walk.root;
  }
  const std::string root = shown;

  UniqueFd folder(::open(root.c_str(), kFolderFlags));
  if (!folder) {
    int error = errno;
    bool gone = error == ENOENT || error == ENOTDIR;
    return stop(gone ? WalkOutcome::kGone : WalkOutcome::kFailed, root + ": " + error_text(error));
  }
  // With root "/a" and path "/a/b/c", depth is 1: the first round opens b, the second only checks
  // the name c and leaves. Without a root, depth is 2 and only that last round runs.
  for (std::size_t i = depth; i < parts->size(); ++i) {
    const std::string& name = (*parts)[i];
    const std::string here = join_path(shown, name);
    if (walk.shown_as && name.find(kReplacementCharacter) != std::string::npos) {
      NameClash clash = find_name_clash(folder.get(), name, walk.shown_as);
      if (clash.error != 0)
        return stop(WalkOutcome::kFailed, shown + ": " + error_text(clash.error));
      if (clash.clash) {
        return stop(WalkOutcome::kRefused,
                    here +
                        ": another entry beside it has a name on disk that is not valid UTF-8 "
                        "and reads the same; not choosing between them");
      }
    }
    if (i + 1 == parts->size()) break;
    UniqueFd next(::openat(folder.get(), name.c_str(), kFolderFlags | O_NOFOLLOW));
    if (!next) {
      int error = errno;
      struct stat st;
      // A link refused by O_NOFOLLOW and a plain file can both give ENOTDIR, so a second look
      // tells a link (refused) from a missing folder (gone).
      if ((error == ELOOP || error == ENOTDIR) &&
          ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(st.st_mode)) {
        return stop(WalkOutcome::kRefused,
                    here + ": is a link below " + root + "; not following it");
      }
      bool gone = error == ENOENT || error == ENOTDIR;
      return stop(gone ? WalkOutcome::kGone : WalkOutcome::kFailed,
                  here + ": " + error_text(error));
    }
    folder = std::move(next);
    shown = here;
  }
  result.folder_path = current_path(folder.get(), shown);
  result.folder = std::move(folder);
  result.outcome = WalkOutcome::kOpened;
  return result;
}

std::optional<EntryId> entry_id(const EntryParent& parent) {
  if (!parent.opened()) return std::nullopt;
  struct stat st;
  if (::fstatat(parent.folder.get(), parent.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return EntryId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace quillmere::platform
