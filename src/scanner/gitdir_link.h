// Finds the main repository a checkout belongs to from its ".git" file.
#pragma once

#include <optional>
#include <string>

namespace quillmere {

// The main repository folder that `checkout`'s ".git" file points to, or nothing (no ".git"
// file, unreadable, not a "gitdir:" line, or a target that does not fit the rules).
std::optional<std::string> read_gitdir_link(const std::string& checkout);

}  // namespace quillmere
