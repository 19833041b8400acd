// Names the GitHub repository ("owner/repo") behind a checkout's "origin" remote.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillmere {

// Pure part: "owner/repo" from a remote address on the public GitHub host, or nothing.
std::optional<std::string> parse_github_remote(std::string_view url);

// Runs `git -C <checkout> remote get-url origin` and parses the answer; nothing when the folder
// is missing (no git is run), git fails or the remote is not on GitHub.
std::optional<std::string> github_repo_of(const std::string& checkout);

}  // namespace quillmere
