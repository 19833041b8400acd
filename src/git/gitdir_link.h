// Follows a checkout's ".git" file: to its main repository and to its worktree registration.
#pragma once

#include <optional>
#include <string>

namespace quillmere {

// The main repository folder that `checkout`'s ".git" file points to, or nothing (no ".git"
// file, unreadable, not a "gitdir:" line, or a target that does not fit the rules).
std::optional<std::string> read_gitdir_link(const std::string& checkout);

// read_gitdir_link's repository, but only when the link is two-way, as for a worktree git made:
// `checkout` is a real folder (not a link) whose ".git" is a regular file (not a link), the
// folder that file names is a real folder whose "gitdir" file (first line, trimmed; a relative
// value taken from that folder) names `checkout`'s ".git". The two are compared as paths with
// their folders resolved as far as they exist, never by file identity, so neither a link nor a
// hard link to another checkout's ".git" passes. Nothing otherwise: a one-line ".git" file
// naming some other repository's registration does not make that repository the checkout's.
std::optional<std::string> read_registered_repo(const std::string& checkout);

// The folder that `checkout`'s ".git" file names on its "gitdir:" line (a relative value taken
// from `checkout`), as written; for a linked worktree, its registration folder. Nothing when
// ".git" is no readable file or holds no such line.
std::optional<std::string> read_gitdir_target(const std::string& checkout);

// True when `checkout`'s ".git" file names a folder holding "locked" (any kind of entry, a
// link not followed): a worktree locked with `git worktree lock`, which git never prunes.
bool is_locked_checkout(const std::string& checkout);

// The worktree folder that the registration folder `registration` names in its "gitdir" file
// (read as a small regular file, so a FIFO never blocks; trimmed; a relative value taken from
// the registration folder, its existing part resolved through links), without its trailing
// "/.git"; a value not ending in ".git" is given as it is. Nothing when the file cannot be read.
std::optional<std::string> registered_worktree_of(const std::string& registration);

}  // namespace quillmere
