// Sums the lengths of the regular files below a path, never entering a link below the root.
#pragma once

#include <cstdint>
#include <string>

namespace quillmere::platform {

struct TreeSize {
  std::uint64_t bytes = 0;  // sum of st_size, saturating at 2^64-1
  std::uint64_t files = 0;  // regular files counted
};

// A regular file (links followed): its length. A folder (links followed at the root only):
// the st_size of every regular file below it, to any depth; links, FIFOs, sockets and devices
// below the root are neither counted nor opened, and a folder's own size never counts.
// Unreadable folders and files are skipped; anything else, or a missing path, gives zero.
// Holds one open descriptor per level of the current branch; safe from many threads.
TreeSize measure_tree(const std::string& path);

}  // namespace quillmere::platform
