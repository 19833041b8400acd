#include "cleanup/git_worktree_prune.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include "scanner/git_command.h"

namespace quillmere {

void git_worktree_prune(const std::string& repo) {
  std::error_code ec;
  if (!std::filesystem::is_directory(repo, ec)) return;
  GitChildOptions options;
  // A removal waits for git however long it takes; a day only bounds a hung child.
  options.timeout = std::chrono::hours(24);
  run_git_child(repo, {"worktree", "prune"}, options);
}

}  // namespace quillmere
