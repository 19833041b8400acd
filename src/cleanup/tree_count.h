// Counts the files, folders and bytes below a folder without following links or leaving its file
// system; never opens a file.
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

// Walks everything below the folder `root`. A root that is a link (to a folder or not), that is
// a mount point (on another file system than the folder holding it), that is missing, cannot be
// listed or is no folder gives all zeros. Below the root, links count as nothing and are never
// entered, and a folder on another file system counts as a folder but is not entered. Entries
// that cannot be read are skipped. No depth limit; iterative, so deep trees are fine.
TreeCount count_tree(const std::string& root);

}  // namespace quillmere
