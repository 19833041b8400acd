/*
 * Asks gh for the login and for pull requests, one child process per question. Every query goes
 * through the same runner, and its output is then parsed into a login or a list of records.
 * Failures never surface as errors: they end as an unavailable context or an empty list.
 */
#include "github/gh_cli.h"

#include "platform/child_process.h"
#include "text/text.h"

namespace quillmere {
namespace {

// Runs gh with `args` (no shell, empty stdin, stderr dropped) and returns its standard output
// when it ended by itself with exit status 0.
std::optional<std::string> run_gh(std::vector<std::string> args) {
  args.insert(args.begin(), "gh");
  platform::ChildOptions options;
  options.timeout = kGhTimeout;
  platform::ChildResult result = platform::run_child(args, options);
  if (!result.ok()) return std::nullopt;
  // A member of a local is not moved implicitly on return, so without the move the whole output
  // would be copied.
  return std::move(result.out);
}

// A failed run, an unparsable listing and a listing without entries all come back as an empty
// list, so callers cannot tell them apart.
std::vector<GhPr> list_prs(std::vector<std::string> args) {
  std::optional<std::string> out = run_gh(std::move(args));
  if (!out) return {};
  std::optional<std::vector<GhPr>> prs = parse_gh_pr_list(*out);
  return prs ? std::move(*prs) : std::vector<GhPr>{};
}

}  // namespace

std::optional<std::string> parse_gh_login(std::string_view output) {
  // The trimmed login is a view into this string, which must therefore outlive it; the return
  // makes an owning copy.
  std::string decoded = text::to_text_lossy(output);
  std::string_view login = text::trim_white_space(decoded);
  if (login.empty()) return std::nullopt;
  return std::string(login);
}

GhContext detect_gh_cli(bool enabled) {
  GhContext context;
  if (!enabled) return context;
  std::optional<std::string> out = run_gh({"api", "user", "--jq", ".login"});
  if (!out) return context;
  context.login = parse_gh_login(*out);
  // Exit status 0 is not enough: blank output leaves the login empty and the context unavailable.
  context.available = context.login.has_value();
  return context;
}

std::vector<GhPr> gh_list_repo_prs(const std::string& repo, std::uint64_t limit) {
  return list_prs({"pr", "list", "--repo", repo, "--state", "all", "--limit", std::to_string(limit),
                   "--json", std::string(kGhPrJsonFields)});
}

std::vector<GhPr> gh_list_branch_prs(const std::string& repo, const std::string& branch) {
  return list_prs({"pr", "list", "--repo", repo, "--head", branch, "--state", "all", "--limit",
                   "10", "--json", std::string(kGhPrJsonFields)});
}

std::vector<GhPr> gh_commit_pulls(const std::string& repo, const std::string& sha) {
  std::optional<std::string> out = run_gh({"api", "-H", "Accept: application/vnd.github+json",
                                           "repos/" + repo + "/commits/" + sha + "/pulls"});
  if (!out) return {};
  std::optional<std::vector<RestCommitPr>> entries = parse_rest_commit_pr_list(*out);
  if (!entries) return {};
  // GitHub may list a pull request that merely contains the commit, so only those whose head is
  // this very commit are kept.
  return filter_commit_pulls(*entries, sha);
}

std::vector<GhPr> filter_commit_pulls(const std::vector<RestCommitPr>& entries,
                                      std::string_view sha) {
  std::vector<GhPr> kept;
  for (const RestCommitPr& entry : entries) {
    // The lengths must match too, so an abbreviated id such as "ab12cd3" selects nothing against a
    // full 40-digit head.
    if (equals_ignoring_ascii_case(entry.head.sha, sha)) kept.push_back(to_gh_pr(entry));
  }
  return kept;
}

}  // namespace quillmere
