/*
 * Reads Unix time in whole seconds from the system clock and leaves sleeping to the stop signal,
 * so a quit can interrupt it.
 */
#include "desktop/core/desktop_clock.h"

#include <chrono>

namespace quillmere {

std::int64_t SystemClock::now_epoch() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool SystemClock::sleep_for(std::uint64_t seconds, StopSignal& stop) {
  return stop.wait_for(seconds);
}

}  // namespace quillmere
