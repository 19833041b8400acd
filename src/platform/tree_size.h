// Sums the lengths of the regular files below a path, never following a link and never leaving
// the file system the walk starts on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/tree_walk.h"

namespace quillmere::platform {

struct TreeSize {
  std::uint64_t bytes = 0;         // sum of st_size of the regular files, saturating at 2^64-1
  std::uint64_t files = 0;         // regular files counted
  std::uint64_t others = 0;        // FIFOs, sockets and devices seen (never opened, no length)
  std::uint64_t folders = 0;       // folders listed below the root, the root not counted
  std::uint64_t marked_bytes = 0;  // the part of `bytes` below or named by a marked name
  std::int64_t newest = 0;         // the latest TreeEntry::mtime below the root; 0 when none
};

struct TreeSizeOptions {
  // Default: nothing is marked. When set, called with the raw name of every folder and regular
  // file below the root; a file whose own name or any of whose folders below the root is marked
  // adds its length to `marked_bytes` too (each file once).
  std::function<bool(std::string_view name)> is_marked;
  // Default false. When true, a root that is a regular file gives zero like any other non-folder.
  bool folders_only = false;
  // Default: none. When set, also called with every entry the walk meets below the root (links
  // and other kinds included), so a caller can look for names in the same pass.
  std::function<void(const TreeEntry& entry)> on_entry;
};

// What lies below `path`, without following any link, the root included:
// - a root that is a link (to a folder, a file or nothing), a FIFO, socket or device, or a
//   missing path gives zero; trailing "/" are ignored, so "link/" is still the link;
// - a regular file gives its length (1 file);
// - a folder gives every regular file below it, to any depth. Links below the root are neither
//   counted nor entered; a folder's own size never counts. The walk stays on the root's file
//   system: a folder below it on another one (a mount point) is counted as a folder but not
//   entered. (Only folders are compared: overlay file systems may report a file's own device.)
// Unreadable folders and files are skipped. Walks with walk_tree; safe from many threads.
TreeSize measure_tree(const std::string& path, const TreeSizeOptions& options = {});

}  // namespace quillmere::platform
