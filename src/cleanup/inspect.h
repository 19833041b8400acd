// The X-Ray of one path: file and folder totals and its six largest direct children. Only reads.
#pragma once

#include <string>

#include "model/cleanup_records.h"
#include "model/value_or_error.h"

namespace quillmere {

// The most direct children an X-Ray keeps.
inline constexpr std::size_t kInspectTopEntries = 6;

// Inspects `path` (text as the caller gave it; it is copied unchanged into the result and the
// entries' paths are built from it with "/").
// - Missing or unreadable metadata (links followed, so a dangling link too): the error "Path no
//   longer exists on disk".
// - A regular file: 1 file, 0 folders, one entry named after the last path component.
// - A link (to a folder or not, a trailing "/" ignored): the same, with size 0; its target is
//   never walked.
// - A folder: every direct child counts (a folder child as 1 folder plus everything below it;
//   any other child, a link included, as 1 file). Nothing is walked through a link or onto
//   another file system: a link child has size 0, a folder child that is a mount point counts
//   as 1 folder of size 0, and below a child links count as nothing and mounted folders are not
//   entered. FIFOs, sockets and devices count as files and are never opened. Sizes saturate at
//   2^64-1. The entries are the children, largest first, children of equal size in listing
//   order, at most kInspectTopEntries. A folder that cannot be listed gives 0 files, 0 folders
//   and no entries.
// Names and paths with invalid UTF-8 carry U+FFFD. Blocking; no shared state.
ValueOrError<InspectResult> inspect_path(const std::string& path);

}  // namespace quillmere
