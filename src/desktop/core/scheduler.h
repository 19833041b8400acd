// The scheduler thread: the initial scan at start-up, then one cycle per scan interval.
#pragma once

#include <cstdint>

#include "desktop/core/app_state.h"
#include "desktop/core/desktop_core.h"

namespace quillmere {

// The sleep after a cycle: scan_interval_seconds of the state's scanIntervalMinutes (so 0
// counts as 1 minute and a huge value saturates), or kPoisonedSettingsSleepSeconds when the
// settings copy is poisoned. Holds the settings lock only to read the one number.
std::uint64_t scheduler_sleep_seconds(AppState& state);

// The scheduler's body: runs a cycle at once (the program's initial scan), drops its outcome,
// sleeps scheduler_sleep_seconds measured from the cycle's end, and again, until begin_quit;
// then it returns (from its sleep at once, from a running cycle when that cycle gives up).
void run_scan_scheduler(const DesktopCore& core);

// Starts run_scan_scheduler on a detached thread of its own that nothing joins. False when the
// thread could not be created (start-up treats that as fatal).
bool start_scan_scheduler(const DesktopCore& core);

}  // namespace quillmere
