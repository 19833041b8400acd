// Opens the folder that holds an entry by walking down from a trusted folder, never through a
// link below it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace quillmere::platform {

// How the way down to an entry is walked.
struct EntryWalk {
  // The folder the walk starts from: absolute, trusted as it is (links in it and above it are
  // followed). Every component of the entry's path below it is opened without following a link.
  // Default (empty): the entry's parent folder is the trusted folder.
  std::string root;
  // The text a name on disk is shown as (the program's lossy UTF-8 form, where bytes that are
  // not UTF-8 become U+FFFD). When set, a component of the way or the entry's own name that
  // holds U+FFFD is refused if another entry of the same folder is shown as the same text: the
  // path cannot tell which of the two it meant. Default (unset): names are not compared.
  std::function<std::string(std::string_view)> shown_as;
};

enum class WalkOutcome {
  kOpened,   // `folder` is open
  kGone,     // the trusted folder or a folder on the way does not exist (or is no folder) now
  kRefused,  // the way passes through a link below the trusted folder, holds "..", or a name on
             // it is ambiguous (see EntryWalk::shown_as)
  kFailed,   // the path is no entry below the trusted folder, or a folder could not be opened
};

// The folder that holds an entry, opened by walking down to it.
struct EntryParent {
  WalkOutcome outcome = WalkOutcome::kFailed;
  UniqueFd folder;          // kOpened: the folder holding the entry (close-on-exec)
  std::string folder_path;  // kOpened: that folder's path, the trusted folder resolved
  std::string name;         // the entry's own name (also when not kOpened, if the path has one)
  std::string error;        // when not kOpened: the path concerned and why, for people

  bool opened() const { return outcome == WalkOutcome::kOpened; }
};

// Which entry a file system holds: its device and inode numbers. Two looks at one name that give
// the same identity saw the same entry.
struct EntryId {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const EntryId&, const EntryId&) = default;
};

// Opens the folder holding the entry `path`. `path` must be absolute, hold no NUL byte and end
// in a name (not "/", "." or ".."); empty and "." components are skipped, a ".." anywhere is
// refused. `walk.root`, when given, must be absolute, free of "..", and a folder above the
// entry (compared component by component), else kFailed. The trusted folder is opened as it
// is; each component below it, up to the entry's folder, with O_NOFOLLOW|O_DIRECTORY, so a link
// on the way is refused (kRefused), never followed. The entry itself is not looked at, except
// for the name check of `walk.shown_as`. Blocking; no shared state.
EntryParent open_entry_parent(const std::string& path, const EntryWalk& walk);

// The identity of the entry `parent.name` of the open folder `parent.folder`, the entry itself
// looked at without following a link (a link gives its own identity). Nothing when `parent` is
// not opened or the entry cannot be looked at (gone, say).
std::optional<EntryId> entry_id(const EntryParent& parent);

}  // namespace quillmere::platform
