// Permanently removes one entry and, for a folder, everything below it, without following links.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/entry_walk.h"

namespace quillmere::platform {

// How a removal ended.
enum class RemoveOutcome {
  kRemoved,  // the entry existed and is gone now
  kGone,     // there was nothing at the path (or its parent folder) to remove
  kFailed,   // something could not be removed, or the walk refused to go on; see `error`
};

// A fixed point of a removal, for tests (RemoveTreeOptions::on_step).
enum class TreeStep {
  kLooked,    // the top entry has been looked at, not yet opened or removed
  kRemoving,  // an entry is about to be unlinked (a folder: once emptied)
};

// How remove_tree goes through a folder tree.
struct RemoveTreeOptions {
  // Default false. When true, the whole tree is walked once before anything is removed, and the
  // removal fails, removing nothing, at the first entry that cannot go for this caller, named
  // with the reason: an entry with the immutable or append-only attribute; a folder holding
  // entries that the caller may not write or search (or whose entries cannot be listed), the
  // folder holding the top entry included; an entry of another user in a folder with the sticky
  // bit, neither owned by the caller (who is not root). Links are not followed.
  bool check_first = false;
  // Default empty. The name of an entry of the top folder that is removed after every other
  // entry of it (a checkout's ".git": a removal that stops half-way leaves a checkout that git
  // and the scan still recognise).
  std::string last;
  // Default unset. A test seam: runs with the path at each TreeStep.
  std::function<void(TreeStep, const std::string&)> on_step;
};

struct RemoveResult {
  RemoveOutcome outcome = RemoveOutcome::kFailed;
  std::string error;  // for kFailed: the path concerned and the reason; empty otherwise
  // For kFailed, when the remover itself failed: the entry concerned (the top entry or one below
  // it) and the errno value of the call that failed, 0 when no call failed (a check stopped it).
  // Empty and 0 when the walk to the folder holding the entry failed, and otherwise.
  std::string path;
  int code = 0;

  bool ok() const { return outcome != RemoveOutcome::kFailed; }
};

// Removes `path` permanently. The folder holding it is opened by open_entry_parent(path, walk):
// by default the parent folder as it is (links in it followed); with `walk.root`, from that
// folder down without following any link, a link on the way failing the removal (kFailed) and a
// folder on the way that is gone giving kGone. The entry itself is never followed: a link (to a
// file or a folder) is removed as the link, a file or other non-folder is unlinked, a folder is
// emptied and removed.
// The walk is descriptor-relative (openat/unlinkat with O_NOFOLLOW|O_DIRECTORY), so a link
// swapped in for a folder during the walk is removed as a link, never entered. It holds at most
// a few descriptors whatever the depth: a folder whose descriptor was given up is opened again
// through ".." of the folder below it and must still be the same folder (device and inode),
// else the removal stops.
// It never crosses into another file system: when a mount point lies inside the folder (listed
// in /proc/self/mountinfo, or met during the walk as a change of device or a folder marked as a
// mount root, which catches bind mounts without a mount table), or the entry is itself
// a mount point, the removal fails; a listed mount is refused before anything is removed.
// On a failure the walk stops; what was removed before stays removed.
// `path` must be absolute and name an entry (not "/", "." or ".."), else kFailed.
// With `expected`, the entry must be the one the caller checked: an entry of another identity
// (entry_id) fails before anything is removed, and a folder is compared again on the descriptor
// the removal opens it with, so an entry swapped in meanwhile (a link included) is left alone.
// A top folder that vanishes between the look at it and its opening gives kGone.
// `options` may check the tree first and name an entry to remove last (RemoveTreeOptions).
// Blocking; no shared state besides the file system.
RemoveResult remove_tree(const std::string& path, const EntryWalk& walk = {},
                         const std::optional<EntryId>& expected = std::nullopt,
                         const RemoveTreeOptions& options = {});

}  // namespace quillmere::platform
