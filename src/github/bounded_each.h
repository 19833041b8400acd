// Runs a task for every element of a list on a bounded number of threads, results in list order.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "scanner/worker_pool.h"

namespace quillmere {

// Returns task(element) for every element whose task completed, in list order, exactly as one
// thread per element would, but with at most `limit` (at least 1) elements running at once:
// min(n, limit) threads take the elements one at a time in index order. A task that throws
// loses only its own result. An empty list starts nothing. When a thread cannot be created,
// the started ones still run every element, then ScanTaskFailure("failed to spawn thread: …")
// is thrown.
template <class T, class F>
auto run_each_bounded(const std::vector<T>& list, std::size_t limit, F task)
    -> std::vector<std::invoke_result_t<F&, const T&>> {
  using R = std::invoke_result_t<F&, const T&>;
  const std::size_t n = list.size();
  std::vector<std::optional<R>> slots(n);
  std::atomic<std::size_t> next{0};
  // Each slot is written by one thread and read only after the join.
  auto worker = [&]() noexcept {
    for (;;) {
      std::size_t i = next.fetch_add(1);
      if (i >= n) return;
      try {
        slots[i].emplace(task(list[i]));
      } catch (...) {
        // A failed element only loses its own result.
      }
    }
  };
  const std::size_t count = std::min(n, std::max<std::size_t>(limit, 1));
  std::vector<std::thread> threads;
  threads.reserve(count);
  std::optional<std::string> spawn_error;
  for (std::size_t w = 0; w < count; ++w) {
    try {
      threads.emplace_back(worker);
    } catch (const std::system_error& error) {
      spawn_error = detail::spawn_failure(error);
      break;
    }
  }
  detail::join_all(threads);
  if (spawn_error) throw ScanTaskFailure(*spawn_error);
  std::vector<R> results;
  results.reserve(n);
  for (std::optional<R>& slot : slots) {
    if (slot) results.push_back(std::move(*slot));
  }
  return results;
}

}  // namespace quillmere
