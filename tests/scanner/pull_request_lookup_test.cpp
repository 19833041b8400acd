/*
 * Checks how worktrees are matched to GitHub pull requests with few gh runs. The prefetch lists
 * each repository's pull requests once; where that list reaches its limit of 150 and does not
 * match a worktree, it asks for the branch and the commit separately. The answers are kept in the
 * bulkCache and fallbackCache of a GhContext, where later look-ups find them, and a look-up
 * without a stored answer asks gh itself if it is available. FakeGh supplies the answers and
 * records the runs, so responses are registered first and the tests compare argument lists and run
 * counts as well as results.
 */
#include "scanner/pull_request_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "github/fake_gh.h"
#include "scanner/scan_profile.h"

namespace quillmere {
namespace {

using test_support::FakeGh;
using Runs = std::vector<std::vector<std::string>>;

// The tests compare whole argument lists, so a field added or moved in the real query has to
// change here too.
const std::string kFields = "number,state,title,url,headRefName,headRefOid";
// Three different commits of full length, 40 hex digits, since a commit is matched whole and not
// by prefix.
const std::string kSha1 = "1111111111111111111111111111111111111111";
const std::string kSha2 = "2222222222222222222222222222222222222222";
const std::string kSha3 = "3333333333333333333333333333333333333333";

// Title and address derive from the number, so a pull request written by pr_json() and parsed
// again can be compared as a whole record.
GhPr pr(std::uint64_t number, std::string state, std::string branch, std::string sha) {
  return {number,
          std::move(state),
          "PR " + std::to_string(number),
          "https://github.com/o/r/pull/" + std::to_string(number),
          std::move(branch),
          std::move(sha)};
}

// Values go in without JSON escaping, so test data must not contain quotes or backslashes.
std::string pr_json(const GhPr& p) {
  return R"({"number":)" + std::to_string(p.number) + R"(,"state":")" + p.state + R"(","title":")" +
         p.title + R"(","url":")" + p.url + R"(","headRefName":")" + p.headRefName +
         R"(","headRefOid":")" + p.headRefOid + R"("})";
}

// The text starts as "[" with size 1, so the comma is left out before the first element only. No
// pull requests give "[]".
std::string list_json(const std::vector<GhPr>& prs) {
  std::string out = "[";
  for (const GhPr& p : prs) out += (out.size() > 1 ? "," : "") + pr_json(p);
  return out + "]\n";
}

// `count` pull requests of other branches and commits than any test worktree uses.
std::vector<GhPr> unrelated_prs(std::uint64_t count) {
  // Numbers start at 1000, and the commits, such as "f0", are too short to equal a real one. The
  // list thus grows to a wanted length without matching a worktree.
  std::vector<GhPr> prs;
  for (std::uint64_t i = 0; i < count; ++i) {
    prs.push_back(pr(1000 + i, "OPEN", "other-" + std::to_string(i), "f" + std::to_string(i)));
  }
  return prs;
}

// The limit of 150 also decides whether a list is complete: one that reaches it may have been cut
// off, and counts as truncated.
std::vector<std::string> bulk_args(const std::string& repo) {
  return {"pr", "list", "--repo", repo, "--state", "all", "--limit", "150", "--json", kFields};
}

std::vector<std::string> branch_args(const std::string& repo, const std::string& branch) {
  return {"pr",      "list", "--repo",  repo, "--head", branch,
          "--state", "all",  "--limit", "10", "--json", kFields};
}

// This goes to the REST interface, whose answer has other field names and lower-case states;
// rest_json() builds that form.
std::vector<std::string> commit_args(const std::string& repo, const std::string& sha) {
  return {"api", "-H", "Accept: application/vnd.github+json",
          "repos/" + repo + "/commits/" + sha + "/pulls"};
}

// merged_at is pasted in as raw JSON, so callers pass either null or a string with its own quotes.
// The branch is fixed to "x", which leaves the commit as the way to match the answer.
std::string rest_json(std::uint64_t number, const std::string& state, const std::string& sha,
                      const std::string& merged_at) {
  return R"([{"number":)" + std::to_string(number) + R"(,"state":")" + state + R"(","title":"PR )" +
         std::to_string(number) + R"(","html_url":"https://github.com/o/r/pull/)" +
         std::to_string(number) + R"(","head":{"ref":"x","sha":")" + sha + R"("},"merged_at":)" +
         merged_at + "}]";
}

// The number of a look-up's pull request, nothing without one.
std::optional<std::uint64_t> number_of(const std::optional<GhPr>& found) {
  if (!found) return std::nullopt;
  return found->number;
}

// Both caches start empty, so each test begins like a new scan.
GhContext logged_in() {
  GhContext context;
  context.available = true;
  context.login = "octocat";
  return context;
}

// Parallel runs are recorded in no fixed order, so both sides are sorted before they are compared.
Runs sorted(Runs runs) {
  std::sort(runs.begin(), runs.end());
  return runs;
}

TEST(ChoosePullRequestTest, PrefersOpenThenMergedThenFirst) {
  struct Case {
    const char* name;
    std::vector<GhPr> list;
    std::optional<std::string> branch;
    std::optional<std::string> sha;
    std::optional<std::uint64_t> chosen;
  };
  // A pull request is a candidate if its branch or its commit matches, and only then does its
  // state rank it. In the case with both, number 1 matches by branch and number 2 by commit, and 2
  // wins because it is open. States and commits ignore letter case, branches do not.
  const Case cases[] = {
      {"closed, merged, open: open",
       {pr(1, "CLOSED", "f", "a"), pr(2, "MERGED", "f", "b"), pr(3, "OPEN", "f", "c")},
       "f",
       std::nullopt,
       3},
      {"closed, merged: merged",
       {pr(1, "CLOSED", "f", "a"), pr(2, "merged", "f", "b")},
       "f",
       std::nullopt,
       2},
      {"two closed: the first",
       {pr(1, "CLOSED", "f", "a"), pr(2, "CLOSED", "f", "b")},
       "f",
       std::nullopt,
       1},
      {"state case ignored",
       {pr(1, "MERGED", "f", "a"), pr(2, "Open", "f", "b")},
       "f",
       std::nullopt,
       2},
      {"an open PR of another branch does not count",
       {pr(1, "CLOSED", "f", "a"), pr(2, "OPEN", "g", "b")},
       "f",
       std::nullopt,
       1},
      {"sha in upper case matches", {pr(1, "OPEN", "x", "ABCDEF1")}, std::nullopt, "abcdef1", 1},
      {"branch or sha: either matches",
       {pr(1, "CLOSED", "f", "zzz"), pr(2, "OPEN", "x", "abc")},
       "f",
       "ABC",
       2},
      {"branch case differs: no match",
       {pr(1, "OPEN", "Feature", "a")},
       "feature",
       std::nullopt,
       std::nullopt},
      {"sha prefix: no match",
       {pr(1, "OPEN", "x", "abcdef12")},
       std::nullopt,
       "abcdef1",
       std::nullopt},
      {"neither branch nor sha",
       {pr(1, "OPEN", "f", "a")},
       std::nullopt,
       std::nullopt,
       std::nullopt},
      {"empty list", {}, "f", "a", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<GhPr> chosen = choose_pull_request(c.list, c.branch, c.sha);
    // Must come first: the number is read through c.chosen, which may be empty.
    ASSERT_EQ(chosen.has_value(), c.chosen.has_value()) << c.name;
    if (chosen) {
      EXPECT_EQ(chosen->number, *c.chosen) << c.name;
    }
  }
}

TEST(PrQueryKeysTest, OneKeyPerFactWithARepositoryInOrder) {
  // The middle entry keeps no repository and must yield no key. "HEAD" passes through unchanged,
  // since telling a detached checkout from a branch is left to the look-up.
  std::vector<WorktreeFacts> facts(3);
  facts[0].githubRepo = "o/a";
  facts[0].branch = "feature";
  facts[0].headSha = kSha1;
  facts[2].githubRepo = "o/b";
  facts[2].branch = "HEAD";
  const std::vector<PrQueryKey> expected = {{"o/a", "feature", kSha1},
                                            {"o/b", "HEAD", std::nullopt}};
  EXPECT_EQ(pr_query_keys(facts), expected);
}

TEST(PullRequestLookupTest, BulkListAnswersWorktreesWithOneRunPerRepository) {
  FakeGh gh;
  gh.respond(bulk_args("o/a"),
             list_json({pr(1, "CLOSED", "feature", kSha1), pr(2, "OPEN", "feature", kSha2),
                        pr(3, "MERGED", "done", kSha3)}));
  gh.respond(bulk_args("o/b"), "[]");
  GhContext context = logged_in();
  // Four keys name two repositories, so two listings are enough. Both lists are far below the
  // limit, so a branch they lack, such as "gone", has no pull request and needs no further query.
  prefetch_pull_requests(context, {{"o/a", "feature", kSha1},
                                   {"o/b", "main", kSha1},
                                   {"o/a", "done", kSha3},
                                   {"o/a", "gone", std::nullopt}});
  EXPECT_EQ(sorted(gh.runs()), sorted({bulk_args("o/a"), bulk_args("o/b")}));
  // Checked before the [] look-ups, because [] would add an empty entry for a missing repository
  // and hide its absence.
  ASSERT_TRUE(context.bulkCache.contains("o/a"));
  EXPECT_EQ(context.bulkCache["o/a"].prs.size(), 3u);
  EXPECT_FALSE(context.bulkCache["o/a"].truncated);
  EXPECT_TRUE(context.fallbackCache.empty());

  // Number 1 matches both the branch and the commit but is closed; number 2 shares only the branch
  // and wins because it is open.
  EXPECT_EQ(lookup_pull_request(context, "o/a", "feature", kSha1), pr(2, "OPEN", "feature", kSha2));
  EXPECT_EQ(lookup_pull_request(context, "o/a", "done", kSha3), pr(3, "MERGED", "done", kSha3));
  EXPECT_EQ(lookup_pull_request(context, "o/a", "gone", std::nullopt), std::nullopt);
  EXPECT_EQ(lookup_pull_request(context, "o/b", "main", kSha1), std::nullopt);
  EXPECT_EQ(lookup_pull_request(context, std::nullopt, "feature", kSha1), std::nullopt);
  EXPECT_EQ(gh.runs().size(), 2u) << "look-ups are answered from the cache";

  prefetch_pull_requests(context, {{"o/a", "feature", kSha1}});
  EXPECT_EQ(gh.runs().size(), 2u) << "a listed repository is not listed again";
}

TEST(PullRequestLookupTest, ListOf149IsCompleteAndAsksNoFallback) {
  FakeGh gh;
  // One below the limit, so the list is taken as complete and a missing match is final.
  gh.respond(bulk_args("o/r"), list_json(unrelated_prs(149)));
  GhContext context = logged_in();
  prefetch_pull_requests(context, {{"o/r", "feature", kSha1}});
  EXPECT_FALSE(context.bulkCache["o/r"].truncated);
  EXPECT_EQ(lookup_pull_request(context, "o/r", "feature", kSha1), std::nullopt);
  EXPECT_EQ(gh.runs(), Runs{bulk_args("o/r")});
}

TEST(PullRequestLookupTest, ListOf150TriggersOneFallbackPerBranchAndCommit) {
  FakeGh gh;
  std::vector<GhPr> listed = unrelated_prs(149);
  // Brings the list to exactly 150 entries, the smallest that counts as truncated.
  listed.push_back(pr(7, "OPEN", "listed", kSha3));
  gh.respond(bulk_args("o/r"), list_json(listed));
  gh.respond(branch_args("o/r", "feature"), list_json({pr(8, "OPEN", "feature", kSha1)}));
  gh.respond(commit_args("o/r", kSha2), rest_json(9, "closed", kSha2, R"("2024-01-01")"));
  // This is the commit of listed pull request 7, but with blanks around it the list does not match
  // it. The commit query is sent with the blanks trimmed and gets number 10, which shows which
  // path gave the answer.
  const std::string padded_sha = "  " + kSha3 + "\n";
  gh.respond(commit_args("o/r", kSha3), rest_json(10, "closed", kSha3, "null"));

  GhContext context = logged_in();
  prefetch_pull_requests(context, {
                                      {"o/r", "feature", kSha1},
                                      {"o/r", "feature", kSha2},   // same branch: no new query
                                      {"o/r", "HEAD", kSha2},      // detached: commit only
                                      {"o/r", " \t", padded_sha},  // blank branch: commit only
                                      {"o/r", "head", "abc123"},   // lower case is a branch
                                      {"o/r", "listed", kSha1},    // matched by the list
                                      {"o/r", std::nullopt, std::nullopt},
                                  });
  // One listing, two branch queries and three commit queries. The second and third keys share the
  // query for kSha2, and "abc123" causes none because it is shorter than seven characters. No
  // answer is registered for the branch "head" or for kSha1, so those two runs fail.
  const Runs expected = {bulk_args("o/r"),           branch_args("o/r", "feature"),
                         branch_args("o/r", "head"), commit_args("o/r", kSha1),
                         commit_args("o/r", kSha2),  commit_args("o/r", kSha3)};
  EXPECT_EQ(sorted(gh.runs()), sorted(expected));
  EXPECT_EQ(gh.runs().front(), bulk_args("o/r")) << "fallbacks come after the bulk list";
  EXPECT_TRUE(context.bulkCache["o/r"].truncated);

  using Key = std::pair<std::string, std::string>;
  // The size is taken before the [] look-ups below, which would insert an entry for a key that is
  // missing. A failed query is stored as an empty answer and counts among the five.
  ASSERT_EQ(context.fallbackCache.size(), 5u);
  EXPECT_EQ(context.fallbackCache[Key("o/r", "head:feature")], pr(8, "OPEN", "feature", kSha1));
  EXPECT_EQ(context.fallbackCache[Key("o/r", "head:head")], std::nullopt) << "failed: absent";
  EXPECT_EQ(context.fallbackCache[Key("o/r", "sha:" + kSha1)], std::nullopt);
  ASSERT_TRUE(context.fallbackCache[Key("o/r", "sha:" + kSha3)].has_value());
  // The answer said "closed" with a null merged_at, which stays CLOSED. With a merge time, as for
  // kSha2 further down, the same state becomes MERGED.
  EXPECT_EQ(context.fallbackCache[Key("o/r", "sha:" + kSha3)]->state, "CLOSED");

  // Classification finds every answer stored: no further gh run.
  EXPECT_EQ(number_of(lookup_pull_request(context, "o/r", "feature", kSha2)), 8u)
      << "a branch answer serves the whole branch";
  std::optional<GhPr> detached = lookup_pull_request(context, "o/r", "HEAD", kSha2);
  ASSERT_TRUE(detached.has_value());
  EXPECT_EQ(detached->number, 9u);
  EXPECT_EQ(detached->state, "MERGED");
  EXPECT_EQ(number_of(lookup_pull_request(context, "o/r", " \t", padded_sha)), 10u);
  EXPECT_EQ(lookup_pull_request(context, "o/r", "head", "abc123"), std::nullopt);
  EXPECT_EQ(number_of(lookup_pull_request(context, "o/r", "listed", kSha1)), 7u);
  EXPECT_EQ(gh.runs().size(), expected.size());
}

TEST(PullRequestLookupTest, BadBulkJsonGivesNoPullRequestAndNoFallback) {
  FakeGh gh;
  // The extra "[]" makes the output two JSON values, so the whole of it is refused. The 150
  // entries before it must not mark the list as truncated, or one bad answer would set off a
  // fallback for each worktree.
  gh.respond(bulk_args("o/r"), list_json(unrelated_prs(150)) + "[]");
  GhContext context = logged_in();
  prefetch_pull_requests(context, {{"o/r", "feature", kSha1}});
  ASSERT_TRUE(context.bulkCache.contains("o/r"));
  EXPECT_TRUE(context.bulkCache["o/r"].prs.empty());
  EXPECT_FALSE(context.bulkCache["o/r"].truncated);
  EXPECT_EQ(lookup_pull_request(context, "o/r", "feature", kSha1), std::nullopt);
  EXPECT_EQ(gh.runs(), Runs{bulk_args("o/r")});
}

TEST(PullRequestLookupTest, StartsNoGhWhenUnavailable) {
  FakeGh gh;
  gh.respond(bulk_args("o/r"), list_json({pr(1, "OPEN", "feature", kSha1)}));
  // The answer registered above would match, so an empty result shows that gh was not asked.
  GhContext context;  // integration off, or gh not logged in
  prefetch_pull_requests(context, {{"o/r", "feature", kSha1}});
  EXPECT_EQ(lookup_pull_request(context, "o/r", "feature", kSha1), std::nullopt);
  EXPECT_TRUE(context.bulkCache.empty());
  EXPECT_TRUE(gh.runs().empty());
}

TEST(PullRequestLookupTest, WithoutPrefetchAsksInlineOnceThenFromTheCache) {
  FakeGh gh;
  gh.respond(branch_args("o/r", "feature"), "not json");
  // The returned head is kSha1 without its last digit. An answer to a commit query is still
  // checked against the full commit, so this one is dropped.
  gh.respond(commit_args("o/r", kSha1), rest_json(4, "open", kSha1.substr(0, 39), "null"));
  gh.respond(commit_args("o/r", kSha2), rest_json(5, "open", kSha2, "null"));
  GhContext context = logged_in();

  EXPECT_EQ(lookup_pull_request(context, "o/r", "feature", kSha1), std::nullopt)
      << "a failed branch query falls through to the commit query, whose head differs";
  // The second call must find both empty answers in the cache; the run list below still has one
  // branch and one commit query, in that order.
  EXPECT_EQ(lookup_pull_request(context, "o/r", "feature", kSha1), std::nullopt);
  EXPECT_EQ(gh.runs(), (Runs{branch_args("o/r", "feature"), commit_args("o/r", kSha1)}))
      << "each query is asked once per scan, failed or not";

  // "HEAD" means a detached checkout, so this adds a commit query but no branch query, the third
  // run in total.
  std::optional<GhPr> found = lookup_pull_request(context, "o/r", "HEAD", kSha2);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->state, "OPEN");
  EXPECT_EQ(lookup_pull_request(context, "o/r", "HEAD", "abcdef"), std::nullopt)
      << "6 characters: no commit query";
  EXPECT_EQ(gh.runs().size(), 3u);
}

TEST(PullRequestLookupTest, LooksUpSeveralRepositoriesInParallel) {
  FakeGh gh;
  std::vector<PrQueryKey> keys;
  for (std::uint64_t i = 0; i < 4; ++i) {
    std::string repo = "o/r" + std::to_string(i);
    // The long delay leaves time for all four listings to start before the first one ends, even on
    // a slow machine.
    gh.respond(bulk_args(repo), list_json({pr(i, "OPEN", "feature", kSha1)}), 0, 2.0);
    keys.push_back({repo, "feature", kSha1});
  }
  GhContext context = logged_in();
  prefetch_pull_requests(context, keys);
  // Each listing takes 2 s, so one after another they would never overlap.
  EXPECT_EQ(gh.max_parallel(), 4);
  for (int i = 0; i < 4; ++i) {
    std::string repo = "o/r" + std::to_string(i);
    // The first repository's number is 0, which number_of() still tells apart from no pull
    // request.
    EXPECT_EQ(number_of(lookup_pull_request(context, repo, "feature", kSha1)),
              static_cast<std::uint64_t>(i))
        << repo;
  }
}

TEST(PullRequestLookupTest, RunsAtMostEightGhAtOnceAndKeepsEachAnswerWithItsQuery) {
  FakeGh gh;
  std::vector<PrQueryKey> keys;
  // Twelve listings, and one more below, are more than the eight allowed at once, so the limit
  // comes into play. The numbers differ per repository to expose an answer stored under the wrong
  // one.
  for (std::uint64_t i = 0; i < 12; ++i) {
    std::string repo = "o/r" + std::to_string(i);
    gh.respond(bulk_args(repo), list_json({pr(i, "OPEN", "feature", kSha1)}), 0, 0.2);
    keys.push_back({repo, "feature", kSha1});
  }
  // A truncated repository with six unmatched worktrees: six branch and six commit queries.
  gh.respond(bulk_args("o/big"), list_json(unrelated_prs(150)));
  for (std::uint64_t i = 0; i < 6; ++i) {
    std::string branch = "b" + std::to_string(i);
    // With i from 0 to 5 this gives 40 times "a" to "f", which are still hex digits; a seventh
    // worktree would leave that range.
    std::string sha = std::string(40, static_cast<char>('a' + i));
    // Branch answers are numbered from 100 and commit answers from 200, so a mix-up between the
    // two kinds shows as well as one between worktrees.
    gh.respond(branch_args("o/big", branch), list_json({pr(100 + i, "OPEN", branch, "x")}), 0, 0.2);
    gh.respond(commit_args("o/big", sha), rest_json(200 + i, "closed", sha, "null"), 0, 0.2);
    keys.push_back({"o/big", branch, sha});
  }
  GhContext context = logged_in();
  prefetch_pull_requests(context, keys);

  // Thirteen listings, then six branch and six commit queries for the truncated repository.
  EXPECT_EQ(gh.runs().size(), 13u + 12u);
  // Only the upper bound is checked, because how many runs really overlap depends on the machine.
  EXPECT_LE(gh.max_parallel(), 8);
  for (int i = 0; i < 12; ++i) {
    std::string repo = "o/r" + std::to_string(i);
    ASSERT_EQ(context.bulkCache[repo].prs.size(), 1u) << repo;
    EXPECT_EQ(context.bulkCache[repo].prs[0].number, static_cast<std::uint64_t>(i)) << repo;
  }
  using Key = std::pair<std::string, std::string>;
  ASSERT_EQ(context.fallbackCache.size(), 12u);
  for (int i = 0; i < 6; ++i) {
    std::string branch = "b" + std::to_string(i);
    std::string sha = std::string(40, static_cast<char>('a' + i));
    EXPECT_EQ(number_of(context.fallbackCache[Key("o/big", "head:" + branch)]),
              static_cast<std::uint64_t>(100 + i))
        << branch;
    EXPECT_EQ(number_of(context.fallbackCache[Key("o/big", "sha:" + sha)]),
              static_cast<std::uint64_t>(200 + i))
        << sha;
  }
}

TEST(PullRequestLookupTest, ProfiledPrefetchCountsKeysEvenWhenUnavailable) {
  FakeGh gh;
  ScanCounters counters;
  GhContext context;
  // Without keys both counters stay at zero, the time included.
  prefetch_pull_requests_profiled(context, {}, counters);
  EXPECT_EQ(counters.ghPrKeys.load(), 0u);
  EXPECT_EQ(counters.ghPrNanos.load(), 0u);
  // The context is not available, so gh does not run, yet both keys are counted: the counter shows
  // the keys handed in, not the queries made.
  prefetch_pull_requests_profiled(context, {{"o/a", "x", kSha1}, {"o/b", "y", std::nullopt}},
                                  counters);
  EXPECT_EQ(counters.ghPrKeys.load(), 2u);
  EXPECT_TRUE(gh.runs().empty());
}

}  // namespace
}  // namespace quillmere
