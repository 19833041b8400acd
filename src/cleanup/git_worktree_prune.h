// Runs `git worktree prune` in a repository, the tidy-up that follows every worktree removal.
#pragma once

#include <string>

namespace quillmere {

// When `repo` is an existing folder (links followed), runs `git worktree prune` in it (through
// run_git_child, so nothing the repository configures runs); otherwise does nothing. Whether
// git starts, its exit code and its output are all ignored.
void git_worktree_prune(const std::string& repo);

}  // namespace quillmere
