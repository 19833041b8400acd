// A value behind a mutex that stays poisoned for good once a holder fails while holding it.
#pragma once

#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace quillmere {

// Guards one T. with_lock(fn) runs fn(T&) under the mutex. When an exception escapes fn the
// lock becomes poisoned for the rest of its life and the exception is rethrown; from then on
// every with_lock refuses to run fn and answers with its error value (false / nullopt), so no
// one sees a value that a failed holder may have left half-changed. Callers map that answer to
// their own error (for the settings copy: "ERR_SETTINGS_LOCK"). Hold the lock only to copy the
// value in or out, never across file or scan work. Not re-entrant.
template <typename T>
class PoisoningLock {
 public:
  PoisoningLock() = default;
  explicit PoisoningLock(T value) : value_(std::move(value)) {}
  PoisoningLock(const PoisoningLock&) = delete;
  PoisoningLock& operator=(const PoisoningLock&) = delete;

  // Runs fn(T&) under the lock. When fn returns void: true when it ran, false when poisoned.
  // Otherwise: fn's result, or nullopt when poisoned.
  template <typename Fn>
  auto with_lock(Fn&& fn) {
    using R = std::invoke_result_t<Fn&, T&>;
    std::lock_guard<std::mutex> guard(mutex_);
    if constexpr (std::is_void_v<R>) {
      if (poisoned_) return false;
      run(fn);
      return true;
    } else {
      using Out = std::optional<std::decay_t<R>>;
      if (poisoned_) return Out();
      return Out(run(fn));
    }
  }

  // A copy of the value, or nullopt when poisoned.
  std::optional<T> get() {
    return with_lock([](T& v) { return v; });
  }

  // Replaces the value whole; false (value untouched) when poisoned.
  bool set(T value) {
    return with_lock([&](T& v) { v = std::move(value); });
  }

  bool is_poisoned() {
    std::lock_guard<std::mutex> guard(mutex_);
    return poisoned_;
  }

  // Test hook: poisons the lock as a failing holder would.
  void poison_for_test() {
    std::lock_guard<std::mutex> guard(mutex_);
    poisoned_ = true;
  }

 private:
  template <typename Fn>
  decltype(auto) run(Fn& fn) {
    try {
      return fn(value_);
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  std::mutex mutex_;
  bool poisoned_ = false;  // guarded by mutex_
  T value_;                // guarded by mutex_
};

}  // namespace quillmere
