/*
 * Alternates scan cycles with interruptible sleeps on one detached thread. The interval is read
 * again after each cycle, so a changed setting counts from the next sleep on.
 */
#include "desktop/core/scheduler.h"

#include <optional>
#include <system_error>
#include <thread>

#include "desktop/core/cycle_limits.h"
#include "desktop/core/scan_cycle.h"

namespace quillmere {

std::uint64_t scheduler_sleep_seconds(AppState& state) {
  std::optional<std::uint64_t> minutes =
      state.settings.with_lock([](AppSettings& s) { return s.scanIntervalMinutes; });
  return minutes ? scan_interval_seconds(*minutes) : kPoisonedSettingsSleepSeconds;
}

void run_scan_scheduler(const DesktopCore& core) {
  while (!core.stop->requested()) {
    // A failed cycle is not retried early; the cycle has logged what it had to.
    static_cast<void>(run_scan_cycle(core));
    if (!core.clock->sleep_for(scheduler_sleep_seconds(*core.state), *core.stop)) return;
  }
}

bool start_scan_scheduler(const DesktopCore& core) {
  try {
    // The lambda holds its own copy of core, because the detached thread can outlive the caller's
    // reference.
    std::thread([core] { run_scan_scheduler(core); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace quillmere
