// Permanent removal of a linked git worktree by the program itself, refusing locked worktrees
// and main checkouts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_walk.h"
#include "platform/tree_deleter.h"

namespace quillmere {

// Why the worktree folder `path` may not be removed for good, or nothing. A `path` that is itself
// a link is never refused (only the link would go). Otherwise, in this order: a NUL byte in
// `path` or `repo`; a folder that is a mount point or has one below it; a main checkout
// (is_main_checkout: its history would go); a locked worktree or one whose lock git did not tell
// (lock_refusal).
std::optional<std::string> permanent_removal_refusal(const std::string& path,
                                                     const std::string& repo);

// Deletes the worktree folder `path` for good with the program's own remover, never with a git
// command that deletes (git would delete each entry by its full path): platform::remove_tree
// from the folder `walk` reaches, only when the entry there has the identity `expected` (when
// given). It never follows a link (a `path` that is a link is removed as the link) and never
// crosses a mount. The whole checkout is walked first: an entry that cannot go (immutable,
// append-only, a folder the caller may not change, another user's entry in a sticky folder)
// fails the removal before anything is removed, naming it; the checkout's `.git` goes last, so a
// removal that still fails half-way leaves a checkout that git and the scan recognise. The
// refusals (permanent_removal_refusal) are the caller's to ask first, and the worktree's
// registration is the caller's to remove (remove_stale_registration).
platform::RemoveResult remove_worktree_permanently(
    const std::string& path, const platform::EntryWalk& walk = {},
    const std::optional<platform::EntryId>& expected = std::nullopt);

// `path` with links and "."/".." resolved as far as it exists (the rest lexically normalised),
// for comparing two spellings of one place. Reads only metadata.
std::string comparable_path(const std::string& path);

// True when `path` is a checkout that is not a linked worktree: its `.git` is a folder, a
// FIFO or other special file, or a regular file (read without waiting) or link that does not
// name a worktree registration ("<git folder>/worktrees/<name>"),
// such as a checkout made with --separate-git-dir or a submodule. False without a `.git`.
bool is_main_checkout(const std::string& path);

// Why the registration folder `registration` must stay although its worktree is thought gone,
// or nothing when git would prune it: it holds a "locked" entry; its "gitdir" file is no
// readable regular file of at most kSmallFileLimit bytes (read without waiting, so a FIFO there
// never blocks) or names nothing; or the worktree's `.git` file it names exists (links
// followed), so the worktree is still there and uses it.
std::optional<std::string> stale_registration_refusal(const std::string& registration);

// True when the worktree at `path` is registered as locked: its `.git` file (read without
// waiting; anything but a small regular file names nothing) points to a registration folder
// holding `locked` (is_locked_checkout), or `git worktree list` in `repo` lists it as locked.
// Absent when that is not so and git, asked, gave no answer (killed at kGitTimeout or for
// writing too much): the lock is then unknown. False when `repo` is empty, git cannot be
// started or it refuses (no repository there any more).
std::optional<bool> is_locked_worktree(const std::string& path, const std::string& repo);

// Why the worktree at `path` must stay because of its lock: "<path> is a locked worktree", or
// a text saying git did not tell (is_locked_worktree absent); nothing when it is not locked.
std::optional<std::string> lock_refusal(const std::string& path, const std::string& repo);

// The worktree paths that `git worktree list --porcelain` output marks as locked. Pure.
std::vector<std::string> parse_locked_worktrees(std::string_view porcelain);

}  // namespace quillmere
