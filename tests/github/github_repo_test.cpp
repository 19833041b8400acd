/*
 * Checks how a GitHub `owner/repo` name is obtained, first from remote URL strings alone and then
 * from the origin remote of a repository made in a git sandbox. Both routes give an empty optional
 * when no GitHub repository can be named.
 */
#include "github/github_repo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/git_fixture.h"

namespace quillmere {
namespace {

using test_support::GitSandbox;

TEST(ParseGithubRemoteTest, NamesOwnerAndRepository) {
  struct Case {
    const char* url;
    std::optional<std::string> repo;
  };
  // White space around the URL, a closing slash, repeated `.git` suffixes and path parts after the
  // repository are dropped. The host is matched by case, so `GitHub.com` names nothing.
  const Case cases[] = {
      {"https://github.com/owner/repo.git", "owner/repo"},
      {"git@github.com:owner/repo.git", "owner/repo"},
      {"https://github.com/owner/repo/", "owner/repo"},
      {"https://github.com/owner/repo", "owner/repo"},
      {"ssh://git@github.com/owner/repo.git.git\n", "owner/repo"},
      {"  https://github.com/owner/repo/tree/x  ", "owner/repo"},
      {"https://user@github.com/o/r.git", "o/r"},
      {"https://github.com/owner", std::nullopt},
      {"https://github.com/owner/", std::nullopt},
      {"https://github.com//repo", std::nullopt},
      {"https://gitlab.com/owner/repo.git", std::nullopt},
      {"https://GitHub.com/owner/repo.git", std::nullopt},
      {"github.com", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_github_remote(c.url), c.repo) << c.url;
}

TEST(GithubRepoOfTest, ReadsTheOriginRemoteOfARealCheckout) {
  GitSandbox sandbox;
  std::string repo = sandbox.init_repo("repo");
  EXPECT_EQ(github_repo_of(repo), std::nullopt) << "no origin";
  sandbox.git(repo, {"remote", "add", "origin", "git@example.org:owner/repo.git"});
  EXPECT_EQ(github_repo_of(repo), std::nullopt) << "origin not on GitHub";
  // The remote exists by now, and git refuses a second `remote add` of the same name, so its URL
  // is replaced instead.
  sandbox.git(repo, {"remote", "set-url", "origin", "git@github.com:octo/tool.git"});
  EXPECT_EQ(github_repo_of(repo), "octo/tool");
  EXPECT_EQ(github_repo_of(sandbox.path("missing")), std::nullopt) << "missing folder";
}

}  // namespace
}  // namespace quillmere
