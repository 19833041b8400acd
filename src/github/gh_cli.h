// The gh command lines: the login check and the three pull-request queries.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "github/gh_context.h"
#include "github/gh_pr.h"

namespace quillmere {

// A gh run that has not ended after this long is killed and counts as failed.
inline constexpr std::chrono::seconds kGhTimeout{60};

// The fields every pull-request listing asks for.
inline constexpr std::string_view kGhPrJsonFields = "number,state,title,url,headRefName,headRefOid";

// The login from the output of `gh api user --jq .login`: decoded as UTF-8 (invalid bytes become
// U+FFFD) and trimmed of Unicode white space; nothing when that leaves it empty.
std::optional<std::string> parse_gh_login(std::string_view output);

// The scan's GitHub context. With `enabled` false, no gh is started and the context is
// unavailable. Otherwise runs `gh api user --jq .login`; a gh that cannot start, exits non-zero,
// times out or prints a blank login gives an unavailable context (no login). Caches start empty.
GhContext detect_gh_cli(bool enabled);

// `gh pr list --repo <repo> --state all --limit <limit> --json <fields>`: the listed pull
// requests in gh's order; empty when gh fails or its output is not a valid list.
std::vector<GhPr> gh_list_repo_prs(const std::string& repo, std::uint64_t limit);

// `gh pr list --repo <repo> --head <branch> --state all --limit 10 --json <fields>`, the branch
// passed unchanged; empty on any failure.
std::vector<GhPr> gh_list_branch_prs(const std::string& repo, const std::string& branch);

// `gh api -H "Accept: application/vnd.github+json" repos/<repo>/commits/<sha>/pulls`, kept
// through filter_commit_pulls; empty on any failure.
std::vector<GhPr> gh_commit_pulls(const std::string& repo, const std::string& sha);

// The REST entries whose head sha has the same length as `sha` and equals it ignoring ASCII
// case, in order, converted with to_gh_pr.
std::vector<GhPr> filter_commit_pulls(const std::vector<RestCommitPr>& entries,
                                      std::string_view sha);

}  // namespace quillmere
