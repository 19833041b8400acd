// Walks the entries below a folder depth first, never following a link, for every caller that
// needs to look inside a tree (sizes, X-Ray, heavy-folder search).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

namespace quillmere::platform {

enum class TreeEntryKind {
  kFile,    // a regular file
  kFolder,  // a folder (never a link to one)
  kLink,    // a symbolic link, to anything or nothing; never followed
  kOther,   // a FIFO, socket or device; never opened
};

// One entry met by walk_tree. The views live until the callback returns.
struct TreeEntry {
  std::string_view name;           // the raw name on disk
  std::string_view relative_path;  // below the root, "/"-separated ("a/b/name")
  TreeEntryKind kind = TreeEntryKind::kOther;
  std::uint64_t size = 0;  // kFile: st_size; 0 for every other kind
  // Last write in whole Unix seconds: kFile, and kFolder when the walk opened it (within
  // max_depth); 0 for every other kind, when unknown, or before 1970. Taken from the metadata
  // the walk reads anyway, never by opening a file.
  std::int64_t mtime = 0;
  std::size_t depth = 1;  // 1 for the root's own children
  // kFolder within max_depth: true when it lies on another file system than the root (a mount
  // point); such a folder is never entered while `same_device` holds. False otherwise.
  bool other_device = false;
};

// What the callback asks after a folder entry; ignored for other kinds.
enum class WalkStep {
  kDescend,  // enter the folder (when max_depth and same_device allow it)
  kSkip,     // do not enter it
};

struct TreeWalkOptions {
  // Default: no limit. Entries deeper than this below the root are never listed; folders at
  // this depth are reported but not entered.
  std::size_t max_depth = std::numeric_limits<std::size_t>::max();
  // Default true. When true, a folder on another file system than the root is reported (with
  // `other_device`) but not entered. When false, such folders are entered like any other.
  bool same_device = true;
};

// What the root itself was. Only a folder is walked.
struct TreeRoot {
  TreeEntryKind kind = TreeEntryKind::kOther;  // kOther for FIFOs, sockets, devices
  bool exists = false;                         // false: missing or its metadata unreadable
  std::uint64_t size = 0;                      // kFile: st_size
};

// Reports every entry below the folder `root`, depth first in listing order: each entry comes
// before everything below it, and a folder's entries all come before its next sibling. `root`
// is never followed (trailing "/" are ignored, so "link/" is still the link); a root that is no
// folder, or a folder that cannot be opened, is only described in the result. Below the root,
// links are reported and never followed, folders are opened with O_NOFOLLOW so one swapped for
// a link meanwhile is not entered, and folders and entries that cannot be read are skipped.
// `visit` decides for each folder whether it is entered. Holds one open descriptor per level
// of the current branch; no shared state, safe from many threads.
TreeRoot walk_tree(const std::string& root, const TreeWalkOptions& options,
                   const std::function<WalkStep(const TreeEntry&)>& visit);

}  // namespace quillmere::platform
