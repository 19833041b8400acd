#include "git/git_budget.h"

#include <algorithm>
#include <utility>

namespace quillmere {

GitBudget::GitBudget(std::chrono::milliseconds run_timeout, std::chrono::milliseconds total)
    : run_timeout_(run_timeout), deadline_(std::chrono::steady_clock::now() + total) {}

std::optional<std::chrono::milliseconds> GitBudget::allowance() const {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline_ - std::chrono::steady_clock::now());
  if (left.count() <= 0) return std::nullopt;
  return std::min(left, run_timeout_);
}

void GitBudget::count_run(bool timed_out) {
  runs_.fetch_add(1);
  if (timed_out) timeouts_.fetch_add(1);
}

void GitBudget::count_refused() {
  refused_.fetch_add(1);
}

GitBudgetCounts GitBudget::counts() const {
  return GitBudgetCounts{runs_.load(), timeouts_.load(), refused_.load()};
}

CheckoutGit::CheckoutGit(std::string checkout, GitBudget& budget)
    : checkout_(std::move(checkout)), budget_(budget) {}

GitRun CheckoutGit::run(const std::vector<std::string>& args) {
  return run_in(checkout_, args);
}

GitRun CheckoutGit::run_in(const std::string& folder, const std::vector<std::string>& args) {
  const std::optional<std::chrono::milliseconds> allowance =
      gave_up_ ? std::nullopt : budget_.allowance();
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
  if (run.timed_out) gave_up_ = true;
  return run;
}

}  // namespace quillmere
