#include "git/git_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/git_fixture.h"
#include "support/waiting_git.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using test_support::GitSandbox;
using test_support::limit_by_waiting;

// Long enough to stand for "for ever" in a test that must never reach it.
constexpr std::chrono::milliseconds kForever = std::chrono::hours(1);
// A FIFO never answers, so whatever the machine's load a run on it ends only at this limit.
constexpr std::chrono::milliseconds kShort = 1000ms;

class GitBudgetTest : public ::testing::Test {
 protected:
  GitBudgetTest()
      : repo_(sandbox_.init_repo("repo")),
        stuck_(sandbox_.add_worktree(repo_, sandbox_.path("stuck"), {"-b", "stuck"})) {
    sandbox_.make_head_a_fifo(repo_, stuck_);
  }

  GitSandbox sandbox_;
  std::string repo_;
  std::string stuck_;  // a linked worktree whose registration's HEAD is a FIFO
};

TEST_F(GitBudgetTest, AfterATimeOutTheCheckoutIsAskedNothingMore) {
  // `rev-parse` runs at once; `status` first reads the filter settings, which waits too.
  for (const std::vector<std::string>& first :
       {std::vector<std::string>{"rev-parse", "HEAD"}, {"status", "--porcelain"}}) {
    SCOPED_TRACE(first.front());
    GitBudget budget(limit_by_waiting(), kForever);
    CheckoutGit stuck(stuck_, budget);
    const GitRun waited = stuck.run(first);
    EXPECT_TRUE(waited.timed_out);
    EXPECT_FALSE(waited.ok);
    EXPECT_TRUE(stuck.gave_up());

    const GitRun next = stuck.run({"rev-parse", "--abbrev-ref", "HEAD"});
    EXPECT_FALSE(next.started) << "asked again after a time-out";
    EXPECT_FALSE(next.timed_out);
    EXPECT_EQ(budget.counts().runs, 1u);
    EXPECT_EQ(budget.counts().timeouts, 1u);
    EXPECT_EQ(budget.counts().refused, 1u);

    // Another checkout under the same budget is still asked.
    CheckoutGit healthy(repo_, budget);
    EXPECT_TRUE(healthy.run({"rev-parse", "HEAD"}).ok);
    EXPECT_FALSE(healthy.gave_up());
    EXPECT_EQ(budget.counts().runs, 2u);
  }
}

TEST_F(GitBudgetTest, TheScanWideLimitCutsALongerRunShort) {
  GitBudget budget(kForever, kShort);
  CheckoutGit stuck(stuck_, budget);
  EXPECT_TRUE(stuck.run({"rev-parse", "HEAD"}).timed_out);
  EXPECT_TRUE(stuck.gave_up());
}

TEST_F(GitBudgetTest, ASpentBudgetStartsNoGit) {
  GitBudget budget(kForever, 0ms);
  EXPECT_EQ(budget.allowance(), std::nullopt);
  CheckoutGit healthy(repo_, budget);
  const GitRun run = healthy.run({"rev-parse", "HEAD"});
  EXPECT_FALSE(run.started);
  EXPECT_TRUE(healthy.gave_up()) << "its facts are unknown";
  EXPECT_EQ(budget.counts().runs, 0u);
  EXPECT_EQ(budget.counts().refused, 1u);
}

// A repository whose configuration never answers makes git wait in it and in each of its
// linked worktrees; once one run there timed out, neither is asked again, by any checkout.
TEST(GitBudgetRepositoryTest, ARepositoryThatTimedOutIsAskedNothingMoreThroughItsWorktrees) {
  GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("hostile");
  const std::string worktree = sandbox.add_worktree(repo, sandbox.path("wt"), {"-b", "wt"});
  const std::string other = sandbox.init_repo("other");
  sandbox.make_config_a_fifo(repo);

  GitBudget budget(limit_by_waiting(), kForever);
  EXPECT_TRUE(CheckoutGit(repo, budget).run({"config", "--get", "gc.auto"}).timed_out);

  CheckoutGit through_worktree(worktree, budget, repo);
  EXPECT_FALSE(through_worktree.run({"rev-parse", "HEAD"}).started);
  EXPECT_TRUE(through_worktree.gave_up());
  CheckoutGit again(repo, budget);
  EXPECT_FALSE(again.run({"rev-parse", "HEAD"}).started);
  EXPECT_TRUE(CheckoutGit(other, budget).run({"rev-parse", "HEAD"}).ok) << "another repository";

  const GitBudgetCounts counts = budget.counts();
  EXPECT_EQ(counts.timeouts, 1u);
  EXPECT_EQ(counts.runs, 2u);
  EXPECT_EQ(counts.refused, 2u);
}

// A worktree's own files (its HEAD) say nothing about its repository, which is still asked.
TEST_F(GitBudgetTest, AWorktreeThatTimedOutLeavesItsRepositoryAsked) {
  GitBudget budget(limit_by_waiting(), kForever);
  EXPECT_TRUE(CheckoutGit(stuck_, budget, repo_).run({"rev-parse", "HEAD"}).timed_out);
  EXPECT_FALSE(CheckoutGit(stuck_, budget, repo_).run({"rev-parse", "HEAD"}).started);
  EXPECT_TRUE(CheckoutGit(repo_, budget).run({"rev-parse", "HEAD"}).ok);
}

// The scan's git time counts from its first git run, however long the scan worked before it.
TEST(GitBudgetAllowanceTest, TheTotalCountsFromTheFirstRun) {
  std::chrono::steady_clock::time_point now{};
  GitBudget budget(2s, 10s, [&now] { return now; });
  now += 1h;
  EXPECT_EQ(budget.allowance(), std::chrono::milliseconds(2s)) << "first run";
  now += 9s;
  EXPECT_EQ(budget.allowance(), std::chrono::milliseconds(1s)) << "what is left";
  now += 1s;
  EXPECT_EQ(budget.allowance(), std::nullopt) << "spent";
}

TEST(GitBudgetAllowanceTest, IsTheRunLimitWhileTheScanHasMoreLeft) {
  GitBudget budget(2s, kForever);
  EXPECT_EQ(budget.allowance(), std::chrono::milliseconds(2s));
}

TEST(GitBudgetAllowanceTest, TakesEachRunsLimitFromItsFolderWithinWhatIsLeft) {
  std::chrono::steady_clock::time_point now{};
  GitBudget budget([](const std::string& folder) { return folder == "/slow" ? 5s : 2s; }, 10s,
                   [&now] { return now; });
  struct Case {
    std::chrono::seconds elapsed;  // since the first run
    const char* folder;
    std::optional<std::chrono::milliseconds> allowance;
  };
  const Case cases[] = {
      {0s, "/slow", 5s}, {0s, "/fast", 2s}, {7s, "/slow", 3s},
      {7s, "/fast", 2s}, {9s, "/fast", 1s}, {10s, "/slow", std::nullopt},
  };
  const std::chrono::steady_clock::time_point start = now;
  for (const Case& c : cases) {
    now = start + c.elapsed;
    EXPECT_EQ(budget.allowance(c.folder), c.allowance)
        << c.folder << " after " << c.elapsed.count();
  }
}

TEST(GitBudgetAllowanceTest, WithoutARunLimitEachRunGetsTheDefault) {
  GitBudget budget(GitBudget::RunLimit{}, kForever);
  EXPECT_EQ(budget.allowance("/any"), std::chrono::milliseconds(kGitTimeout));
}

// The test limit cuts short only the runs in folders where git can only wait.
TEST(WaitingGitTest, TellsTheFoldersWhoseGitFilesNeverAnswer) {
  GitSandbox sandbox;
  const std::string repo = sandbox.init_repo("repo");
  const std::string stuck = sandbox.add_worktree(repo, sandbox.path("stuck"), {"-b", "stuck"});
  const std::string sibling = sandbox.add_worktree(repo, sandbox.path("sib"), {"-b", "sib"});
  const std::string hostile = sandbox.init_repo("hostile");
  const std::string through = sandbox.add_worktree(hostile, sandbox.path("wt"), {"-b", "wt"});
  const std::string bare = sandbox.path("bare.git");
  sandbox.git(repo, {"init", "-q", "--bare", bare});
  sandbox.make_head_a_fifo(repo, stuck);
  sandbox.make_config_a_fifo(hostile);
  struct Case {
    std::string folder;
    bool waits;
  };
  const Case cases[] = {
      {stuck, true},
      {hostile, true},
      {through, true},
      {repo, false},
      {sibling, false},
      {bare, false},
      {sandbox.path("nothing"), false},
  };
  const GitBudget::RunLimit limit = limit_by_waiting(1ms, 1h);
  for (const Case& c : cases) {
    EXPECT_EQ(test_support::git_waits_in(c.folder), c.waits) << c.folder;
    EXPECT_EQ(limit(c.folder), c.waits ? 1ms : std::chrono::milliseconds(1h)) << c.folder;
  }
}

}  // namespace
}  // namespace quillmere
