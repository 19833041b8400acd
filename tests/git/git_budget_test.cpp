#include "git/git_budget.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/git_fixture.h"

namespace quillmere {
namespace {

using namespace std::chrono_literals;
using test_support::GitSandbox;

// Long enough to stand for "for ever" in a test that must never reach it.
constexpr std::chrono::milliseconds kForever = std::chrono::hours(1);
// A FIFO never answers, so whatever the machine's load a run on it ends only at this limit; a
// healthy run ends well within it.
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
    GitBudget budget(kShort, kForever);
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

TEST(GitBudgetAllowanceTest, IsTheRunLimitWhileTheScanHasMoreLeft) {
  GitBudget budget(2s, kForever);
  EXPECT_EQ(budget.allowance(), std::chrono::milliseconds(2s));
}

}  // namespace
}  // namespace quillmere
