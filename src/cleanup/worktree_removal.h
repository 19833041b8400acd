// Permanent removal of a linked git worktree, refusing locked worktrees and main checkouts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillmere {

// The outcome of one permanent worktree removal: an empty `error` means the folder is gone.
struct WorktreeRemoval {
  std::string error;  // git's reason or the deletion's failure, for people

  bool ok() const { return error.empty(); }
};

// Removes the worktree folder `path` for good. With a repository (`repo` non-empty) it runs
// `git -C <repo> worktree remove --force <path>` first. When git cannot do it (or there is no
// repository) the folder tree is deleted directly (never following links, never crossing a
// mount) - but only when `path` holds no `.git` folder (it is not a main checkout with its
// history) and its worktree registration is not locked; otherwise it fails with git's reason or
// the refusal. Does not prune.
WorktreeRemoval remove_worktree_permanently(const std::string& path, const std::string& repo);

// True when `path` holds a `.git` folder (not a file, not a link): a main checkout.
bool is_main_checkout(const std::string& path);

// True when the worktree at `path` is registered as locked: its `.git` file points to a
// registration folder holding `locked`, or `git worktree list` in `repo` lists it as locked.
bool is_locked_worktree(const std::string& path, const std::string& repo);

// The worktree paths that `git worktree list --porcelain` output marks as locked. Pure.
std::vector<std::string> parse_locked_worktrees(std::string_view porcelain);

}  // namespace quillmere
