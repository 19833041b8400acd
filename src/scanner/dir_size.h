// Measures a file or folder tree in bytes: regular files only, no link entered, one file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "scanner/scan_profile.h"

namespace quillmere {

// Bytes of a regular file, or the sum of st_size over the regular files below a folder, on the
// folder's own file system (platform::measure_tree). A path that is itself a link measures 0:
// removing it frees only the link. Below the root links are neither counted nor entered.
// Unreadable parts count 0; a missing path is 0. Saturates at 2^64-1. Adds one call and its
// time to the dir_size counters of `counters` when given (a scan's own; not kept). Safe to call
// from many threads.
std::uint64_t dir_size(const std::string& path, ScanCounters* counters = nullptr);

// What one size walk of a folder item learns besides its bytes.
struct FolderContents {
  std::uint64_t bytes = 0;  // as dir_size
  // The latest last write of a file or folder below the root (TreeEntry::mtime); 0 when none.
  // Links and special files below the root count nothing (a link is never followed).
  std::int64_t newestEntry = 0;
  // The first folder found, in walk order, that holds a repository (RepositoryFinder with the
  // root included: a ".git" entry, or a bare repository), as `path` joined with its place below
  // it, or `path` itself; absent when none. A repository behind a link is not found.
  std::optional<std::string> repository;
};

// dir_size of `path` and, in the same walk, its newest entry and the first repository inside.
// A `path` that is a regular file gives its length and nothing else. Counts as one dir_size
// call in `counters` when given. Safe to call from many threads.
FolderContents measure_folder_contents(const std::string& path, ScanCounters* counters = nullptr);

}  // namespace quillmere
