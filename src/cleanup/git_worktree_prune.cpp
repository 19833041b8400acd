#include "cleanup/git_worktree_prune.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace quillmere {

platform::ChildResult run_removal_git(const std::vector<std::string>& args) {
  platform::ChildOptions options;
  options.extra_env = {"GIT_OPTIONAL_LOCKS=0"};
  options.capture_stderr = true;
  // A removal waits for git however long it takes; a day only bounds a hung child.
  options.timeout = std::chrono::hours(24);
  return platform::run_child(args, options);
}

void git_worktree_prune(const std::string& repo) {
  std::error_code ec;
  if (!std::filesystem::is_directory(repo, ec)) return;
  run_removal_git({"git", "-C", repo, "worktree", "prune"});
}

}  // namespace quillmere
