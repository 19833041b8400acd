// The impact codes that the scanner writes and the cleanup engine reads, named once.
#pragma once

namespace quillmere {

// A checkout that is a repository of its own (its ".git" is no file).
inline constexpr const char* kOwnRepositoryImpact = "own_repository";

// A checkout, cache or session folder holding another repository or worktree below it.
inline constexpr const char* kNestedCheckoutImpact = "nested_checkout";

// A checkout whose uncommitted changes or unpushed commits git could not tell (its main
// repository moved, another user owns it, a time-out, a broken ".git", no ".git").
inline constexpr const char* kGitStateUnknownImpact = "git_state_unknown";

// A worktree someone locked with `git worktree lock`.
inline constexpr const char* kLockedWorktreeImpact = "locked_worktree";

// A worktree with changes that were never committed.
inline constexpr const char* kDirtyWorktreeImpact = "dirty_worktree";

// A worktree registration whose folder is gone, which git itself would prune and whose commits
// are found elsewhere.
inline constexpr const char* kGitMetaOrphanImpact = "git_meta_orphan";

// A worktree registration kept for review: its folder is gone or left without its ".git", and
// git could not show that nothing is lost with it.
inline constexpr const char* kGitMetaOrphanReviewImpact = "git_meta_orphan_review";

}  // namespace quillmere
