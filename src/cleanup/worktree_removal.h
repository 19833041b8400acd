// Permanent removal of a linked git worktree, refusing locked worktrees and main checkouts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/entry_walk.h"

namespace quillmere {

// The outcome of one permanent worktree removal: an empty `error` means the folder is gone.
struct WorktreeRemoval {
  std::string error;  // git's reason or the deletion's failure, for people

  bool ok() const { return error.empty(); }
};

// Removes the worktree folder `path` for good. A `path` that is itself a link is removed as the
// link (git is not asked: it would remove the worktree the link names). A folder that is a
// mount point or has one below it fails before anything runs (git would empty the mount).
// With a repository (`repo` non-empty) it first runs `git worktree remove --force <path>` in
// `repo` (through run_git_child, so nothing the repository configures runs), unless the mount
// table cannot be read. When git cannot do it (or is not run) the
// folder tree is deleted directly (never following links, never crossing a mount) - but only
// when `path` is no main checkout (is_main_checkout) and its worktree registration is not
// locked; otherwise it fails with git's reason or the refusal. The link and the folder tree are
// removed from the folder `walk` reaches (platform::remove_tree), never through a link on the
// way below its root. Leaves the registration of a directly deleted worktree to the caller
// (remove_stale_registration).
WorktreeRemoval remove_worktree_permanently(const std::string& path, const std::string& repo,
                                            const platform::EntryWalk& walk = {});

// True when `path` is a checkout that is not a linked worktree: its `.git` is a folder, or a
// file or link that does not name a worktree registration ("<git folder>/worktrees/<name>"),
// such as a checkout made with --separate-git-dir or a submodule. False without a `.git`.
bool is_main_checkout(const std::string& path);

// The worktree folder that still uses the registration folder `registration`: its `gitdir`
// file names that worktree's `.git` file and it exists (links followed). Nothing when the
// registration has no readable `gitdir` or the worktree is gone, i.e. when git would prune it.
std::optional<std::string> live_worktree_of(const std::string& registration);

// True when the worktree at `path` is registered as locked: its `.git` file points to a
// registration folder holding `locked`, or `git worktree list` in `repo` lists it as locked.
bool is_locked_worktree(const std::string& path, const std::string& repo);

// The worktree paths that `git worktree list --porcelain` output marks as locked. Pure.
std::vector<std::string> parse_locked_worktrees(std::string_view porcelain);

}  // namespace quillmere
