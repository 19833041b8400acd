// Follows a checkout's ".git" file: to its main repository and to its worktree registration.
#pragma once

#include <optional>
#include <string>

namespace quillmere {

// The main repository folder that `checkout`'s ".git" file points to, or nothing (no ".git"
// file, unreadable, not a "gitdir:" line, or a target that does not fit the rules).
std::optional<std::string> read_gitdir_link(const std::string& checkout);

// The folder that `checkout`'s ".git" file names on its "gitdir:" line (a relative value taken
// from `checkout`), as written; for a linked worktree, its registration folder. Nothing when
// ".git" is no readable file or holds no such line.
std::optional<std::string> read_gitdir_target(const std::string& checkout);

// True when `checkout`'s ".git" file names a folder holding "locked" (any kind of entry, a
// link not followed): a worktree locked with `git worktree lock`, which git never prunes.
bool is_locked_checkout(const std::string& checkout);

}  // namespace quillmere
