// The whole scan in one call: acceptance order, de-duplication, pins, counters and report shape.
#include "scanner/scan_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files/path_key.h"
#include "scanner/report_summary.h"
#include "scanner/scan_roots.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"
#include "support/waiting_git.h"

namespace quillmere {
namespace {

using test_support::FakeHome;
using test_support::GitSandbox;

class ScanPipelineTest : public ::testing::Test {
 protected:
  // The scan sees only the processes and the time the test gives it, never this machine's.
  ScanPipelineTest() {
    options_.githubIntegrationEnabled = false;
    options_.captureProcesses = [this] { return processes_; };
    options_.unixNow = [this] { return now_; };
    folders_ = home_.folders();
  }

  ScanReport scan() {
    ScanOutcome outcome = scan_environment(options_, folders_);
    EXPECT_TRUE(outcome.ok()) << outcome.error;
    profile_ = outcome.profile;
    return outcome.ok() ? *outcome.report : ScanReport{};
  }

  static std::vector<const ScanItem*> with_path(const ScanReport& report, const std::string& path) {
    std::vector<const ScanItem*> found;
    for (const ScanItem& item : report.items) {
      if (path_key(item.path) == path_key(path)) found.push_back(&item);
    }
    return found;
  }

  // A repository under the workspace root with a GitHub origin whose main is pushed, and a
  // .gitignore that keeps "dist" out of git status. Worktrees go below "trees", outside the root,
  // else discovery would count their ".git" files as repositories too.
  std::string make_repo(const std::string& name) {
    std::string repo = git_.init_repo("work/" + name);
    git_.add_github_origin(repo, "acme/" + name);
    git_.set_remote_ref(repo, "main", git_.commit(repo, ".gitignore", "dist/\n"));
    return repo;
  }

  GitSandbox git_;  // first: it points HOME at itself before anything runs git
  FakeHome home_;
  ScanOptions options_;
  platform::KnownFolders folders_;
  ScanProfile profile_;
  ProcessSnapshot processes_;  // nothing running
  std::int64_t now_ = test_support::now_epoch();
};

TEST_F(ScanPipelineTest, EmptyMachineGivesSixEmptySummariesAndZeroTotals) {
  options_.workspaceRoots = {home_.path("nowhere"), home_.path("Projects")};
  ScanReport report = scan();
  ASSERT_EQ(report.apps.size(), 6u);
  const AppKind order[] = {AppKind::kClaude,       AppKind::kAntigravity, AppKind::kCursor,
                           AppKind::kCodexChatGpt, AppKind::kHermes,      AppKind::kGitWorkspace};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(report.apps[i].app, order[i]) << i;
    EXPECT_TRUE(report.apps[i].detectedPaths.empty()) << i;
    EXPECT_EQ(report.apps[i].totalItems, 0u) << i;
    EXPECT_EQ(report.apps[i].reclaimableBytes, 0u) << i;
  }
  EXPECT_TRUE(report.items.empty());
  EXPECT_TRUE(report.activeSessions.empty());
  EXPECT_EQ(report.totalReclaimableBytes, 0u);
  EXPECT_EQ(report.safeReclaimableBytes, 0u);
  EXPECT_EQ(report.dietReclaimableBytes, 0u);
  EXPECT_EQ(report.workspaceRoots, options_.workspaceRoots);
  EXPECT_FALSE(report.ghAvailable);
  EXPECT_FALSE(report.ghUser.has_value());
  EXPECT_EQ(profile_.totalMs, report.durationMs);
  EXPECT_EQ(profile_.calcWtSizeCalls, 0u);
  EXPECT_EQ(profile_.calcWtSizeMs, 0u);
  EXPECT_EQ(profile_.ghPrCalls, 0u);
  EXPECT_EQ(profile_.ghPrMs, 0u);
  EXPECT_EQ(profile_.totalItems, 0u);
  EXPECT_EQ(profile_.discoveredRepos, 0u);
  EXPECT_EQ(report.scannedAtEpoch, now_);
}

// Whether an agent runs and how old an item is come from the process list and the clock the
// scan is given, asked once per scan.
TEST_F(ScanPipelineTest, RunningAgentsAndAgesComeFromTheGivenProcessesAndClock) {
  const std::string cache = home_.path(".claude/cache");
  home_.write_sized_file(".claude/cache/models/blob.bin", 70000);
  home_.set_tree_time(".claude/cache", test_support::hours_before(now_, 10));
  const std::int64_t written = now_;
  struct Case {
    const char* name;
    bool claude_running;
    bool cursor_running;
    double hours_later;
  };
  const Case cases[] = {
      {"nothing running", false, false, 0},
      {"Claude running", true, false, 0},
      {"another agent running", false, true, 0},
      {"the clock ninety hours on", false, false, 90},
  };
  for (const Case& c : cases) {
    processes_ = ProcessSnapshot{};
    processes_.claude = c.claude_running;
    processes_.cursor = c.cursor_running;
    now_ = written + static_cast<std::int64_t>(c.hours_later * 3600);
    int captures = 0;
    options_.captureProcesses = [&] {
      ++captures;
      return processes_;
    };

    ScanReport report = scan();
    EXPECT_EQ(captures, 1) << c.name;
    EXPECT_EQ(report.scannedAtEpoch, now_) << c.name;
    ASSERT_EQ(report.apps.size(), 6u) << c.name;
    EXPECT_EQ(report.apps[0].processRunning, c.claude_running) << c.name;
    EXPECT_EQ(report.apps[2].processRunning, c.cursor_running) << c.name;
    const std::vector<const ScanItem*> found = with_path(report, cache);
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(found[0]->impactCode == "app_live_runtime", c.claude_running) << c.name;
    EXPECT_NEAR(found[0]->ageHours, 10 + c.hours_later, 0.01) << c.name;
  }
}

// One repository with a linked worktree, a worktree the Codex agent made, a Claude worktree
// that git also lists, an orphaned registration, and a pinned worktree; gh switched off.
TEST_F(ScanPipelineTest, AcceptsEachCheckoutOnceInFinderOrderAndPinsEveryKind) {
  const std::string repo = make_repo("app");
  options_.workspaceRoots = {git_.path("work")};
  const std::string linked =
      git_.add_worktree(repo, git_.path("trees/app-feature"), {"-b", "feature"});
  git_.commit(linked, "feature.txt");
  const std::string codex =
      git_.add_worktree(repo, home_.path(".codex/worktrees/ab12/app"), {"-b", "codex"});
  const std::string claude =
      git_.add_worktree(repo, repo + "/.claude/worktrees/tidy", {"-b", "tidy"});
  const std::string gone = git_.add_worktree(repo, git_.path("trees/app-gone"), {"-b", "gone"});
  const std::string gone_registration = git_.registration_of(repo, gone);
  GitSandbox::remove_tree(gone);
  const std::string pinned = git_.add_worktree(repo, git_.path("trees/app-pinned"), {"-b", "pin"});
  // Another spelling of the same place: case and a trailing separator do not matter to pins.
  std::string pin_text = pinned + "/";
  std::transform(pin_text.begin(), pin_text.end(), pin_text.begin(), ::toupper);
  options_.pinnedPaths = {pin_text, gone_registration};

  ScanReport report = scan();

  auto one = [&](const std::string& path) -> const ScanItem* {
    std::vector<const ScanItem*> found = with_path(report, path);
    EXPECT_EQ(found.size(), 1u) << path;
    return found.empty() ? nullptr : found.front();
  };
  const ScanItem* codex_item = one(codex);
  ASSERT_NE(codex_item, nullptr);
  EXPECT_EQ(codex_item->id, "codex-wt::" + path_key(codex));
  EXPECT_EQ(codex_item->app, AppKind::kCodexChatGpt);

  const ScanItem* claude_item = one(claude);
  ASSERT_NE(claude_item, nullptr);
  EXPECT_EQ(claude_item->id, "repo-claude-wt::" + path_key(claude));

  const ScanItem* linked_item = one(linked);
  ASSERT_NE(linked_item, nullptr);
  EXPECT_EQ(linked_item->id, "git-wt::" + path_key(linked));
  EXPECT_EQ(linked_item->category, ItemCategory::kWorktree);
  EXPECT_EQ(linked_item->branch, "feature");
  EXPECT_EQ(linked_item->githubRepo, "acme/app");
  EXPECT_EQ(linked_item->isDirty, false);
  EXPECT_EQ(linked_item->unpushedCommits, 1u);
  EXPECT_EQ(linked_item->impactCode, "unpushed_commits");
  EXPECT_FALSE(linked_item->prNumber.has_value());

  const ScanItem* orphan_item = one(gone_registration);
  ASSERT_NE(orphan_item, nullptr);
  EXPECT_EQ(orphan_item->category, ItemCategory::kOrphanedGitMeta);
  EXPECT_TRUE(orphan_item->isPinned);
  EXPECT_EQ(orphan_item->sessionState, SessionState::kProtected);

  const ScanItem* pinned_item = one(pinned);
  ASSERT_NE(pinned_item, nullptr);
  EXPECT_TRUE(pinned_item->isPinned);
  EXPECT_EQ(pinned_item->sessionState, SessionState::kProtected);
  EXPECT_FALSE(linked_item->isPinned);

  // The repository's own checkout is never an item.
  EXPECT_TRUE(with_path(report, repo).empty());
  // Four checkouts inspected, once each; gh off still counts the keys of GitHub worktrees.
  EXPECT_EQ(profile_.calcWtSizeCalls, 4u);
  EXPECT_EQ(profile_.ghPrCalls, 4u);
  EXPECT_EQ(profile_.discoveredRepos, 1u);
  EXPECT_EQ(profile_.totalItems, report.items.size());
  EXPECT_EQ(report.apps[5].detectedPaths.back(), "1 Git repositories scanned");
  for (const ScanItem& item : report.items) EXPECT_FALSE(item.prNumber.has_value()) << item.id;
  EXPECT_GE(profile_.calcDirSizeCalls, 1u) << "the orphaned registration is measured";

  // Two scans side by side each count their own work only.
  ScanOutcome side;
  std::thread other([&] { side = scan_environment(options_, folders_); });
  ScanOutcome own = scan_environment(options_, folders_);
  other.join();
  EXPECT_EQ(side.profile.calcWtSizeCalls, 4u);
  EXPECT_EQ(own.profile.calcWtSizeCalls, 4u);
  EXPECT_EQ(side.profile.ghPrCalls, 4u);
  EXPECT_EQ(own.profile.ghPrCalls, 4u);
}

TEST_F(ScanPipelineTest, ReportIsInReportOrderAndTotalsMatchTheItems) {
  const std::string repo = make_repo("svc");
  options_.workspaceRoots = {git_.path("work")};
  const std::string dirty = git_.add_worktree(repo, git_.path("trees/svc-dirty"), {"-b", "dirty"});
  GitSandbox::write_file(dirty + "/node_modules/pkg/index.js", std::string(20000, 'x'));
  const std::string merged = git_.add_worktree(repo, git_.path("trees/svc-merged"), {"--detach"});
  GitSandbox::write_file(merged + "/dist/out.js", std::string(9000, 'y'));
  home_.write_sized_file(".claude/statsig/big.bin", 50000);
  home_.write_sized_file(".cache/claude-cli-nodejs/x/log.txt", 70000);
  home_.set_tree_time(".claude", test_support::hours_before(now_, 100));

  ScanReport report = scan();
  ASSERT_GE(report.items.size(), 2u);
  std::vector<ScanItem> resorted = report.items;
  sort_scan_items(resorted);
  for (std::size_t i = 0; i < resorted.size(); ++i) {
    EXPECT_EQ(resorted[i].id, report.items[i].id) << i;
  }
  const ReportTotals totals = compute_totals(report.items);
  EXPECT_EQ(report.totalReclaimableBytes, totals.totalReclaimableBytes);
  EXPECT_EQ(report.safeReclaimableBytes, totals.safeReclaimableBytes);
  EXPECT_EQ(report.dietReclaimableBytes, totals.dietReclaimableBytes);

  const std::vector<const ScanItem*> dirty_items = with_path(report, dirty);
  ASSERT_EQ(dirty_items.size(), 1u);
  EXPECT_EQ(dirty_items[0]->impactCode, "dirty_worktree");
  EXPECT_EQ(dirty_items[0]->riskLevel, RiskLevel::kCautionBackup);
  EXPECT_GE(dirty_items[0]->heavyArtifactsBytes, 20000u);
  const std::vector<const ScanItem*> merged_items = with_path(report, merged);
  ASSERT_EQ(merged_items.size(), 1u);
  EXPECT_EQ(merged_items[0]->impactCode, "branch_merged_local");
  EXPECT_EQ(merged_items[0]->isMerged, true);
  EXPECT_GE(report.dietReclaimableBytes, 29000u);
}

// Without workspace roots the repository pass still visits the repositories the agents name.
TEST_F(ScanPipelineTest, WithoutWorkspaceRootsTheSourcesRepositoriesAreScanned) {
  const std::string repo = make_repo("solo");
  const std::string codex =
      git_.add_worktree(repo, home_.path(".codex/worktrees/cd34/solo"), {"-b", "cx"});
  const std::string linked = git_.add_worktree(repo, git_.path("trees/solo-x"), {"-b", "x"});

  ScanReport report = scan();
  EXPECT_TRUE(report.workspaceRoots.empty());
  EXPECT_EQ(profile_.discoveredRepos, 1u);
  ASSERT_EQ(with_path(report, codex).size(), 1u);
  EXPECT_EQ(with_path(report, codex)[0]->parentRepo, repo);
  ASSERT_EQ(with_path(report, linked).size(), 1u);
  EXPECT_EQ(with_path(report, linked)[0]->id, "git-wt::" + path_key(linked));
  EXPECT_EQ(report.apps[5].detectedPaths, std::vector<std::string>{"1 Git repositories scanned"});
}

// Each linked worktree is pinned by another writing of its path; the settings keep the text.
TEST_F(ScanPipelineTest, PinsMatchHoweverThePinIsWritten) {
  const std::string repo = make_repo("pins");
  options_.workspaceRoots = {git_.path("work")};
  GitSandbox::make_folder(git_.path("trees/sub"));
  std::filesystem::create_directory_symlink(git_.path("trees"), git_.path("trees-link"));
  struct Case {
    const char* name;
    std::string pin;
    bool pinned;
  };
  const std::vector<std::pair<std::string, Case>> cases = {
      {"a", {"repeated separator", git_.path("trees//a"), true}},
      {"b", {"dot component", git_.path("trees/./b"), true}},
      {"c", {"dot-dot component", git_.path("trees/sub/../c"), true}},
      {"d", {"through a linked folder", git_.path("trees-link/d"), true}},
      {"e", {"everything at once", git_.path("trees-link//sub/.././e/"), true}},
      {"f", {"a sibling's name", git_.path("trees/f2"), false}},
      {"g", {"the folder above", git_.path("trees/g/.."), false}},
  };
  for (const auto& [name, c] : cases) {
    git_.add_worktree(repo, git_.path("trees/" + name), {"-b", name});
    options_.pinnedPaths.push_back(c.pin);
  }
  const std::vector<std::string> written = options_.pinnedPaths;

  ScanReport report = scan();
  for (const auto& [name, c] : cases) {
    const std::vector<const ScanItem*> found = with_path(report, git_.path("trees/" + name));
    ASSERT_EQ(found.size(), 1u) << c.name;
    EXPECT_EQ(found[0]->isPinned, c.pinned) << c.name << ": " << c.pin;
    EXPECT_EQ(found[0]->impactCode == "pinned", c.pinned) << c.name;
    if (c.pinned) {
      EXPECT_FALSE(found[0]->safeToAutoSelect) << c.name;
    }
  }
  EXPECT_EQ(options_.pinnedPaths, written);
}

// Makes `folder` the current folder while it lives.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::string& folder) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolder() { std::filesystem::current_path(saved_); }
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path saved_;
};

// One repository named by five workspace roots (two relative ones that would reach it from the
// current folder, a trailing separator, a link) and by an agent checkout whose ".git" file goes
// through the link: its registrations are listed once each.
TEST_F(ScanPipelineTest, ARepositoryReachedByManyRootsIsScannedOnce) {
  const std::string repo = make_repo("dup");
  std::filesystem::create_directory_symlink(git_.path("work"), git_.path("work-link"));
  const std::string claude = git_.add_worktree(repo, repo + "/.claude/worktrees/c", {"-b", "c"});
  const std::string gone = git_.add_worktree(repo, git_.path("trees/dup-gone"), {"-b", "gone"});
  const std::string gone_registration = git_.registration_of(repo, gone);
  GitSandbox::remove_tree(gone);
  const std::string codex =
      git_.add_worktree(repo, home_.path(".codex/worktrees/ef56/dup"), {"-b", "cx"});
  const std::string codex_registration = git_.registration_of(repo, codex);
  const std::string registration_name =
      codex_registration.substr(codex_registration.rfind('/') + 1);
  GitSandbox::write_file(codex + "/.git", "gitdir: " + git_.path("work-link/dup/.git/worktrees/") +
                                              registration_name + "\n");
  options_.workspaceRoots = {".", "work", git_.path("work"), git_.path("work") + "/",
                             git_.path("work-link")};

  CurrentFolder inside(git_.root());
  ScanReport report = scan();

  EXPECT_EQ(profile_.discoveredRepos, 1u);
  EXPECT_EQ(with_path(report, claude).size(), 1u) << claude;
  EXPECT_EQ(with_path(report, gone_registration).size(), 1u) << gone_registration;
  std::size_t orphans = 0;
  for (const ScanItem& item : report.items) {
    if (item.category == ItemCategory::kOrphanedGitMeta) ++orphans;
  }
  EXPECT_EQ(orphans, 1u);
  // The report still lists the roots as the settings wrote them.
  EXPECT_EQ(report.workspaceRoots, options_.workspaceRoots);
}

// Relative roots are never searched, whatever the current folder holds.
TEST_F(ScanPipelineTest, RelativeRootsAreIgnored) {
  const std::string repo = make_repo("rel");
  git_.add_worktree(repo, git_.path("trees/rel-a"), {"-b", "a"});
  options_.workspaceRoots = {"work", "./work", "."};
  CurrentFolder inside(git_.root());
  scan();
  EXPECT_EQ(profile_.discoveredRepos, 0u);
  EXPECT_EQ(profile_.calcWtSizeCalls, 0u);
}

// Every git command run in a worktree whose HEAD is a FIFO waits until killed; the scan asks such
// a checkout once, and its facts are unknown rather than clean.
TEST_F(ScanPipelineTest, ACheckoutWhoseGitNeverAnswersCostsOneTimeOut) {
  const std::string repo = make_repo("stuck");
  options_.workspaceRoots = {git_.path("work")};
  const std::string stuck = git_.add_worktree(repo, git_.path("trees/stuck"), {"-b", "s"}, "main");
  git_.make_head_a_fifo(repo, stuck);
  options_.gitRunLimit = test_support::limit_by_waiting();
  options_.gitTimeBudget = std::chrono::hours(1);

  ScanOutcome outcome = scan_environment(options_, folders_);
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_EQ(outcome.git.timeouts, 1u);
  EXPECT_EQ(outcome.git.runs, 2u) << "one in the worktree, one for its repository's remote";
  const std::vector<const ScanItem*> found = with_path(*outcome.report, stuck);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->impactCode, "git_state_unknown");
  EXPECT_FALSE(found[0]->safeToAutoSelect);
  EXPECT_EQ(found[0]->githubRepo, "acme/stuck");
}

// A repository whose configuration never answers is asked by the repository pass (the prune
// grace of a vanished worktree) before worktree inspection asks about its live worktree and its
// remote: the first wait is the only one, whichever pass asks.
TEST_F(ScanPipelineTest, ARepositoryWhoseGitNeverAnswersCostsOneTimeOutAcrossPasses) {
  const std::string repo = make_repo("hostile");
  options_.workspaceRoots = {git_.path("work")};
  const std::string live = git_.add_worktree(repo, git_.path("trees/live"), {"-b", "l"}, "main");
  const std::string gone = git_.add_worktree(repo, git_.path("trees/gone"), {"-b", "g"}, "main");
  const std::string registration = git_.registration_of(repo, gone);
  GitSandbox::remove_tree(gone);
  git_.make_config_a_fifo(repo);
  options_.gitRunLimit = test_support::limit_by_waiting();
  options_.gitTimeBudget = std::chrono::hours(1);

  ScanOutcome outcome = scan_environment(options_, folders_);
  ASSERT_TRUE(outcome.ok()) << outcome.error;
  EXPECT_EQ(outcome.git.timeouts, 1u);
  EXPECT_EQ(outcome.git.runs, 1u) << "the repository pass's question, and nothing after it";
  EXPECT_GE(outcome.git.refused, 1u);
  const std::vector<const ScanItem*> live_items = with_path(*outcome.report, live);
  ASSERT_EQ(live_items.size(), 1u);
  EXPECT_EQ(live_items[0]->impactCode, "git_state_unknown");
  EXPECT_FALSE(live_items[0]->safeToAutoSelect);
  const std::vector<const ScanItem*> orphans = with_path(*outcome.report, registration);
  ASSERT_EQ(orphans.size(), 1u);
  EXPECT_EQ(orphans[0]->impactCode, "git_meta_orphan_review");
  EXPECT_FALSE(orphans[0]->safeToAutoSelect);
}

TEST_F(ScanPipelineTest, SecondScanStartsTheCountersAgain) {
  const std::string repo = make_repo("lib");
  options_.workspaceRoots = {git_.path("work")};
  git_.add_worktree(repo, git_.path("trees/lib-a"), {"-b", "a"});
  git_.add_worktree(repo, git_.path("trees/lib-b"), {"-b", "b"});
  scan();
  const ScanProfile first = profile_;
  scan();
  EXPECT_EQ(first.calcWtSizeCalls, 2u);
  EXPECT_EQ(profile_.calcWtSizeCalls, 2u);
  EXPECT_EQ(profile_.ghPrCalls, first.ghPrCalls);
  EXPECT_EQ(profile_.calcDirSizeCalls, first.calcDirSizeCalls);
}

// A logged-in stand-in gh that writes every command line it gets to a log, first on PATH for
// the test's duration.
class StandInGh {
 public:
  explicit StandInGh(const FakeHome& home) : log_(home.root() + "/gh.log") {
    const std::string script = home.write_file(home.root() + "/gh-bin/gh",
                                               "#!/bin/sh\n"
                                               "echo \"$*\" >> '" +
                                                   log_ +
                                                   "'\n"
                                                   "case \"$*\" in\n"
                                                   "  'api user --jq .login') echo octo ;;\n"
                                                   "  'pr list '*) echo '[]' ;;\n"
                                                   "  *) exit 1 ;;\n"
                                                   "esac\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    const std::string new_path = home.root() + "/gh-bin:" + saved_path_;
    setenv("PATH", new_path.c_str(), 1);
  }
  ~StandInGh() { setenv("PATH", saved_path_.c_str(), 1); }
  StandInGh(const StandInGh&) = delete;
  StandInGh& operator=(const StandInGh&) = delete;

  // The "pr ..." command lines gh received.
  std::vector<std::string> pr_calls() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("pr ", 0) == 0) out.push_back(line);
    }
    return out;
  }

 private:
  std::string log_;
  std::string saved_path_;
};

TEST_F(ScanPipelineTest, NoGitHubWorktreeMeansNoLookUpEvenWhenGhIsLoggedIn) {
  StandInGh gh(home_);
  options_.githubIntegrationEnabled = true;
  const std::string repo = git_.init_repo("work/local");
  git_.commit(repo, "a.txt");
  options_.workspaceRoots = {git_.path("work")};
  git_.add_worktree(repo, git_.path("trees/local-a"), {"-b", "a"});
  git_.add_worktree(repo, git_.path("trees/local-b"), {"-b", "b"});

  ScanReport report = scan();
  EXPECT_TRUE(report.ghAvailable);
  EXPECT_EQ(report.ghUser, "octo");
  EXPECT_EQ(profile_.calcWtSizeCalls, 2u);
  EXPECT_EQ(profile_.ghPrCalls, 0u);
  EXPECT_EQ(profile_.ghPrMs, 0u);
  EXPECT_TRUE(gh.pr_calls().empty());

  // The near miss: one of them gets a GitHub remote, and only its repository is listed.
  git_.add_github_origin(repo, "acme/local");
  scan();
  EXPECT_EQ(profile_.ghPrCalls, 2u);
  const std::vector<std::string> calls = gh.pr_calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("pr list --repo acme/local ", 0), 0u) << calls[0];
}

// An agent folder inside another tool's folder is used only as a real folder reached from that
// tool's folder: the user's own tools make links at that level, never below it, so a link there
// would turn a folder of the user's into caches, crashes, scratch, brains or stores.
TEST_F(ScanPipelineTest, NestedAgentRootsAreUsedOnlyAsRealFolders) {
  struct Case {
    const char* name;
    const char* nested;  // the nested root, relative to the home
    const char* link;    // the part of it made a link to the user's folder; nullptr: none
    const char* inside;  // what the user's folder holds, relative to the link's place
  };
  const std::string stores = ".local/share/Cursor/AgentStores/cursor_agent_stores";
  const Case cases[] = {
      {"antigravity links to the home", ".gemini/antigravity", ".gemini/antigravity", ""},
      {"antigravity links to a folder of the user's", ".gemini/antigravity", ".gemini/antigravity",
       ""},
      {"cursor agent stores link away", stores.c_str(), stores.c_str(), ""},
      {"a folder on the way to the cursor agent stores links away", stores.c_str(),
       ".local/share/Cursor/AgentStores", "cursor_agent_stores/"},
      {"claude desktop logs link away", ".local/share/Claude/logs", ".local/share/Claude/logs", ""},
      {"antigravity as a real folder", ".gemini/antigravity", nullptr, ""},
      {"cursor agent stores as real folders", stores.c_str(), nullptr, ""},
      {"claude desktop logs as a real folder", ".local/share/Claude/logs", nullptr, ""},
  };
  const std::int64_t old = now_ - 90 * 24 * 3600;
  for (const Case& c : cases) {
    FakeHome home;
    // The user's folder: what an agent keeps in such a root, and the user's own work.
    const bool to_home = std::string(c.name).find("to the home") != std::string::npos;
    const std::string mine = to_home ? home.home() : home.path("mine");
    const std::string place = c.link ? mine + "/" + c.inside : home.path(c.nested) + "/";
    for (const char* folder : {"scratch", "cache", "crashes", "brain/b0000000-1111", "store-1",
                               "worktrees/c1/checkout", "logs-a"}) {
      home.write_sized_file(place + folder + "/data.bin", 20000);
    }
    home.write_sized_file(place + "main.log", 20000);
    if (c.link) {
      home.make_folder(home.path(c.link).substr(0, home.path(c.link).rfind('/')));
      home.make_link(c.link, mine);
    }
    home.set_tree_time(home.home(), old);
    ScanOutcome outcome = scan_environment(options_, home.folders());
    ASSERT_TRUE(outcome.ok()) << c.name;
    const std::string root = home.path(c.nested) + "/";
    std::size_t below = 0;
    for (const ScanItem& item : outcome.report->items) {
      if (item.path.starts_with(root) || item.path + "/" == root) ++below;
    }
    if (c.link) {
      EXPECT_EQ(below, 0u) << c.name;
      for (const AppSummary& summary : outcome.report->apps) {
        for (const std::string& path : summary.detectedPaths) {
          EXPECT_FALSE((path + "/").starts_with(root)) << c.name << ": " << path;
        }
      }
    } else {
      EXPECT_GT(below, 0u) << c.name;
    }
  }
}

// A session folder holding a repository (an agent may clone or init one in its own folder) is
// never zero loss nor chosen on its own, whatever the rule of its kind would say.
TEST_F(ScanPipelineTest, SessionFoldersHoldingARepositoryAreCaution) {
  struct Case {
    const char* name;
    std::string folder;      // relative to the home
    std::string repository;  // below the folder
  };
  const Case cases[] = {
      {"an orphaned antigravity brain", ".gemini/antigravity/brain/b0000000-orphan",
       "scratch/myapp"},
      {"a cursor agent store", ".local/share/Cursor/AgentStores/cursor_agent_stores/store-1",
       "work/clone"},
      {"a claude file history session", ".claude/file-history/0b3f2c1a-9d4e-4f4e-a1b2", "snapshot"},
  };
  const std::int64_t old = now_ - 90 * 24 * 3600;
  for (const Case& c : cases) {
    for (bool with_repository : {false, true}) {
      FakeHome home;
      home.write_sized_file(c.folder + "/data.bin", 20000);
      if (with_repository) home.make_folder(c.folder + "/" + c.repository + "/.git/objects");
      home.set_tree_time(home.home(), old);
      ScanOutcome outcome = scan_environment(options_, home.folders());
      ASSERT_TRUE(outcome.ok()) << c.name;
      const ScanItem* found = nullptr;
      for (const ScanItem& item : outcome.report->items) {
        if (item.path == home.path(c.folder)) found = &item;
      }
      ASSERT_NE(found, nullptr) << c.name;
      if (!with_repository) {
        EXPECT_TRUE(found->safeToAutoSelect) << c.name << ": the near miss";
        continue;
      }
      EXPECT_EQ(found->impactCode, "nested_checkout") << c.name;
      EXPECT_EQ(found->riskLevel, RiskLevel::kCautionBackup) << c.name;
      EXPECT_FALSE(found->safeToAutoSelect) << c.name;
      EXPECT_TRUE(found->sessionNote.starts_with("Holds a git repository (" +
                                                 home.path(c.folder + "/" + c.repository) + ")"))
          << c.name << ": " << found->sessionNote;
    }
  }
}

TEST(ScanRootsTest, BuildsTheSevenListsAndFillsUnresolvedFolders) {
  ScanRoots roots = build_scan_roots({"/h", "/h/cfg", "/h/data"});
  EXPECT_EQ(roots.claudeDesktopRoaming, std::vector<std::string>{"/h/cfg/Claude"});
  EXPECT_EQ(roots.claudeDesktopLogs, std::vector<std::string>{"/h/data/Claude/logs"});
  EXPECT_EQ(roots.antigravityApps, std::vector<std::string>{"/h/cfg/Antigravity"});
  EXPECT_EQ(roots.cursorApps, std::vector<std::string>{"/h/cfg/Cursor"});
  EXPECT_EQ(roots.cursorAgentStores,
            std::vector<std::string>{"/h/data/Cursor/AgentStores/cursor_agent_stores"});
  EXPECT_EQ(roots.chatGptApps, (std::vector<std::string>{"/h/cfg/ChatGPT", "/h/data/ChatGPT"}));
  EXPECT_EQ(roots.hermesRoots, (std::vector<std::string>{"/h/data/hermes", "/h/.hermes"}));

  ScanRoots fallback = build_scan_roots({"", "", ""});
  EXPECT_EQ(fallback.home, ".");
  EXPECT_EQ(fallback.localData, "./.local/share");
  EXPECT_EQ(fallback.roamingData, "./.config");
}

}  // namespace
}  // namespace quillmere
