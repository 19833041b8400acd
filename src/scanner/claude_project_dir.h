// Claude's project-history folder names: the documented decoding and the lookup of the real folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// The path a project-history folder name stands for, by the fixed rules: "" for "";
// "C--", "D--" or "F--" at the start gives a drive path ("--" becomes "\.", "-" becomes "\");
// a leading "-" gives an absolute "/" path ("--" becomes "/.", "-" becomes "/"); any other name
// comes back unchanged. Lossy: a "-", "." or "_" inside a folder name is not recovered.
std::string decode_claude_project_dir(std::string_view name);

// The folder name the agent gives to a working path: every character other than an ASCII
// letter or digit becomes "-" (one "-" per Unicode scalar value; invalid UTF-8 bytes count as
// one character each).
std::string encode_claude_project_dir(std::string_view path);

// Looks for an existing folder whose path encodes to `encoded` (as encode_claude_project_dir
// makes it), descending from "/" for a name that begins with "-": at each level the folder is
// listed and every child folder (links followed) whose encoded name matches the next part of
// `encoded` is tried, the first full match winning. Drive-letter names and other names are
// not searched. The search lists at most `max_listings` folders, so a pathological tree costs
// a bounded amount of work. Returns the folder's path, or nothing.
std::optional<std::string> find_claude_project_folder(std::string_view encoded,
                                                      int max_listings = 256);

}  // namespace quillmere
