// Bounds the time a scan waits for git: one deadline for all of its runs, and a checkout that
// timed out once is asked nothing more.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "git/git_command.h"

namespace quillmere {

// How a budget's runs went.
struct GitBudgetCounts {
  std::uint64_t runs = 0;      // git runs started (or tried) within the budget
  std::uint64_t timeouts = 0;  // of those, the ones killed at their time limit
  std::uint64_t refused = 0;   // queries answered "unknown" without starting git
};

// The git time of one scan, shared by all of its threads (every member is safe to call from
// several threads at once). A FIFO, a hung file system or a huge repository can keep a git run
// waiting; the budget makes such a wait cost the scan at most one time limit in all.
class GitBudget {
 public:
  // Each run is killed after `run_timeout`, and every run ends within `total` of the budget's
  // construction: a run is given what is left when that is less, and none starts afterwards.
  explicit GitBudget(std::chrono::milliseconds run_timeout = kGitTimeout,
                     std::chrono::milliseconds total = kGitTimeout);
  GitBudget(const GitBudget&) = delete;
  GitBudget& operator=(const GitBudget&) = delete;

  // The time limit of a run starting now: run_timeout, or what is left of `total` when that is
  // less; nothing once `total` has passed.
  std::optional<std::chrono::milliseconds> allowance() const;

  // Counts one run and whether it timed out.
  void count_run(bool timed_out);
  // Counts one query answered without starting git.
  void count_refused();

  GitBudgetCounts counts() const;

 private:
  std::chrono::milliseconds run_timeout_;
  std::chrono::steady_clock::time_point deadline_;
  std::atomic<std::uint64_t> runs_{0};
  std::atomic<std::uint64_t> timeouts_{0};
  std::atomic<std::uint64_t> refused_{0};
};

// The git queries about one checkout (and the submodules inside it) within a budget. Every run
// treats its folder as the top of its repository (GitChildOptions::top_level_only), so a folder
// never takes the facts of a repository around it. Used by one thread at a time.
class CheckoutGit {
 public:
  // `budget` must outlive this object and is only used through it.
  CheckoutGit(std::string checkout, GitBudget& budget);

  // run_git in the checkout with the budget's allowance as time limit. Once a run of this
  // checkout timed out, or the budget has no time left, answers a failed, not-started run without
  // starting git (and counts it as refused).
  GitRun run(const std::vector<std::string>& args);

  // The same in `folder`, a folder inside the checkout (a submodule); its runs share this
  // checkout's stop.
  GitRun run_in(const std::string& folder, const std::vector<std::string>& args);

  // True once a run of this checkout timed out or a query found the budget spent: whatever was
  // still to be asked about the checkout is unknown.
  bool gave_up() const { return gave_up_; }

  const std::string& checkout() const { return checkout_; }

 private:
  std::string checkout_;
  GitBudget& budget_;
  bool gave_up_ = false;
};

}  // namespace quillmere
