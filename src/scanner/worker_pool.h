// Short-lived scan threads: the bounded worker pools, one thread per element, and the two phases.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "scanner/scan_profile.h"

namespace quillmere {

// A scan thread failed (a task threw) or could not be created. The scan as a whole fails and
// returns no report; what() is one of the texts below.
class ScanTaskFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kPoolFailureText = "a scoped thread panicked";
inline constexpr const char* kPhaseFailureText = "a scan task failed";
// Followed by ": " and the system's description of the error.
inline constexpr const char* kSpawnFailureText = "failed to spawn thread";

// Workers for a pool over `n` elements: min(n, max(p, 2), 8) with p the processors available,
// or min(n, 4, 8) when p is unknown. 0 for n = 0.
std::size_t scan_worker_count(std::size_t n, std::optional<unsigned> processors);

// scan_worker_count with this process's CPU affinity mask.
std::size_t scan_worker_count(std::size_t n);

namespace detail {

// "failed to spawn thread: " followed by the system's description of `error`.
std::string spawn_failure(const std::system_error& error);

// Joins every started thread; used on every way out so no thread outlives its call.
inline void join_all(std::vector<std::thread>& threads) {
  for (std::thread& thread : threads) {
    if (thread.joinable()) thread.join();
  }
}

template <class R>
std::vector<R> collect(std::vector<std::optional<R>>& slots) {
  std::vector<R> results;
  results.reserve(slots.size());
  for (std::optional<R>& slot : slots) {
    if (slot) results.push_back(std::move(*slot));
  }
  return results;
}

// The shared worker loop: `count` threads take the elements one at a time in increasing index
// order and store task(items[i]) in slot i. A task that throws leaves its slot empty and sets
// `failed`; the others go on. Returns the slots once every thread has ended; when a thread
// cannot be created, no further one is started, the started ones finish every element, then
// ScanTaskFailure("failed to spawn thread: …") is thrown.
template <class T, class F>
auto run_bounded(const std::vector<T>& items, std::size_t count, F& task, bool& failed)
    -> std::vector<std::optional<std::invoke_result_t<F&, const T&>>> {
  using R = std::invoke_result_t<F&, const T&>;
  const std::size_t n = items.size();
  // Each slot is written by exactly one worker and read only after every worker has joined,
  // so the join is the only synchronisation the slots need.
  std::vector<std::optional<R>> slots(n);
  std::atomic<std::size_t> next{0};
  std::atomic<bool> any_failed{false};
  auto worker = [&]() noexcept {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= n) return;
      try {
        slots[i].emplace(task(items[i]));
      } catch (...) {
        any_failed.store(true);
      }
    }
  };
  std::vector<std::thread> threads;
  threads.reserve(count);
  std::optional<std::string> spawn_error;
  for (std::size_t w = 0; w < count; ++w) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error& error) {
      spawn_error = spawn_failure(error);
      break;
    }
  }
  join_all(threads);
  if (spawn_error) throw ScanTaskFailure(*spawn_error);
  failed = any_failed.load();
  return slots;
}

}  // namespace detail

// Returns task(items[i]) for every i, in input order. n = 0 starts nothing; n = 1 runs on
// the calling thread; otherwise scan_worker_count(n) threads take the elements one at a time
// in increasing index order while the caller waits. A task that throws does not stop the
// others: every element is still run, then the call throws ScanTaskFailure("a scoped thread
// panicked") and the results are dropped. Throws ScanTaskFailure("failed to spawn thread: …")
// when no worker could be created (the started ones finish first).
template <class T, class F>
auto run_scan_workers(const std::vector<T>& items, F task)
    -> std::vector<std::invoke_result_t<F&, const T&>> {
  using R = std::invoke_result_t<F&, const T&>;
  std::vector<R> results;
  const std::size_t n = items.size();
  if (n == 0) return results;
  if (n == 1) {
    try {
      results.push_back(task(items[0]));
    } catch (...) {
      throw ScanTaskFailure(kPoolFailureText);
    }
    return results;
  }
  bool failed = false;
  std::vector<std::optional<R>> slots =
      detail::run_bounded(items, scan_worker_count(n), task, failed);
  if (failed) throw ScanTaskFailure(kPoolFailureText);
  return detail::collect(slots);
}

// Returns task(element) for every element whose task completed, in list order, exactly as one
// thread per element would (spawn_each_and_join), but with at most `limit` (at least 1)
// elements running at once: min(n, limit) threads take the elements one at a time in index
// order. A task that throws loses only its own result. An empty list starts nothing. When a
// thread cannot be created, the started ones still run every element, then
// ScanTaskFailure("failed to spawn thread: …") is thrown.
template <class T, class F>
auto run_each_bounded(const std::vector<T>& list, std::size_t limit, F task)
    -> std::vector<std::invoke_result_t<F&, const T&>> {
  bool failed = false;  // a failed element only loses its own result
  const std::size_t count = std::min(list.size(), std::max<std::size_t>(limit, 1));
  auto slots = detail::run_bounded(list, count, task, failed);
  return detail::collect(slots);
}

namespace detail {

// Starts one thread per element of `list` into `threads`, each storing into its slot.
template <class T, class F, class R>
void spawn_into(const std::vector<T>& list, F& task, std::vector<std::optional<R>>& slots,
                std::vector<std::thread>& threads) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    threads.emplace_back([&list, &task, &slots, i]() noexcept {
      try {
        slots[i].emplace(task(list[i]));
      } catch (...) {
        // A failed look-up only loses its own result.
      }
    });
  }
}

}  // namespace detail

// Runs task(element) on one thread per element, all at once, and returns the results of the
// tasks that completed, in list order; a task that throws only loses its own result. Throws
// ScanTaskFailure("failed to spawn thread: …") when a thread cannot be created (after the
// started ones have ended).
template <class T, class F>
auto spawn_each_and_join(const std::vector<T>& list, F task)
    -> std::vector<std::invoke_result_t<F&, const T&>> {
  using R = std::invoke_result_t<F&, const T&>;
  std::vector<std::optional<R>> slots(list.size());
  std::vector<std::thread> threads;
  threads.reserve(list.size());
  try {
    detail::spawn_into(list, task, slots, threads);
  } catch (const std::system_error& error) {
    detail::join_all(threads);
    throw ScanTaskFailure(detail::spawn_failure(error));
  }
  detail::join_all(threads);
  return detail::collect(slots);
}

// The two-list form: both lists run at the same time (the first list's threads are started
// first); returns the two result sequences.
template <class T1, class F1, class T2, class F2>
auto spawn_each_and_join(const std::vector<T1>& first, F1 first_task, const std::vector<T2>& second,
                         F2 second_task)
    -> std::pair<std::vector<std::invoke_result_t<F1&, const T1&>>,
                 std::vector<std::invoke_result_t<F2&, const T2&>>> {
  using R1 = std::invoke_result_t<F1&, const T1&>;
  using R2 = std::invoke_result_t<F2&, const T2&>;
  std::vector<std::optional<R1>> first_slots(first.size());
  std::vector<std::optional<R2>> second_slots(second.size());
  std::vector<std::thread> threads;
  threads.reserve(first.size() + second.size());
  try {
    detail::spawn_into(first, first_task, first_slots, threads);
    detail::spawn_into(second, second_task, second_slots, threads);
  } catch (const std::system_error& error) {
    detail::join_all(threads);
    throw ScanTaskFailure(detail::spawn_failure(error));
  }
  detail::join_all(threads);
  return {detail::collect(first_slots), detail::collect(second_slots)};
}

// Runs every task on its own thread, started in argument order and joined in the same order;
// returns their results in argument order. When a task throws, the call waits for all the
// others and then throws ScanTaskFailure("a scan task failed"); when a thread cannot be
// created, it waits for the started ones and throws ScanTaskFailure("failed to spawn thread: …").
template <class... F>
auto run_side_by_side(F... tasks) -> std::tuple<std::invoke_result_t<F&>...> {
  std::tuple<std::optional<std::invoke_result_t<F&>>...> slots;
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  threads.reserve(sizeof...(F));
  std::optional<std::string> spawn_error;
  auto start = [&](auto& task, auto& slot) {
    if (spawn_error) return;
    try {
      threads.emplace_back([&task, &slot, &failed]() noexcept {
        try {
          slot.emplace(task());
        } catch (...) {
          failed.store(true);
        }
      });
    } catch (const std::system_error& error) {
      spawn_error = detail::spawn_failure(error);
    }
  };
  std::apply([&](auto&... slot) { (start(tasks, slot), ...); }, slots);
  detail::join_all(threads);
  if (spawn_error) throw ScanTaskFailure(*spawn_error);
  if (failed.load()) throw ScanTaskFailure(kPhaseFailureText);
  return std::apply(
      [](auto&... slot) { return std::tuple<std::invoke_result_t<F&>...>(std::move(*slot)...); },
      slots);
}

// What the preparation phase hands back: the GitHub context and the process snapshot with the
// milliseconds their calls took, and the repository discovery result (which times itself).
template <class Gh, class Processes, class Repos>
struct ScanPreparation {
  Gh gh;
  std::uint64_t ghDetectMs = 0;
  Processes processes;
  std::uint64_t processCaptureMs = 0;
  Repos repos;
};

// The preparation phase: the GitHub login check, the process capture and the repository
// discovery, side by side (started and joined in that order). Fails as run_side_by_side does.
template <class GhTask, class ProcessTask, class DiscoveryTask>
auto run_scan_preparation(GhTask gh_task, ProcessTask process_task, DiscoveryTask discovery_task)
    -> ScanPreparation<std::invoke_result_t<GhTask&>, std::invoke_result_t<ProcessTask&>,
                       std::invoke_result_t<DiscoveryTask&>> {
  auto timed = [](auto& task) {
    const auto start = std::chrono::steady_clock::now();
    auto value = task();
    return std::make_pair(std::move(value), elapsed_ms(std::chrono::steady_clock::now() - start));
  };
  auto [gh, processes, repos] =
      run_side_by_side([&] { return timed(gh_task); }, [&] { return timed(process_task); },
                       [&] { return discovery_task(); });
  return {std::move(gh.first), gh.second, std::move(processes.first), processes.second,
          std::move(repos)};
}

// The source phase: the five source scanners (Claude, Antigravity, Cursor, Codex / ChatGPT,
// Hermes) side by side; their results in that order, whatever order they finish in. Each
// scanner times itself. Fails as run_side_by_side does.
template <class Claude, class Antigravity, class Cursor, class Codex, class Hermes>
auto scan_sources_concurrently(Claude claude, Antigravity antigravity, Cursor cursor, Codex codex,
                               Hermes hermes) -> std::array<std::invoke_result_t<Claude&>, 5> {
  auto results = run_side_by_side(std::move(claude), std::move(antigravity), std::move(cursor),
                                  std::move(codex), std::move(hermes));
  return std::apply(
      [](auto&... each) {
        return std::array<std::invoke_result_t<Claude&>, 5>{std::move(each)...};
      },
      results);
}

}  // namespace quillmere
