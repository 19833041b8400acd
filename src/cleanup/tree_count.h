// Counts the files, folders and bytes below a folder without following links; never opens a file.
#pragma once

#include "model/saturating.h"

#include <cstdint>
#include <string>

namespace quillmere {

struct TreeCount {
  std::uint64_t files = 0;  // entries that are neither folders nor links (FIFOs, sockets too)
  std::uint64_t dirs = 0;   // folders below the root, not counting the root
  std::uint64_t bytes = 0;  // summed lengths of the regular files, saturating at 2^64-1
};

// Walks everything below `root` (the root itself is entered even when it is a link to a
// folder; below it links count as nothing and are never entered). Entries that cannot be read
// are skipped; a file whose length cannot be read counts with 0 bytes. A missing or unlistable
// root, or one that is no folder, gives all zeros. No depth limit; iterative, so deep trees are
// fine.
TreeCount count_tree(const std::string& root);

}  // namespace quillmere
