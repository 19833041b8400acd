// The scheduler on a fake clock: a cycle at once, then the sleep rule; and the quit that ends it.
#include "desktop/core/scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <thread>
#include <vector>

#include "desktop/core/desktop_clock.h"
#include "desktop/core/stop_signal.h"
#include "desktop_fakes.h"

namespace quillmere {
namespace {

using desktop_test::FakeDesktop;
using desktop_test::scan_fault;
using Lines = std::vector<std::string>;
using Sleeps = std::vector<std::uint64_t>;

// Checks the scheduler loop: a cycle, then a sleep whose length comes from the settings copy,
// repeated until the clock says to stop. The fake clock ends the loop after a set number of sleeps
// and journals each; the quit test uses the system clock and a second thread. The StopSignal tests
// cover the wait underneath, which tells elapsed time from a requested stop.
constexpr std::uint64_t kLongest = std::numeric_limits<std::uint64_t>::max();

AppSettings every(std::uint64_t minutes) {
  AppSettings settings;
  settings.scanIntervalMinutes = minutes;
  return settings;
}

// Seconds are max(minutes, 1) * 60, capped at the 64-bit maximum, which 2^59 minutes would exceed.
// A poisoned copy cannot be read, so 900 applies although its row sets 1 minute.
TEST(SchedulerTest, SleepsTheIntervalAfterEachCycle) {
  struct Row {
    const char* name;
    std::uint64_t minutes;
    bool poisoned;
    std::uint64_t want_seconds;
  };
  const Row rows[] = {
      {"default 15 minutes", 15, false, 900},
      {"0 counts as 1 minute", 0, false, 60},
      {"1 minute", 1, false, 60},
      {"minutes whose seconds pass 64 bits saturate", (std::uint64_t{1} << 59), false, kLongest},
      {"largest value saturates", kLongest, false, kLongest},
      {"poisoned settings copy: 900 whatever the file says", 1, true, 900},
  };
  for (const Row& row : rows) {
    FakeDesktop desktop(every(row.minutes));
    if (row.poisoned) desktop.state->settings.poison_for_test();
    EXPECT_EQ(scheduler_sleep_seconds(*desktop.state), row.want_seconds) << row.name;

    // The second sleep ends the loop, so the journal holds two cycles, each followed by its sleep.
    desktop.clock->stop_after_sleeps(2);
    run_scan_scheduler(desktop.core());
    EXPECT_EQ(desktop.clock->sleeps(), (Sleeps{row.want_seconds, row.want_seconds})) << row.name;
    // The first cycle comes before any sleep; a poisoned copy fails every cycle at its start.
    const Lines cycle = row.poisoned
                            ? Lines{"load"}
                            : Lines{"load", "scan", "tooltip stored", "event scan-updated"};
    Lines want = cycle;
    want.push_back("sleep " + std::to_string(row.want_seconds));
    want.insert(want.end(), cycle.begin(), cycle.end());
    want.push_back("sleep " + std::to_string(row.want_seconds));
    EXPECT_EQ(desktop.journal->lines(), want) << row.name;
  }
}

// The file changes during the first sleep, which keeps its 900 seconds. The second cycle reloads
// the settings into the copy, and the sleep after it is the first to last 2 * 60 = 120.
TEST(SchedulerTest, ANewIntervalCountsFromTheSleepAfterTheNextCycle) {
  FakeDesktop desktop(every(15));
  desktop.clock->stop_after_sleeps(3);
  desktop.clock->on_sleep = [&](std::size_t n) {
    if (n == 1) desktop.backend->set_settings(every(2));
  };
  run_scan_scheduler(desktop.core());
  EXPECT_EQ(desktop.clock->sleeps(), (Sleeps{900, 120, 120}));
  EXPECT_EQ(desktop.backend->scans_started(), 3u);
}

// A failure neither ends the loop nor brings an early retry. The second cycle runs after the usual
// 300 seconds, and its success accounts for the single event.
TEST(SchedulerTest, AFailedCycleIsFollowedByANormalSleep) {
  FakeDesktop desktop(every(5));
  desktop.backend->queue_scan(scan_fault("boom"));
  desktop.clock->stop_after_sleeps(2);
  run_scan_scheduler(desktop.core());
  EXPECT_EQ(desktop.clock->sleeps(), (Sleeps{300, 300}));
  EXPECT_EQ(desktop.backend->scans_started(), 2u);
  EXPECT_EQ(desktop.shell->event_count("scan-updated"), 1u);
}

TEST(SchedulerTest, QuitEndsAnEndlessSleepAtOnce) {
  FakeDesktop desktop(every(kLongest));
  DesktopCore core = desktop.core();
  core.clock = std::make_shared<SystemClock>();
  std::future<void> scheduler =
      std::async(std::launch::async, [core] { run_scan_scheduler(core); });
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  // The event is the cycle's last step, so once it is seen the scheduler is asleep or about to be.
  // The quit must work in both cases without letting another cycle start.
  while (desktop.shell->event_count("scan-updated") == 0 &&
         std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_EQ(desktop.shell->event_count("scan-updated"), 1u);
  begin_quit(core);
  ASSERT_EQ(scheduler.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_EQ(desktop.backend->scans_started(), 1u);
}

// True means the whole time passed, false that a stop was requested. The request lasts and
// outranks elapsed time: a zero wait returns true before it and false after it.
TEST(StopSignalTest, WaitsTheWholeTimeOrUntilRequested) {
  StopSignal stop;
  EXPECT_TRUE(stop.wait_for(0));
  EXPECT_FALSE(stop.requested());

  std::future<bool> endless =
      std::async(std::launch::async, [&] { return stop.wait_for(kLongest); });
  // A deadline that overflowed would end this wait at once.
  EXPECT_EQ(endless.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  stop.request();
  ASSERT_EQ(endless.wait_for(std::chrono::minutes(1)), std::future_status::ready);
  EXPECT_FALSE(endless.get());

  EXPECT_TRUE(stop.requested());
  EXPECT_FALSE(stop.wait_for(kLongest));
  EXPECT_FALSE(stop.wait_for(0));
}

TEST(StopSignalTest, SystemClockSleepEndsWithTheSignal) {
  SystemClock clock;
  StopSignal stop;
  stop.request();
  EXPECT_FALSE(clock.sleep_for(kLongest, stop));
  const std::int64_t before = clock.now_epoch();
  EXPECT_GT(before, 1600000000);
}

}  // namespace
}  // namespace quillmere
