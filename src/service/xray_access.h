// Which paths an X-Ray from the command line or the MCP server may look at: only scan items and
// the agents' own folders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/cleanup_records.h"
#include "model/scan_records.h"
#include "model/value_or_error.h"

namespace quillmere {

inline constexpr std::string_view kInspectPathGone = "Path no longer exists on disk";
inline constexpr std::string_view kInspectAccessDenied =
    "Access denied: inspection is restricted to detected Quillmere items and AI agent directories";

// The allowed roots, built anew: the canonical form (links resolved, absolute) of every item's
// path in order, then of each agent folder (kAgentFolders) below `profile` that exists (one
// nested in another agent's folder only as a real folder, agent_folder_usable). An item
// whose path is itself a link adds no root (its target is never opened up), and a root that is "/"
// or holds the canonical `profile` folder is dropped. Paths that cannot be made canonical (gone,
// unreachable) add nothing; an empty `profile` adds no agent folder.
std::vector<std::string> inspect_roots(const std::vector<ScanItem>& items,
                                       const std::string& profile);

// True when canonical `path` is `root` or lies below it, compared component by component with
// exact bytes: "/x/wt-1" holds "/x/wt-1" and "/x/wt-1/src", not "/x/wt-10" or "/x/wt-1.bak".
// The root "/" holds every absolute path. Pure.
bool path_within(std::string_view path, std::string_view root);

// The X-Ray of `path` (used exactly as given: not trimmed, not expanded) when it is allowed:
// 1. it holds a NUL byte, or its metadata cannot be read, links followed: kInspectPathGone (also
//    outside every root);
// 2. it cannot be made canonical, or its canonical form lies under no root of inspect_roots:
//    kInspectAccessDenied;
// 3. otherwise inspect_path on `path` as given, its result or its error text unchanged.
// A path that is itself a link and sits where an item that is a link sits (both resolved up to
// their own name, which is not followed) is allowed as itself; inspect_path then shows the link
// and walks nothing.
// Only reads; keeps nothing between calls.
ValueOrError<InspectResult> check_inspect_path(const std::string& path,
                                               const std::vector<ScanItem>& items,
                                               const std::string& profile);

}  // namespace quillmere
