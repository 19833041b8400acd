/*
 * Runs the gh queries against a scripted gh that stands first on PATH. Each test creates a FakeGh
 * and records answers before it calls the code, since the fake answers exact argument lists only
 * and an unrecorded list exits with 1. That makes each recorded list a check of the command line
 * as well, and the fake's log shows how many processes were started.
 */
#include "github/gh_cli.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "github/fake_gh.h"

namespace quillmere {
namespace {

using test_support::FakeGh;

const std::vector<std::string> kLoginArgs = {"api", "user", "--jq", ".login"};

// The limit is text here because it is compared as a command-line argument; the calls below pass
// the number 150 for "150".
std::vector<std::string> repo_list_args(const std::string& repo, const std::string& limit) {
  return {"pr",  "list",    "--repo", repo,     "--state",
          "all", "--limit", limit,    "--json", "number,state,title,url,headRefName,headRefOid"};
}

TEST(DetectGhCliTest, LoginVariants) {
  struct Case {
    const char* name;
    std::string out;
    int exit_code;
    bool available;
    std::optional<std::string> login;
  };
  // White space is trimmed at both ends, and a login left empty counts as unavailable even with
  // exit code 0. The invalid byte 0xFF becomes U+FFFD, the bytes EF BF BD. The literals are split
  // there because the c of "cat" is a hex digit and would join the escape before it.
  const Case cases[] = {
      {"name with a line break", "octocat\n", 0, true, "octocat"},
      {"name between blanks", "  \t octo-cat \r\n", 0, true, "octo-cat"},
      {"blanks only", " \n\t\n", 0, false, std::nullopt},
      {"empty output", "", 0, false, std::nullopt},
      {"not logged in", "octocat\n", 1, false, std::nullopt},
      {"invalid UTF-8 replaced",
       "oct\xFF"
       "cat\n",
       0, true,
       "oct\xEF\xBF\xBD"
       "cat"},
  };
  for (const Case& c : cases) {
    // A new fake per case keeps the log to this case's run, so the comparison with a single
    // argument list holds.
    FakeGh gh;
    gh.respond(kLoginArgs, c.out, c.exit_code);
    GhContext context = detect_gh_cli(true);
    EXPECT_EQ(context.available, c.available) << c.name;
    EXPECT_EQ(context.login, c.login) << c.name;
    EXPECT_TRUE(context.bulkCache.empty()) << c.name;
    EXPECT_TRUE(context.fallbackCache.empty()) << c.name;
    EXPECT_EQ(gh.runs(), std::vector<std::vector<std::string>>{kLoginArgs}) << c.name;
  }
}

TEST(DetectGhCliTest, StartsNoGhWhenTheIntegrationIsOff) {
  FakeGh gh;
  // Recorded although it must stay unused: if gh were started, it would succeed and the checks
  // below would notice.
  gh.respond(kLoginArgs, "octocat\n");
  GhContext context = detect_gh_cli(false);
  EXPECT_FALSE(context.available);
  EXPECT_EQ(context.login, std::nullopt);
  EXPECT_TRUE(gh.runs().empty());
}

TEST(DetectGhCliTest, UnavailableWhenGhCannotStart) {
  FakeGh gh;
  gh.uninstall();
  GhContext context = detect_gh_cli(true);
  EXPECT_FALSE(context.available);
  EXPECT_EQ(context.login, std::nullopt);
}

TEST(GhQueriesTest, ListsWithTheExactCommandLines) {
  FakeGh gh;
  const std::string pr =
      R"({"number":5,"state":"OPEN","title":"T","url":"U","headRefName":"b","headRefOid":"s"})";
  gh.respond(repo_list_args("o/r", "150"), "[" + pr + "]\n");
  gh.respond({"pr", "list", "--repo", "o/r", "--head", " odd branch", "--state", "all", "--limit",
              "10", "--json", "number,state,title,url,headRefName,headRefOid"},
             "[" + pr + "," + pr + "]");
  const GhPr expected{5, "OPEN", "T", "U", "b", "s"};

  EXPECT_EQ(gh_list_repo_prs("o/r", 150), std::vector<GhPr>{expected});
  // The answer holds the same record twice and both are expected, so the query does not remove
  // duplicates.
  EXPECT_EQ(gh_list_branch_prs("o/r", " odd branch"), (std::vector<GhPr>{expected, expected}))
      << "the branch is passed unchanged, as one argument";
  EXPECT_EQ(gh.runs().size(), 2u);
}

TEST(GhQueriesTest, FailuresGiveEmptyLists) {
  struct Case {
    const char* name;
    std::string out;
    int exit_code;
  };
  const Case cases[] = {
      {"non-zero exit with a valid list", "[]", 1},
      {"an object", R"({"number":1})", 0},
      {"an array followed by text", "[] trailing", 0},
      {"a record with a null title",
       R"([{"number":1,"state":"s","title":null,"url":"u","headRefName":"h","headRefOid":"o"}])",
       0},
  };
  for (const Case& c : cases) {
    FakeGh gh;
    gh.respond(repo_list_args("o/r", "150"), c.out, c.exit_code);
    EXPECT_TRUE(gh_list_repo_prs("o/r", 150).empty()) << c.name;
    // One run in the log means that a failure is not tried again.
    EXPECT_EQ(gh.runs().size(), 1u) << c.name;
  }
  FakeGh gh;
  gh.uninstall();
  EXPECT_TRUE(gh_list_repo_prs("o/r", 150).empty()) << "gh missing";
}

TEST(GhQueriesTest, CommitPullsKeepsMatchingHeadsAndConverts) {
  FakeGh gh;
  gh.respond(
      {"api", "-H", "Accept: application/vnd.github+json", "repos/o/r/commits/abcdef1234/pulls"},
      R"([
  {"number":1,"state":"closed","title":"merged one","html_url":"https://github.com/o/r/pull/1",
   "head":{"ref":"a","sha":"ABCDEF1234"},"merged_at":"2024-05-01T10:00:00Z"},
  {"number":2,"state":"open","title":"other head","html_url":"https://github.com/o/r/pull/2",
   "head":{"ref":"b","sha":"abcdef12345"},"merged_at":null},
  {"number":3,"state":"closed","title":"closed one","html_url":"https://github.com/o/r/pull/3",
   "head":{"ref":"c","sha":"abcdef1234"}}
])");
  // Heads are compared as whole hashes without regard to case: ABCDEF1234 matches and keeps its
  // spelling, while abcdef12345 is dropped although it begins with the commit asked for. The first
  // record turns MERGED through its merged_at, and the third, which lacks that key, is just
  // upper-cased to CLOSED.
  const std::vector<GhPr> expected = {
      {1, "MERGED", "merged one", "https://github.com/o/r/pull/1", "a", "ABCDEF1234"},
      {3, "CLOSED", "closed one", "https://github.com/o/r/pull/3", "c", "abcdef1234"},
  };
  EXPECT_EQ(gh_commit_pulls("o/r", "abcdef1234"), expected);
}

}  // namespace
}  // namespace quillmere
