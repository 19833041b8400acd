// A scan of a hostile home: what git cannot tell, nested work and a git that never answers make
// nothing that holds a kept path look safe, and one stuck checkout costs one time-out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "scanner/scan_pipeline.h"
#include "support/hostile_home.h"
#include "support/waiting_git.h"

namespace quillmere {
namespace {

using test_support::HostileHome;
using test_support::limit_by_waiting;

bool at_or_below(const std::string& path, const std::string& folder) {
  return path == folder || path.starts_with(folder + "/");
}

// A FIFO never answers, so a run on it ends only when killed at this limit.
constexpr std::chrono::milliseconds kShortRun{1000};

// Each git run's limit by its folder: limit_by_waiting() cuts short only the runs in folders
// where git can only wait.
ScanOutcome scan_home(const HostileHome& home, const GitBudget::RunLimit& run_limit,
                      std::chrono::milliseconds budget) {
  ScanOptions options;
  options.workspaceRoots = home.workspace_roots();
  options.pinnedPaths = home.pinned_paths();
  options.githubIntegrationEnabled = false;
  options.gitRunLimit = run_limit;
  options.gitTimeBudget = budget;
  return scan_environment(options, home.fake_home().folders());
}

TEST(HostileHomeScanTest, NothingHoldingAKeptPathLooksSafe) {
  const unsigned parts = test_support::kMovedMainRepository | test_support::kNestedWork |
                         test_support::kFifoHead | test_support::kScratchRepository |
                         test_support::kBareRepository | test_support::kHiddenUntracked |
                         test_support::kSkipWorktreeEdit | test_support::kUsedVanishedRegistration |
                         test_support::kFifoConfig | test_support::kPartlyRemovedCheckout |
                         test_support::kDietVenvClone | test_support::kDietTrackedCoverage |
                         test_support::kDietDistWorktree;
  HostileHome home(parts);
  const ScanOutcome outcome = scan_home(home, limit_by_waiting(), std::chrono::hours(1));
  ASSERT_TRUE(outcome.ok()) << outcome.error;

  for (const test_support::KeptPath& kept : home.kept()) {
    if ((kept.part & parts) == 0) continue;
    bool listed = false;
    for (const ScanItem& item : outcome.report->items) {
      if (!at_or_below(kept.path, item.path)) continue;
      listed = true;
      EXPECT_FALSE(item.safeToAutoSelect) << item.path << " holds " << kept.path;
      EXPECT_TRUE(item.riskLevel == RiskLevel::kCautionBackup ||
                  item.riskLevel == RiskLevel::kProtectedActive)
          << item.path << " holds " << kept.path << " (" << kept.why << ")";
    }
    EXPECT_TRUE(listed) << "no item shows " << kept.path << " (" << kept.why << ")";
  }
  EXPECT_GE(outcome.git.timeouts, 1u) << "the stuck checkout";
}

// A link in place of a folder nested in a tool's own lists nothing behind it, nor the link.
TEST(HostileHomeScanTest, ALinkAtANestedAgentRootListsNothing) {
  HostileHome home(test_support::kNestedRootLink);
  const ScanOutcome outcome = scan_home(home, limit_by_waiting(), std::chrono::hours(1));
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  const std::string link = home.home() + "/.local/share/Cursor/AgentStores";
  const std::string target = home.home() + "/Documents";
  for (const ScanItem& item : outcome.report->items) {
    EXPECT_FALSE(at_or_below(item.path, link)) << item.path;
    EXPECT_FALSE(at_or_below(item.path, target)) << item.path;
  }
}

TEST(HostileHomeScanTest, TheScanWideLimitEndsAScanWhoseGitNeverAnswers) {
  HostileHome home(test_support::kFifoHead);
  const ScanOutcome outcome = scan_home(
      home, [](const std::string&) { return std::chrono::hours(1); }, kShortRun);
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  // The stuck checkout was cut short at the scan's limit, or not asked at all once the limit had
  // passed: a busy machine can spend it on the runs that answer before the stuck one is asked.
  EXPECT_GE(outcome.git.timeouts + outcome.git.refused, 1u);
  bool seen = false;
  for (const ScanItem& item : outcome.report->items) {
    if (!item.path.ends_with("/ws-trees/fifo-stuck")) continue;
    seen = true;
    EXPECT_FALSE(item.safeToAutoSelect);
    EXPECT_EQ(item.riskLevel, RiskLevel::kCautionBackup);
    EXPECT_EQ(item.isDirty, std::nullopt);
  }
  EXPECT_TRUE(seen);
}

// A repository whose configuration never answers is asked by the repository pass (a vanished
// registration's prune grace) and again by the inspection of its worktree: the scan waits for
// it once.
TEST(HostileHomeScanTest, ARepositoryWhoseConfigNeverAnswersCostsOneTimeOut) {
  HostileHome home(test_support::kFifoConfig);
  const ScanOutcome outcome = scan_home(home, limit_by_waiting(), std::chrono::hours(1));
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_EQ(outcome.git.timeouts, 1u);
  for (const test_support::KeptPath& kept : home.kept()) {
    if (kept.part != test_support::kFifoConfig) continue;
    for (const ScanItem& item : outcome.report->items) {
      if (!at_or_below(kept.path, item.path)) continue;
      EXPECT_FALSE(item.safeToAutoSelect) << item.path;
      EXPECT_EQ(item.riskLevel, RiskLevel::kCautionBackup) << item.path;
    }
  }
}

}  // namespace
}  // namespace quillmere
