/*
 * Exercises the scanner's thread helpers with small callables whose delays, counters and
 * exceptions make scheduling visible. The helpers fall into two groups: the shared worker pool and
 * the fixed phases report a throwing task as one ScanTaskFailure after their other tasks have
 * ended, while the per-element spawners drop just the failed element's result. Results come back
 * in input order in both groups, so several tests make the earliest tasks the slowest. Counters
 * shared with the tasks are atomic or guarded by a mutex and are read after the call under test
 * has returned or thrown.
 */
#include "scanner/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace quillmere {
namespace {

// The rows fit one rule: take the processor count, hold it between 2 and 8, use 4 when it is
// unknown, and never exceed the number of elements. So 100 elements on 16 processors give 8, on
// one processor 2, and 5 elements on 6 processors give 5.
TEST(WorkerPoolTest, WorkerCountRule) {
  struct Case {
    const char* name;
    std::size_t n;
    std::optional<unsigned> p;
    std::size_t count;
  };
  const Case cases[] = {
      {"empty", 0, 16u, 0},
      {"two on one processor", 2, 1u, 2},
      {"three on sixteen", 3, 16u, 3},
      {"hundred on sixteen", 100, 16u, 8},
      {"hundred unknown", 100, std::nullopt, 4},
      {"hundred on two", 100, 2u, 2},
      {"hundred on one", 100, 1u, 2},
      {"five on six", 5, 6u, 5},
      {"hundred on six", 100, 6u, 6},
      {"one unknown", 1, std::nullopt, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(scan_worker_count(c.n, c.p), c.count) << c.name;
}

TEST(WorkerPoolTest, EmptyListRunsNothing) {
  int calls = 0;
  std::vector<int> none;
  EXPECT_TRUE(run_scan_workers(none, [&](int) { return ++calls; }).empty());
  EXPECT_EQ(calls, 0);
}

// A list of one must not cost a thread; the callable compares its own thread id with the caller's.
TEST(WorkerPoolTest, SingleElementRunsOnTheCallingThread) {
  const std::thread::id caller = std::this_thread::get_id();
  std::vector<int> one{41};
  auto results = run_scan_workers(one, [&](int v) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    return v + 1;
  });
  EXPECT_EQ(results, std::vector<int>{42});
}

TEST(WorkerPoolTest, ResultsFollowInputOrderNotCompletionOrder) {
  std::vector<int> items;
  for (int i = 0; i < 40; ++i) items.push_back(i);
  const std::thread::id caller = std::this_thread::get_id();
  std::mutex mutex;
  std::set<std::thread::id> workers;
  // Element 0 sleeps 8 ms and element 39 only 0.2 ms, so collecting results by completion would
  // scramble the list.
  auto results = run_scan_workers(items, [&](int v) {
    // Early elements take longest, so they finish last.
    std::this_thread::sleep_for(std::chrono::microseconds((40 - v) * 200));
    // The set is shared by all workers and std::set has no locking of its own.
    std::lock_guard<std::mutex> lock(mutex);
    workers.insert(std::this_thread::get_id());
    return std::to_string(v);
  });
  ASSERT_EQ(results.size(), items.size());
  for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(results[i], std::to_string(i)) << i;
  EXPECT_EQ(workers.count(caller), 0u);
  // An upper bound, not equality: a worker may find the list already used up and never record its
  // id.
  EXPECT_LE(workers.size(), scan_worker_count(items.size()));
}

TEST(WorkerPoolTest, MoveOnlyAndOptionalResults) {
  std::vector<int> items{1, 2, 3};
  // unique_ptr cannot be copied, so this compiles only if results are moved all the way out of the
  // pool.
  auto results = run_scan_workers(items, [](int v) { return std::make_unique<int>(v * 10); });
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(*results[2], 30);
  // The return type is spelled out because nullopt and int would otherwise deduce two different
  // types.
  auto maybe = run_scan_workers(items, [](int v) -> std::optional<int> {
    if (v == 2) return std::nullopt;
    return v;
  });
  // "Nothing" is a result like any other: one per element.
  ASSERT_EQ(maybe.size(), 3u);
  EXPECT_FALSE(maybe[1].has_value());
}

TEST(WorkerPoolTest, ThrowingElementFailsThePoolOnlyAfterEveryElementRan) {
  // Size 1 covers the path on the calling thread, which must report the failure just as the
  // threaded sizes do.
  for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{25}}) {
    std::vector<std::size_t> items;
    for (std::size_t i = 0; i < n; ++i) items.push_back(i);
    std::atomic<std::size_t> ran{0};
    try {
      run_scan_workers(items, [&](std::size_t v) {
        ++ran;
        // Element 0 fails, so the larger sizes still have elements left that must run before the
        // pool throws.
        if (v == 0) throw std::runtime_error("boom");
        return v;
      });
      ADD_FAILURE() << "no failure for n=" << n;
    } catch (const ScanTaskFailure& failure) {
      EXPECT_STREQ(failure.what(), "a scoped thread panicked") << n;
    }
    EXPECT_EQ(ran.load(), n) << n;
  }
}

TEST(WorkerPoolTest, SpawnEachKeepsOrderAndLosesOnlyFailedResults) {
  std::vector<int> items{5, 4, 3, 2, 1};
  auto results = spawn_each_and_join(items, [](int v) {
    std::this_thread::sleep_for(std::chrono::milliseconds(v));
    // Element 3 sits in the middle; its would-be 6 vanishes and 10, 8, 4, 2 close up without a gap
    // or placeholder.
    if (v == 3) throw std::runtime_error("look-up failed");
    return v * 2;
  });
  EXPECT_EQ(results, (std::vector<int>{10, 8, 4, 2}));
  EXPECT_TRUE(spawn_each_and_join(std::vector<int>{}, [](int v) { return v; }).empty());
}

TEST(WorkerPoolTest, BoundedEachKeepsOrderCapsThreadsAndLosesOnlyFailedResults) {
  std::vector<int> items;
  for (int i = 0; i < 30; ++i) items.push_back(i);
  // A limit of 0 must act as 1 rather than stall, and 100 exceeds the 30 elements.
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> ran{0};
    auto results = run_each_bounded(items, limit, [&](int v) {
      int now = ++running;
      // Raises the maximum without a lock: a failed exchange reloads seen, and the loop ends once
      // another thread has stored a value at least as high.
      for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
      }
      std::this_thread::sleep_for(std::chrono::microseconds((30 - v) * 100));
      ++ran;
      // Counted down before the throw below, otherwise failing elements would inflate the measured
      // concurrency.
      --running;
      if (v % 7 == 0) throw std::runtime_error("look-up failed");
      return v;
    });
    std::vector<int> expected;
    for (int v : items) {
      // Drops 0, 7, 14, 21 and 28, leaving 25 results.
      if (v % 7 != 0) expected.push_back(v);
    }
    EXPECT_EQ(results, expected) << limit;
    EXPECT_EQ(ran.load(), 30) << limit;
    EXPECT_LE(most.load(), static_cast<int>(std::max<std::size_t>(limit, 1))) << limit;
  }
  EXPECT_TRUE(run_each_bounded(std::vector<int>{}, 8, [](int v) { return v; }).empty());
}

TEST(WorkerPoolTest, SpawnEachTwoListsRunTogether) {
  std::vector<int> first{1, 2};
  std::vector<std::string> second{"a", "b", "c"};
  // Every thread waits for all five to have started: only possible if both lists run at once.
  std::atomic<int> started{0};
  // If the lists ran one after the other, the first two threads would spin forever, so a
  // regression shows as a hang and not as a failed check.
  auto wait_all = [&] {
    ++started;
    while (started.load() < 5) std::this_thread::yield();
  };
  auto [numbers, texts] = spawn_each_and_join(
      first,
      [&](int v) {
        wait_all();
        return v;
      },
      second,
      [&](const std::string& s) {
        wait_all();
        return s + s;
      });
  EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
  EXPECT_EQ(texts, (std::vector<std::string>{"aa", "bb", "cc"}));
}

TEST(WorkerPoolTest, SourcePhaseKeepsFixedOrderWhateverFinishesFirst) {
  auto after = [](int ms, std::string name) {
    // Captures by value because ms and name are gone once after() returns.
    return [ms, name] {
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      return name;
    };
  };
  std::array<std::string, 5> results =
      scan_sources_concurrently(after(40, "claude"), after(30, "antigravity"), after(20, "cursor"),
                                after(10, "codex"), after(0, "hermes"));
  EXPECT_EQ(results,
            (std::array<std::string, 5>{"claude", "antigravity", "cursor", "codex", "hermes"}));
}

TEST(WorkerPoolTest, PhaseFailsAfterAllItsTasksEnded) {
  std::atomic<int> finished{0};
  auto slow = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ++finished;
    return 1;
  };
  // The explicit int matters: a lambda that only throws would deduce void.
  auto failing = []() -> int { throw std::logic_error("bug"); };
  try {
    scan_sources_concurrently(failing, slow, slow, slow, slow);
    ADD_FAILURE() << "phase did not fail";
  } catch (const ScanTaskFailure& failure) {
    EXPECT_STREQ(failure.what(), "a scan task failed");
  }
  // The phase may throw only after the four slow tasks have ended; they also hold a reference to
  // this local counter.
  EXPECT_EQ(finished.load(), 4);
}

TEST(WorkerPoolTest, PreparationTimesGhAndProcessesAndPassesDiscoveryThrough) {
  auto prep = run_scan_preparation(
      [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::string("gh");
      },
      [] { return 7; }, [] { return std::vector<std::string>{"/repo"}; });
  EXPECT_EQ(prep.gh, "gh");
  // sleep_for waits at least the time asked, so 20 is a firm lower bound, with no upper one to
  // fail on a busy machine.
  EXPECT_GE(prep.ghDetectMs, 20u);
  EXPECT_EQ(prep.processes, 7);
  EXPECT_EQ(prep.repos, std::vector<std::string>{"/repo"});
}

}  // namespace
}  // namespace quillmere
