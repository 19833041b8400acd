/*
 * Couples a flag that is never reset with a condition variable, so a long sleep can be cut short.
 */
#include "desktop/core/stop_signal.h"

#include <algorithm>
#include <chrono>

namespace quillmere {
namespace {

// One step of a long wait; far below any clock's overflow.
constexpr std::uint64_t kStepSeconds = 86400;

}  // namespace

void StopSignal::request() {
  {
    // Setting the flag under the mutex keeps a waiter from missing the wake between its test and
    // its block.
    std::lock_guard<std::mutex> lock(mutex_);
    requested_ = true;
  }
  changed_.notify_all();
}

bool StopSignal::requested() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requested_;
}

bool StopSignal::wait_for(std::uint64_t seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  std::uint64_t left = seconds;
  while (!requested_ && left > 0) {
    // For example, 200000 seconds are waited as 86400, 86400 and 27200.
    const std::uint64_t step = std::min(left, kStepSeconds);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(static_cast<std::int64_t>(step));
    changed_.wait_until(lock, deadline, [this] { return requested_; });
    left -= step;
  }
  return !requested_;
}

}  // namespace quillmere
