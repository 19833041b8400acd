/*
 * Shares one stretch of time among the git queries of a scan. CheckoutGit::run_in asks allowance()
 * for a limit, runs git with it, then reports the outcome with count_run and, after a time-out,
 * give_up_on, which stops other CheckoutGit objects that name the same checkout. The deadline and
 * the given-up folders sit behind one mutex; the counters are atomic.
 */
#include "git/git_budget.h"

#include <algorithm>
#include <utility>

namespace quillmere {

GitBudget::GitBudget(std::chrono::milliseconds run_timeout, std::chrono::milliseconds total,
                     Clock clock)
    : GitBudget([run_timeout](const std::string&) { return run_timeout; }, total,
                std::move(clock)) {}

// An empty `run_limit` is replaced here, so allowance() can call run_limit_ without testing it.
GitBudget::GitBudget(RunLimit run_limit, std::chrono::milliseconds total, Clock clock)
    : run_limit_(run_limit
                     ? std::move(run_limit)
                     : [](const std::string&) -> std::chrono::milliseconds { return kGitTimeout; }),
      total_(total),
      clock_(std::move(clock)) {}

std::chrono::steady_clock::time_point GitBudget::now() const {
  return clock_ ? clock_() : std::chrono::steady_clock::now();
}

std::optional<std::chrono::milliseconds> GitBudget::allowance(const std::string& folder) {
  const std::chrono::steady_clock::time_point at = now();
  std::chrono::steady_clock::time_point deadline;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set once and never moved. With a total of 10 s and a run limit of 4 s, a call at 0 s gets 4
    // s, one at 8 s gets 2 s and one at 10 s gets nothing.
    if (!deadline_) deadline_ = at + total_;
    deadline = *deadline_;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - at);
  if (left.count() <= 0) return std::nullopt;
  // The limit function runs outside the lock, so a slow one does not hold up other threads.
  return std::min(left, run_limit_(folder));
}

void GitBudget::count_run(bool timed_out) {
  runs_.fetch_add(1);
  if (timed_out) timeouts_.fetch_add(1);
}

void GitBudget::count_refused() {
  refused_.fetch_add(1);
}

void GitBudget::give_up_on(const std::string& folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  given_up_.insert(folder);
}

bool GitBudget::given_up_on(const std::string& folder) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return given_up_.contains(folder);
}

GitBudgetCounts GitBudget::counts() const {
  return GitBudgetCounts{runs_.load(), timeouts_.load(), refused_.load()};
}

CheckoutGit::CheckoutGit(std::string checkout, GitBudget& budget,
                         std::optional<std::string> repository)
    : checkout_(std::move(checkout)), budget_(budget), repository_(std::move(repository)) {}

GitRun CheckoutGit::run(const std::vector<std::string>& args) {
  return run_in(checkout_, args);
}

GitRun CheckoutGit::run_in(const std::string& folder, const std::vector<std::string>& args) {
  // A checkout or repository that made git wait once is not asked again, by any part of the scan.
  if (!gave_up_) {
    // The answer is kept in gave_up_, so later queries skip the lookups.
    gave_up_ = budget_.given_up_on(checkout_) || (repository_ && budget_.given_up_on(*repository_));
  }
  const std::optional<std::chrono::milliseconds> allowance =
      gave_up_ ? std::nullopt : budget_.allowance(folder);
  if (!allowance) {
    gave_up_ = true;
    budget_.count_refused();
    return GitRun{};
  }
  GitChildOptions options;
  options.timeout = *allowance;
  options.top_level_only = true;
  GitRun run = run_git(folder, args, options);
  budget_.count_run(run.timed_out);
  if (run.timed_out) {
    gave_up_ = true;
    // Recorded under the checkout even when `folder` is a submodule, because the lookup above uses
    // the checkout's name.
    budget_.give_up_on(checkout_);
  }
  return run;
}

}  // namespace quillmere
