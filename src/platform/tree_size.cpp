#include "platform/tree_size.h"

#include <limits>
#include <vector>

#include "platform/tree_walk.h"

namespace quillmere::platform {
namespace {

std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t room = std::numeric_limits<std::uint64_t>::max() - a;
  return a + (b < room ? b : room);
}

}  // namespace

TreeSize measure_tree(const std::string& path, const TreeSizeOptions& options) {
  TreeSize total;
  // marked[d]: the folder at depth d of the current branch is marked or lies below a marked one
  // (marked[0], the root, never is).
  std::vector<bool> marked(1, false);
  auto visit = [&](const TreeEntry& entry) {
    if (options.on_entry) options.on_entry(entry);
    if (entry.mtime > total.newest) total.newest = entry.mtime;
    const bool is_marked =
        marked[entry.depth - 1] || (options.is_marked && options.is_marked(entry.name));
    switch (entry.kind) {
      case TreeEntryKind::kFile:
        total.bytes = saturating_sum(total.bytes, entry.size);
        total.files = saturating_sum(total.files, 1);
        if (is_marked) total.marked_bytes = saturating_sum(total.marked_bytes, entry.size);
        break;
      case TreeEntryKind::kFolder:
        total.folders = saturating_sum(total.folders, 1);
        if (marked.size() <= entry.depth) marked.resize(entry.depth + 1);
        marked[entry.depth] = is_marked;
        break;
      case TreeEntryKind::kOther:
        total.others = saturating_sum(total.others, 1);
        break;
      case TreeEntryKind::kLink:
        break;
    }
    return WalkStep::kDescend;
  };
  const TreeRoot root = walk_tree(path, TreeWalkOptions{}, visit);
  // Not a folder: a regular file is measured, a link or anything else is nothing.
  if (root.kind == TreeEntryKind::kFile && !options.folders_only) {
    total.bytes = root.size;
    total.files = 1;
  }
  return total;
}

}  // namespace quillmere::platform
