#include "cleanup/worktree_registration.h"

#include <filesystem>
#include <system_error>

#include "cleanup/worktree_removal.h"
#include "files/small_file.h"
#include "git/gitdir_link.h"
#include "text/text.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kWorktreesFolder = "worktrees";

// The first line of a small file, trimmed; nothing when it cannot be read or is empty.
std::optional<std::string> first_line(const fs::path& file) {
  std::optional<std::string> content = read_small_text_file(file.string());
  if (!content) return std::nullopt;
  std::string line(
      text::trim_white_space(std::string_view(*content).substr(0, content->find('\n'))));
  if (line.empty()) return std::nullopt;
  return line;
}

// The folder holding the repository's shared data: "<repo>/.git" when it is a folder, else
// the folder its ".git" file names, or that folder's "commondir" when it has one.
std::optional<fs::path> common_git_folder(const std::string& repo) {
  const fs::path dot_git = fs::path(repo) / ".git";
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(dot_git, ec))) return dot_git;
  std::optional<std::string> target = read_gitdir_target(repo);
  if (!target) return std::nullopt;
  const fs::path git_folder(*target);
  if (std::optional<std::string> common = first_line(git_folder / "commondir")) {
    const fs::path common_path(*common);
    return common_path.is_absolute() ? common_path : git_folder / common_path;
  }
  return git_folder;
}

// True when `registration`'s "gitdir" file names `dot_git` (relative values are taken from
// the registration, as git writes them with relative worktree paths).
bool names_worktree(const fs::path& registration, const fs::path& dot_git) {
  std::optional<std::string> value = first_line(registration / "gitdir");
  if (!value) return false;
  fs::path target(*value);
  if (target.is_relative()) target = registration / target;
  return comparable_path(target.string()) == comparable_path(dot_git.string());
}

// `path` lexically normalised, without a trailing separator.
fs::path normal_folder(const std::string& path) {
  fs::path normal = fs::path(path).lexically_normal();
  return normal.has_filename() ? normal : normal.parent_path();
}

bool same_folder(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

std::optional<std::string> find_worktree_registration(const std::string& worktree,
                                                      const std::string& repo) {
  if (repo.empty()) return std::nullopt;
  std::optional<fs::path> common = common_git_folder(repo);
  if (!common) return std::nullopt;
  const fs::path worktrees = *common / kWorktreesFolder;
  const fs::path dot_git = fs::path(worktree) / ".git";

  const auto fits = [&](const fs::path& registration) {
    return same_folder(registration.parent_path(), worktrees) &&
           names_worktree(registration, dot_git);
  };
  if (std::optional<std::string> named = read_gitdir_target(worktree)) {
    const fs::path registration = normal_folder(*named);
    if (fits(registration)) return registration.string();
  }
  std::error_code ec;
  for (fs::directory_iterator it(worktrees, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (fits(it->path())) return it->path().string();
  }
  return std::nullopt;
}

std::optional<CheckedRegistration> check_worktree_registration(const std::string& worktree,
                                                               const std::string& repo,
                                                               const RemovalContext& context) {
  std::optional<std::string> found = find_worktree_registration(worktree, repo);
  if (!found) return std::nullopt;
  // A "commondir" may give a path holding "..", which the walk refuses: the lexical form is
  // walked instead, as long as it names the very folder git's path names.
  const std::string registration = normal_folder(*found).string();
  if (registration != *found && !same_folder(registration, *found)) return std::nullopt;
  const platform::EntryParent way =
      platform::open_entry_parent(registration, removal_walk(registration, context));
  std::optional<platform::EntryId> id = platform::entry_id(way);
  if (!id) return std::nullopt;
  return CheckedRegistration{registration, *id};
}

StepResult remove_stale_registration(const std::string& registration, const RemovalContext& context,
                                     const std::optional<platform::EntryId>& expected) {
  RemovalRequest request;
  request.path = registration;
  request.mode = DeleteMode::kPermanent;
  request.failure_text = "{}";
  request.expected_id = expected;
  request.prepare = [&]() -> std::optional<std::string> {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(registration, ec);
    if (ec || !fs::is_directory(status) ||
        normal_folder(registration).parent_path().filename() != kWorktreesFolder) {
      return registration + " is not a worktree registration";
    }
    return stale_registration_refusal(registration);
  };
  return remove_entry(request, context);
}

}  // namespace quillmere
