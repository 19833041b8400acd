// The folders that removal must never touch, and the rule that recognises them by path key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The protected folders of one machine, resolved once by the caller and passed down.
struct ProtectedFolders {
  // path_key of every protected folder: "/" , the home folder, its agent folders (kAgentFolders;
  // each as written and, when it exists, as resolved through links; what lies below them is not
  // protected by this rule) and every mount point.
  // Without a home folder only "/", short keys and mount points protect.
  std::vector<std::string> keys;
};

// Builds the protected set from the home folder (the profile folder, absolute; empty when it
// cannot be obtained) and the mount points of this machine (platform::mount_points()).
ProtectedFolders protected_folders(const std::string& home,
                                   const std::vector<std::string>& mount_points);

// True when `path` must never be removed:
// - it is empty, relative or holds a NUL byte;
// - its path_key is shorter than 4 bytes ("/", "//", "/a");
// - its path_key, the key of its lexically normal form ("~/x/.." is "~") or the key of the path
//   resolved through links (a link to the home folder is the home folder) equals a protected key
//   or names a folder above one (the parent of the home folder, "/home").
// Folders below a protected folder, such as "~/.claude/projects", are not protected here.
// Reads the file system only to resolve links; never fails.
bool is_protected_path(std::string_view path, const ProtectedFolders& folders);

}  // namespace quillmere
