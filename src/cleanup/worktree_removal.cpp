#include "cleanup/worktree_removal.h"

#include <chrono>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "files/small_file.h"
#include "git/git_command.h"
#include "git/gitdir_link.h"
#include "platform/mounts.h"
#include "platform/tree_deleter.h"
#include "text/text.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Runs git in `repo` for a question asked before a removal: stderr kept, killed after the same
// time as a scan's git runs (a HEAD that is a FIFO would otherwise hold the removal forever).
platform::ChildResult run_removal_git(const std::string& repo,
                                      const std::vector<std::string>& args) {
  GitChildOptions options;
  options.timeout = kGitTimeout;
  options.capture_stderr = true;
  return run_git_child(repo, args, options);
}

}  // namespace

std::string comparable_path(const std::string& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? fs::path(path).lexically_normal().string() : resolved.string();
}

bool is_main_checkout(const std::string& path) {
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(fs::path(path) / ".git", ec).type();
  if (type == fs::file_type::not_found || type == fs::file_type::none) return false;
  if (type != fs::file_type::regular) return true;
  // A linked worktree's `.git` names its registration, "<git folder>/worktrees/<name>"; any
  // other git folder (--separate-git-dir, a submodule) belongs to a checkout of its own.
  std::optional<std::string> registration = read_gitdir_target(path);
  if (!registration) return true;
  fs::path normal = fs::path(*registration).lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();
  return normal.parent_path().filename() != "worktrees";
}

std::optional<std::string> stale_registration_refusal(const std::string& registration) {
  // git keeps a locked registration on purpose; it stays until someone unlocks it.
  std::error_code ec;
  if (fs::exists(fs::symlink_status(fs::path(registration) / "locked", ec))) {
    return "the worktree registration is locked";
  }
  // Read without waiting: an agent may have put a FIFO in its place.
  const std::string gitdir = (fs::path(registration) / "gitdir").string();
  std::optional<std::string> content = read_small_text_file(gitdir);
  if (!content) return gitdir + " cannot be read as a small regular file";
  std::string target(
      text::trim_white_space(std::string_view(*content).substr(0, content->find('\n'))));
  if (target.empty()) return gitdir + " names no worktree";
  // git writes the target relative to the registration when it uses relative paths.
  fs::path worktree_git(target);
  if (worktree_git.is_relative()) worktree_git = fs::path(registration) / worktree_git;
  // git keeps a registration whose worktree's `.git` file is still there (links followed).
  if (fs::exists(fs::status(worktree_git, ec))) {
    return "the worktree " + worktree_git.lexically_normal().parent_path().string() +
           " still uses this registration";
  }
  return std::nullopt;
}

std::vector<std::string> parse_locked_worktrees(std::string_view porcelain) {
  std::vector<std::string> locked;
  std::string current;
  while (!porcelain.empty()) {
    std::size_t end = porcelain.find('\n');
    std::string_view line = porcelain.substr(0, end);
    porcelain = end == std::string_view::npos ? std::string_view() : porcelain.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      current.clear();
    } else if (line.substr(0, 9) == "worktree ") {
      current = std::string(line.substr(9));
    } else if ((line == "locked" || line.substr(0, 7) == "locked ") && !current.empty()) {
      locked.push_back(current);
    }
  }
  return locked;
}

std::optional<bool> is_locked_worktree(const std::string& path, const std::string& repo) {
  if (is_locked_checkout(path)) return true;
  if (repo.empty()) return false;
  platform::ChildResult run = run_removal_git(repo, {"worktree", "list", "--porcelain"});
  // A git that hangs or floods may be hiding a lock; one that refuses outright has no
  // registrations to read, and the worktree's own registration was checked above.
  if (run.timed_out || run.overflowed) return std::nullopt;
  if (!run.ok()) return false;
  const std::string wanted = comparable_path(path);
  for (const std::string& locked : parse_locked_worktrees(run.out)) {
    if (comparable_path(locked) == wanted) return true;
  }
  return false;
}

std::optional<std::string> lock_refusal(const std::string& path, const std::string& repo) {
  const std::optional<bool> locked = is_locked_worktree(path, repo);
  if (!locked) return path + ": git did not tell in time whether this worktree is locked";
  if (*locked) return path + " is a locked worktree";
  return std::nullopt;
}

std::optional<std::string> permanent_removal_refusal(const std::string& path,
                                                     const std::string& repo) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) return std::nullopt;
  // The system reads a path only up to a NUL byte: it would name another folder.
  if (path.find('\0') != std::string::npos || repo.find('\0') != std::string::npos) {
    return "the path holds a NUL byte";
  }
  if (std::optional<std::string> mount =
          platform::mount_at_or_below(comparable_path(path), platform::mount_points())) {
    return *mount + ": another file system is mounted here; not crossing into it";
  }
  if (is_main_checkout(path)) return path + " is a main checkout with its history";
  if (std::optional<std::string> refusal = lock_refusal(path, repo)) return refusal;
  return std::nullopt;
}

platform::RemoveResult remove_worktree_permanently(
    const std::string& path, const platform::EntryWalk& walk,
    const std::optional<platform::EntryId>& expected) {
  platform::RemoveTreeOptions options;
  options.check_first = true;
  options.last = ".git";
  return platform::remove_tree(path, walk, expected, options);
}

}  // namespace quillmere
