// The folders a removal trusts as they are, and the one it walks down from to reach an item.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/known_folders.h"

namespace quillmere {

// The folders items are found under, trusted as they are (links in them and above them are
// followed): the home folder (the profile folder), its agent folders (kAgentFolders) right
// below it, the tools' data folders of build_scan_roots and `workspace_roots`, in that order.
// A root nested in a tool's own folder (".gemini/antigravity", the Cursor agent stores, the
// Claude desktop logs) is replaced by that tool's folder, so what lies below it is reached
// without a link from there. Relative paths and paths holding ".." are left out: they name no
// fixed folder. Pure.
std::vector<std::string> removal_roots(const platform::KnownFolders& folders,
                                       const std::vector<std::string>& workspace_roots);

// The deepest of `roots` that is a folder above `path` (not `path` itself), compared component
// by component with empty and "." components ignored; "/" when none is. Pure.
std::string removal_root_of(std::string_view path, const std::vector<std::string>& roots);

}  // namespace quillmere
