/*
 * Turns the totals of one platform::measure_tree walk into a TreeCount.
 */
#include "cleanup/tree_count.h"

#include "platform/tree_size.h"

namespace quillmere {

TreeCount count_tree(const std::string& root) {
  platform::TreeWalkOptions options;
  options.folders_only = true;
  options.skip_mounted_root = true;
  const platform::TreeSize size = platform::measure_tree(root, options);
  TreeCount count;
  // The saturating sum keeps a huge total from wrapping round to a small one.
  count.files = saturating_add(size.files, size.others);
  count.dirs = size.folders;
  count.bytes = size.bytes;
  return count;
}

}  // namespace quillmere
