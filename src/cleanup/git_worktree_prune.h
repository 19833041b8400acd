// Runs `git worktree prune` in a repository, the tidy-up that follows every worktree removal.
#pragma once

#include <string>
#include <vector>

#include "platform/child_process.h"

namespace quillmere {

// Runs `git` with `args` exactly as given (no shell), stdin empty, GIT_OPTIONAL_LOCKS=0, stderr
// captured, and waits for it without a practical time limit. Shared by the removal steps.
platform::ChildResult run_removal_git(const std::vector<std::string>& args);

// When `repo` is an existing folder (links followed), runs `git -C <repo> worktree prune`;
// otherwise does nothing. Whether git starts, its exit code and its output are all ignored.
void git_worktree_prune(const std::string& repo);

}  // namespace quillmere
