// Splits an absolute path into the folder that holds the entry and the entry's own name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmere::platform {

struct EntryPath {
  std::string parent;  // absolute; "/" for an entry directly below the root
  std::string name;    // one component, never empty, "." or ".."
};

// "/a/b/c" and "/a/b/c/" give {"/a/b", "c"}; "/c" gives {"/", "c"}. Nothing for a relative or
// empty path, for one holding a NUL byte, for "/" (or only slashes) and for a last component
// "." or "..". Repeated slashes inside the parent are kept (the system reads them as one). Pure.
std::optional<EntryPath> split_entry_path(std::string_view path);

// The components of `path` in order, without empty and "." ones ("/a//./b/" gives {"a", "b"});
// nothing when one of them is "..". Relative and absolute paths alike. Pure.
std::optional<std::vector<std::string>> path_components(std::string_view path);

}  // namespace quillmere::platform
