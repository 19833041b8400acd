// The poisoning lock: access under the mutex, poisoning by a failing holder and by the test hook.
#include "desktop/core/poisoning_lock.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quillmere {
namespace {

// Pins the contract of a lock that owns its value: callables run on the value under the mutex, and
// an exception that escapes one closes the value to later callers for good. The tests go from
// normal use through poisoning, by exception and by the test hook, to several threads at once.
TEST(PoisoningLockTest, RunsUnderTheLockAndReturnsTheResult) {
  PoisoningLock<std::string> lock("a");
  // A callable without a result makes with_lock return a bool; one with a result makes it return
  // an optional, empty when the lock is poisoned.
  EXPECT_TRUE(lock.with_lock([](std::string& v) { v += "b"; }));
  EXPECT_EQ(lock.with_lock([](std::string& v) { return v.size(); }), std::optional<size_t>(2));
  EXPECT_TRUE(lock.set("c"));
  EXPECT_EQ(lock.get(), std::optional<std::string>("c"));
  EXPECT_FALSE(lock.is_poisoned());
}

TEST(PoisoningLockTest, ExceptionPoisonsForGoodAndIsRethrown) {
  PoisoningLock<int> lock(1);
  EXPECT_THROW(lock.with_lock([](int& v) {
    v = 99;  // a half-done change the failing holder leaves behind
    throw std::runtime_error("boom");
  }),
               std::runtime_error);
  EXPECT_TRUE(lock.is_poisoned());

  // The flag shows that the callable is not even entered after poisoning, so nobody sees the
  // half-done 99.
  bool ran = false;
  EXPECT_FALSE(lock.with_lock([&](int&) { ran = true; }));
  EXPECT_EQ(lock.with_lock([&](int& v) { return v; }), std::nullopt);
  EXPECT_FALSE(ran);
  EXPECT_EQ(lock.get(), std::nullopt);
  // Storing a whole new value does not heal the lock either.
  EXPECT_FALSE(lock.set(2));
  EXPECT_TRUE(lock.is_poisoned());
}

TEST(PoisoningLockTest, TestHookPoisons) {
  PoisoningLock<int> lock(5);
  lock.poison_for_test();
  EXPECT_TRUE(lock.is_poisoned());
  EXPECT_EQ(lock.get(), std::nullopt);
  EXPECT_FALSE(lock.set(6));
}

TEST(PoisoningLockTest, ExceptionCaughtInsideTheHolderDoesNotPoison) {
  PoisoningLock<int> lock(0);
  // Only an exception that leaves the callable poisons; this one ends inside it, so the change to
  // 1 counts.
  EXPECT_TRUE(lock.with_lock([](int& v) {
    try {
      throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
      v = 1;
    }
  }));
  EXPECT_FALSE(lock.is_poisoned());
  EXPECT_EQ(lock.get(), std::optional<int>(1));
}

TEST(PoisoningLockTest, SerialisesConcurrentHolders) {
  PoisoningLock<long> lock(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      // The increment is not atomic by itself, so without mutual exclusion updates could be lost
      // and the total fall short of 4 × 10000.
      for (int i = 0; i < 10000; ++i) lock.with_lock([](long& v) { ++v; });
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(lock.get(), std::optional<long>(40000));
}

}  // namespace
}  // namespace quillmere
