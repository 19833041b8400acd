// Bounds the time a scan waits for git: one deadline for all of its runs, and a checkout that
// timed out once is asked nothing more.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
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
// waiting; the budget makes such a wait cost the scan at most one time limit in all, whichever
// part of the scan asks.
class GitBudget {
 public:
  // Where the budget reads the time; the default is std::chrono::steady_clock::now.
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The time limit of a run in `folder` (the folder git runs in, as CheckoutGit::run_in is
  // given it). Called from several threads at once.
  using RunLimit = std::function<std::chrono::milliseconds(const std::string& folder)>;

  // Each run is killed after `run_timeout`, and every run ends within `total` of the budget's
  // first allowance() (the first git run it is asked for, not its construction): a run is given
  // what is left when that is less, and none starts afterwards. `clock` replaces the time source
  // (tests); empty for the steady clock.
  explicit GitBudget(std::chrono::milliseconds run_timeout = kGitTimeout,
                     std::chrono::milliseconds total = kGitTimeout, Clock clock = {});
  // The same with each run's limit chosen by `run_limit` from the folder it runs in (tests: a
  // short one where git can only wait, a long one where it answers); an empty `run_limit` gives
  // every run kGitTimeout.
  GitBudget(RunLimit run_limit, std::chrono::milliseconds total, Clock clock = {});
  GitBudget(const GitBudget&) = delete;
  GitBudget& operator=(const GitBudget&) = delete;

  // The time limit of a run in `folder` starting now: the run limit, or what is left of `total`
  // when that is less; nothing once `total` has passed. The first call starts the budget's time.
  std::optional<std::chrono::milliseconds> allowance(const std::string& folder = {});

  // Counts one run and whether it timed out.
  void count_run(bool timed_out);
  // Counts one query answered without starting git.
  void count_refused();

  // Remembers that a git run in `folder` (a checkout or a repository, as its CheckoutGit names
  // it) timed out; given_up_on(folder) is true from then on.
  void give_up_on(const std::string& folder);
  // True once give_up_on(folder) was called with this exact text.
  bool given_up_on(const std::string& folder) const;

  GitBudgetCounts counts() const;

 private:
  std::chrono::steady_clock::time_point now() const;

  RunLimit run_limit_;
  std::chrono::milliseconds total_;
  Clock clock_;
  mutable std::mutex mutex_;                                       // guards deadline_ and given_up_
  std::optional<std::chrono::steady_clock::time_point> deadline_;  // set by the first allowance()
  std::set<std::string> given_up_;
  std::atomic<std::uint64_t> runs_{0};
  std::atomic<std::uint64_t> timeouts_{0};
  std::atomic<std::uint64_t> refused_{0};
};

// The git queries about one checkout (and the submodules inside it) within a budget. Every run
// treats its folder as the top of its repository (GitChildOptions::top_level_only), so a folder
// never takes the facts of a repository around it. Used by one thread at a time.
class CheckoutGit {
 public:
  // `budget` must outlive this object and is only used through it. `repository`, when given, is
  // the repository whose shared files git reads for this checkout (a linked worktree's main
  // repository), written as the CheckoutGit of that repository names its checkout.
  CheckoutGit(std::string checkout, GitBudget& budget,
              std::optional<std::string> repository = std::nullopt);

  // run_git in the checkout with the budget's allowance as time limit. Answers a failed,
  // not-started run without starting git (and counts it as refused) once a run of this checkout
  // timed out, once the budget has given up on the checkout or on its repository (a run there
  // timed out, asked by whichever part of the scan), or when the budget has no time left. A run
  // that times out makes the budget give up on the checkout.
  GitRun run(const std::vector<std::string>& args);

  // The same in `folder`, a folder inside the checkout (a submodule); its runs share this
  // checkout's stop.
  GitRun run_in(const std::string& folder, const std::vector<std::string>& args);

  // True once a run of this checkout timed out or a query was refused (time-out elsewhere in the
  // checkout or its repository, budget spent): whatever was still to be asked about the
  // checkout is unknown.
  bool gave_up() const { return gave_up_; }

  const std::string& checkout() const { return checkout_; }

 private:
  std::string checkout_;
  GitBudget& budget_;
  std::optional<std::string> repository_;
  bool gave_up_ = false;
};

}  // namespace quillmere
