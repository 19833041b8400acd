#include "git/gitdir_link.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/small_file.h"
#include "files/source_fs.h"
#include "platform/known_folders.h"
#include "text/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kGitdirPrefix = "gitdir:";

bool equals_dot_git_ignoring_ascii_case(std::string_view name) {
  if (name.size() != 4 || name[0] != '.') return false;
  static constexpr std::string_view kGit = "git";
  for (std::size_t i = 0; i < 3; ++i) {
    char c = name[i + 1];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kGit[i]) return false;
  }
  return true;
}

// `path` without its separators at the end; a lone root stays "/".
std::string_view strip_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

// The last component of `path` ("" for "/" and for "").
std::string_view last_component(std::string_view path) {
  path = strip_trailing_separators(path);
  if (path == "/") return {};
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The parent of `path`, or nothing for "/" and "" (which have none). "name" has parent "".
std::optional<std::string_view> parent_of(std::string_view path) {
  path = strip_trailing_separators(path);
  if (path.empty() || path == "/") return std::nullopt;
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string_view{};
  std::string_view parent = path.substr(0, slash);
  if (parent.empty()) return std::string_view{"/"};
  return strip_trailing_separators(parent);
}

// The value of the first "gitdir:" line, trimmed, or nothing.
std::optional<std::string_view> gitdir_value(std::string_view content) {
  std::optional<std::string_view> line = first_line_starting_with(content, kGitdirPrefix);
  if (!line) return std::nullopt;
  while (line->starts_with(kGitdirPrefix)) line->remove_prefix(kGitdirPrefix.size());
  return text::trim_white_space(*line);
}

// `path` with its existing part resolved (links followed, "." and ".." taken out) and the
// rest normalised; nothing when it is relative.
std::optional<std::string> resolved_as_far_as_exists(const std::string& path) {
  if (!path.starts_with('/')) return std::nullopt;
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
  if (ec) return std::nullopt;
  return std::string(strip_trailing_separators(resolved.string()));
}

// True when `registration`'s "gitdir" file names the ".git" of the folder `checkout_resolved`.
bool registration_names(const std::string& registration, const std::string& checkout_resolved) {
  std::optional<std::string> content =
      read_small_text_file(platform::join_path(registration, "gitdir"));
  if (!content) return false;
  std::string_view line = std::string_view(*content).substr(0, content->find('\n'));
  std::string value(text::trim_white_space(line));
  if (value.empty()) return false;
  if (!value.starts_with('/')) value = platform::join_path(registration, value);
  // Only the folder holding ".git" is resolved: resolving ".git" itself would follow a link.
  if (last_component(value) != ".git") return false;
  std::optional<std::string_view> folder = parent_of(value);
  if (!folder) return false;
  std::optional<std::string> resolved = resolved_as_far_as_exists(std::string(*folder));
  return resolved && *resolved == checkout_resolved;
}

// The worktree folder a registration's "gitdir" value names.
std::string worktree_folder_named(const std::string& registration, std::string_view value) {
  std::string target(value);
  if (!value.empty() && value.front() != '/') {
    // git (with relative worktree paths) writes the target relative to the registration
    // folder. Resolving it against our working folder would call a live worktree orphaned.
    // The existing part is resolved physically so a repository reached through a link lands
    // where git means, not where ".." would lexically go.
    std::string joined = platform::join_path(registration, std::string(value));
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(joined, ec);
    target = ec ? joined : resolved.string();
  }

  std::string_view trimmed = target;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::size_t slash = trimmed.rfind('/');
  std::string_view last = slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
  if (last != ".git" || trimmed == "/") return target;
  if (slash == std::string_view::npos) return {};
  if (slash == 0) return "/";
  std::string_view parent = trimmed.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/') parent.remove_suffix(1);
  return std::string(parent);
}

}  // namespace

std::optional<std::string> read_registered_repo(const std::string& checkout) {
  if (entry_kind(checkout) != EntryKind::kFolder) return std::nullopt;
  if (entry_kind(platform::join_path(checkout, ".git")) != EntryKind::kFile) return std::nullopt;
  std::optional<std::string> registration = read_gitdir_target(checkout);
  if (!registration || !is_real_folder(*registration)) return std::nullopt;
  std::optional<std::string> checkout_resolved = resolved_path(checkout);
  if (!checkout_resolved) return std::nullopt;
  if (!registration_names(*registration, *checkout_resolved)) return std::nullopt;
  return read_gitdir_link(checkout);
}

std::optional<std::string> read_gitdir_target(const std::string& checkout) {
  std::optional<std::string> content = read_small_text_file(platform::join_path(checkout, ".git"));
  if (!content) return std::nullopt;
  std::optional<std::string_view> value = gitdir_value(*content);
  if (!value) return std::nullopt;
  if (value->starts_with('/')) return std::string(*value);
  return platform::join_path(checkout, std::string(*value));
}

bool is_locked_checkout(const std::string& checkout) {
  std::optional<std::string> registration = read_gitdir_target(checkout);
  if (!registration) return false;
  std::error_code ec;
  const std::filesystem::file_status status =
      std::filesystem::symlink_status(platform::join_path(*registration, "locked"), ec);
  return !ec && std::filesystem::exists(status);
}

std::optional<std::string> read_gitdir_link(const std::string& checkout) {
  std::optional<std::string> target = read_gitdir_target(checkout);
  if (!target) return std::nullopt;

  std::string_view x = *target;
  while (true) {
    std::optional<std::string_view> parent = parent_of(x);
    if (!parent) return std::nullopt;
    if (equals_dot_git_ignoring_ascii_case(last_component(x))) {
      return text::to_text_lossy(*parent);
    }
    x = *parent;
  }
}

std::optional<std::string> registered_worktree_of(const std::string& registration) {
  std::optional<std::string> value =
      read_small_text_file(platform::join_path(registration, "gitdir"));
  if (!value) return std::nullopt;
  return worktree_folder_named(registration, text::trim_white_space(*value));
}

}  // namespace quillmere
