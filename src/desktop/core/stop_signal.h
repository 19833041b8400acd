// The one-way "the program is quitting" signal that ends the scheduler's sleep.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quillmere {

// Starts unset; request() sets it for good and wakes every wait. Safe from any thread.
class StopSignal {
 public:
  StopSignal() = default;
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  void request();
  bool requested() const;

  // Blocks for `seconds` or until request(), whichever comes first: true when the whole time
  // passed, false when stopped (at once when already requested). Any length is allowed, up to
  // 2^64−1 seconds: the wait goes in bounded steps, so no deadline overflows and a huge value
  // means a very long sleep, never a busy loop.
  bool wait_for(std::uint64_t seconds);

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool requested_ = false;  // guarded by mutex_
};

}  // namespace quillmere
