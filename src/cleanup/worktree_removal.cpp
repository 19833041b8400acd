#include "cleanup/worktree_removal.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "git/git_command.h"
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

// The folder a path names once links and "." / ".." are resolved, for comparing two spellings.
std::string comparable(const std::string& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? fs::path(path).lexically_normal().string() : resolved.string();
}

// The registration folder named by the worktree's `.git` file ("gitdir: <folder>"), if any.
std::optional<fs::path> registration_of(const std::string& path) {
  std::ifstream in(fs::path(path) / ".git", std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  constexpr std::string_view kPrefix = "gitdir:";
  if (line.compare(0, kPrefix.size(), kPrefix) != 0) return std::nullopt;
  std::string target(text::trim_white_space(std::string_view(line).substr(kPrefix.size())));
  if (target.empty()) return std::nullopt;
  fs::path dir(target);
  return dir.is_absolute() ? dir : fs::path(path) / dir;
}

}  // namespace

bool is_main_checkout(const std::string& path) {
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(fs::path(path) / ".git", ec).type();
  if (type == fs::file_type::not_found || type == fs::file_type::none) return false;
  if (type != fs::file_type::regular) return true;
  // A linked worktree's `.git` names its registration, "<git folder>/worktrees/<name>"; any
  // other git folder (--separate-git-dir, a submodule) belongs to a checkout of its own.
  std::optional<fs::path> registration = registration_of(path);
  if (!registration) return true;
  fs::path normal = registration->lexically_normal();
  if (!normal.has_filename()) normal = normal.parent_path();
  return normal.parent_path().filename() != "worktrees";
}

std::optional<std::string> live_worktree_of(const std::string& registration) {
  std::ifstream in(fs::path(registration) / "gitdir", std::ios::binary);
  if (!in) return std::nullopt;
  std::string line;
  std::getline(in, line);
  std::string target(text::trim_white_space(line));
  if (target.empty()) return std::nullopt;
  // git writes the target relative to the registration when it uses relative paths.
  fs::path worktree_git(target);
  if (worktree_git.is_relative()) worktree_git = fs::path(registration) / worktree_git;
  // git keeps a registration whose worktree's `.git` file is still there (links followed).
  std::error_code ec;
  if (!fs::exists(fs::status(worktree_git, ec))) return std::nullopt;
  return worktree_git.lexically_normal().parent_path().string();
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
  std::error_code ec;
  if (std::optional<fs::path> registration = registration_of(path)) {
    if (fs::exists(fs::symlink_status(*registration / "locked", ec))) return true;
  }
  if (repo.empty()) return false;
  platform::ChildResult run = run_removal_git(repo, {"worktree", "list", "--porcelain"});
  // A git that hangs or floods may be hiding a lock; one that refuses outright has no
  // registrations to read, and the worktree's own registration was checked above.
  if (run.timed_out || run.overflowed) return std::nullopt;
  if (!run.ok()) return false;
  const std::string wanted = comparable(path);
  for (const std::string& locked : parse_locked_worktrees(run.out)) {
    if (comparable(locked) == wanted) return true;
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
          platform::mount_at_or_below(comparable(path), platform::mount_points())) {
    return *mount + ": another file system is mounted here; not crossing into it";
  }
  if (is_main_checkout(path)) return path + " is a main checkout with its history";
  if (std::optional<std::string> refusal = lock_refusal(path, repo)) return refusal;
  return std::nullopt;
}

WorktreeRemoval remove_worktree_permanently(const std::string& path, const std::string& repo,
                                            const platform::EntryWalk& walk) {
  if (std::optional<std::string> refusal = permanent_removal_refusal(path, repo)) {
    return {*refusal};
  }
  platform::RemoveResult removal = platform::remove_tree(path, walk);
  if (!removal.ok()) return {removal.error};
  return {};
}

}  // namespace quillmere
