// Moves one entry into the freedesktop.org Trash (1.0) of its own file system; never copies.
#pragma once

#include <string>

#include "platform/entry_walk.h"

namespace quillmere::platform {

// Where a trashed entry went. `ok()` false: nothing was moved and `error` says why.
struct TrashResult {
  std::string error;       // empty on success; a reason for people otherwise
  std::string trash_dir;   // the trash folder used (holding files/ and info/)
  std::string trashed_as;  // the entry's path inside files/
  std::string info_file;   // its .trashinfo file inside info/
  // On failure, when a system call failed: the entry it concerned (the entry moved, the folder
  // holding it or an info file) and its errno value. Empty and 0 otherwise (a check refused the
  // move, no trash could be used, or it succeeded).
  std::string error_path;
  int error_code = 0;

  bool ok() const { return error.empty(); }
};

// Moves `path` into a trash on the same file system, in the freedesktop.org Trash format (1.0),
// so that other trash tools list and restore it.
// - `home_trash` is the home trash folder ($XDG_DATA_HOME/Trash, resolved by the caller). It is
//   used (with files/ and info/ created mode 0700) when the entry is on the same file system.
// - Otherwise the entry's mount point (from /proc/self/mountinfo) is $topdir and the trash is
//   $topdir/.Trash/$uid when $topdir/.Trash is a real folder (not a link) with the sticky bit,
//   else $topdir/.Trash-$uid (created mode 0700).
// - The folder holding `path` is opened by open_entry_parent(path, walk): by default the parent
//   folder as it is (links in it followed); with `walk.root`, from that folder down without
//   following any link, a link on the way failing the move. The entry is then renamed relative to
//   that open folder; an entry that is itself a link is trashed as the link, its target stays.
//   `path` must be absolute and name an entry (not "/", "." or "..").
// - The info file is created exclusively first, then the entry is renamed into files/ without
//   replacing anything; taken names get a numbered variant, kept within 255 bytes. When the
//   rename fails the info file is removed again.
// - Never copies across file systems and never deletes: an entry that is a mount point or has
//   one below it, or whose file system offers no usable trash, fails.
// Blocking; no shared state besides the file system.
TrashResult move_to_trash(const std::string& path, const std::string& home_trash,
                          const EntryWalk& walk = {});

}  // namespace quillmere::platform
