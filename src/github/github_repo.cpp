#include "github/github_repo.h"

#include <filesystem>
#include <system_error>

#include "git/git_command.h"
#include "text/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kGithubHost = "github.com";
constexpr std::string_view kGitSuffix = ".git";

}  // namespace

std::optional<std::string> parse_github_remote(std::string_view url) {
  std::string decoded = text::to_text_lossy(url);
  std::string_view remote = text::trim_white_space(decoded);
  while (remote.ends_with(kGitSuffix)) remote.remove_suffix(kGitSuffix.size());

  std::size_t at = remote.find(std::string(kGithubHost) + "/");
  if (at == std::string_view::npos) at = remote.find(std::string(kGithubHost) + ":");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = remote.substr(at + kGithubHost.size() + 1);

  std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view owner = rest.substr(0, slash);
  std::string_view repo = rest.substr(slash + 1);
  repo = repo.substr(0, repo.find('/'));
  // "github.com/owner/" or "github.com//repo" names no repository; asking gh about "owner/"
  // would only attach a wrong repository to the item.
  if (owner.empty() || repo.empty()) return std::nullopt;
  return std::string(owner) + "/" + std::string(repo);
}

std::optional<std::string> github_repo_of(const std::string& checkout) {
  // `git -C ""` would run in the current folder, so a checkout that is not there asks nothing.
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::status(checkout, ec)) || ec) return std::nullopt;
  GitRun run = run_git(checkout, {"remote", "get-url", "origin"});
  if (!run.ok) return std::nullopt;
  return parse_github_remote(run.text);
}

}  // namespace quillmere
