// Cycles at the same time: one scan for all, the wait path, detached cycles and quitting.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

#include "desktop/core/desktop_core.h"
#include "desktop/core/scan_cycle.h"
#include "desktop/core/scheduler.h"
#include "desktop_fakes.h"
#include "model/scan_json.h"

namespace quillmere {
namespace {

using desktop_test::cache_item;
using desktop_test::FakeDesktop;
using desktop_test::scan_fault;
using desktop_test::scan_of;

// Waits (up to a minute, then fails the test) until `n` cycles wait for the scan lock.
void wait_for_waiters(AppState& state, std::size_t n) {
  // The steady clock keeps the deadline unaffected by changes to the system time.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (state.scan_lock.waiting() < n && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // This fails on more waiters than expected as well as on too few. A failed ASSERT leaves only
  // this helper, so the calling test goes on and still releases its held scans.
  ASSERT_EQ(state.scan_lock.waiting(), n);
}

// The core is copied into the task, so the argument may be a temporary. The returned future's
// destructor waits for the thread, so a held scan has to be released before the future goes out of
// scope.
std::future<CycleOutcome> cycle_async(const DesktopCore& core) {
  return std::async(std::launch::async, [core] { return run_scan_cycle(core); });
}

// The epoch serves as a mark that tells which report a cycle returned.
ScanReport numbered_report(std::int64_t n) {
  ScanReport report;
  report.scannedAtEpoch = n;
  return report;
}

TEST(ScanCycleConcurrencyTest, TwoCyclesAtOnceScanOnceAndEmitOnce) {
  FakeDesktop desktop;
  // The order of these steps makes the overlap certain: the first cycle is stopped inside its
  // scan, the second is seen waiting for the lock, and only then may the scan end. Started later,
  // the second could find the lock free and scan for itself.
  desktop.backend->hold_scans();
  std::future<CycleOutcome> first = cycle_async(desktop.core());
  desktop.backend->wait_for_scans_started(1);
  std::future<CycleOutcome> second = cycle_async(desktop.core());
  wait_for_waiters(*desktop.state, 1);
  desktop.backend->release_scans();

  CycleOutcome a = first.get();
  CycleOutcome b = second.get();
  ASSERT_TRUE(a.ok()) << a.error();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(scan_report_to_json(a.value()), scan_report_to_json(b.value()));
  EXPECT_EQ(desktop.backend->scans_started(), 1u);
  // One load means the waiter took the stored report without reading the settings again.
  EXPECT_EQ(desktop.journal->count("load"), 1u);
  EXPECT_EQ(desktop.shell->event_count(kScanUpdatedEvent), 1u);
  EXPECT_EQ(desktop.shell->tooltips().size(), 1u);
}

TEST(ScanCycleConcurrencyTest, WaiterScansItselfWhenTheCycleFailedAndNothingIsStored) {
  FakeDesktop desktop;
  // The queued fault is used up by the first scan, so the waiter's own scan succeeds.
  desktop.backend->queue_scan(scan_fault("boom"));
  desktop.backend->hold_scans();
  std::future<CycleOutcome> first = cycle_async(desktop.core());
  desktop.backend->wait_for_scans_started(1);
  std::future<CycleOutcome> second = cycle_async(desktop.core());
  wait_for_waiters(*desktop.state, 1);
  desktop.backend->release_scans();

  EXPECT_EQ(first.get().error(), "ERR_SCAN_FAILED");
  CycleOutcome b = second.get();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(b.value().scannedAtEpoch, 2);  // its own, second scan
  EXPECT_EQ(desktop.backend->scans_started(), 2u);
  EXPECT_EQ(desktop.shell->event_count(kScanUpdatedEvent), 1u);
}

TEST(ScanCycleConcurrencyTest, WaiterGetsTheEarlierReportWhenTheCycleFailed) {
  FakeDesktop desktop;
  // A report from before both cycles is in place. Its 77 cannot be mistaken for the number of a
  // new scan, so seeing it below proves that the waiter was given the stored one, even though the
  // cycle it waited for failed.
  desktop.state->last_scan.set(numbered_report(77));
  desktop.backend->queue_scan(scan_fault("boom"));
  desktop.backend->hold_scans();
  std::future<CycleOutcome> first = cycle_async(desktop.core());
  desktop.backend->wait_for_scans_started(1);
  std::future<CycleOutcome> second = cycle_async(desktop.core());
  wait_for_waiters(*desktop.state, 1);
  desktop.backend->release_scans();

  EXPECT_FALSE(first.get().ok());
  CycleOutcome b = second.get();
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(b.value().scannedAtEpoch, 77);
  EXPECT_EQ(desktop.backend->scans_started(), 1u);
  // Handing out the older report is not news, so no event goes out.
  EXPECT_EQ(desktop.shell->event_count(kScanUpdatedEvent), 0u);
}

TEST(ScanCycleConcurrencyTest, WaiterScansWhenTheStoredReportIsPoisoned) {
  FakeDesktop desktop;
  desktop.backend->hold_scans();
  std::future<CycleOutcome> first = cycle_async(desktop.core());
  desktop.backend->wait_for_scans_started(1);
  // The poisoning comes while the first scan is held. That cycle then fails on the report's lock,
  // and the waiter, unable to read a stored report, starts a second scan and fails the same way.
  desktop.state->last_scan.poison_for_test();
  std::future<CycleOutcome> second = cycle_async(desktop.core());
  wait_for_waiters(*desktop.state, 1);
  desktop.backend->release_scans();

  EXPECT_EQ(first.get().error(), "Erro de lock no relatório");
  EXPECT_EQ(second.get().error(), "Erro de lock no relatório");
  EXPECT_EQ(desktop.backend->scans_started(), 2u);
}

TEST(ScanCycleConcurrencyTest, ManyDetachedCyclesShareOneScan) {
  constexpr std::size_t kCycles = 16;
  FakeDesktop desktop;
  desktop.backend->hold_scans();
  // The vector gets its full size at once, because the callbacks hold it by reference and write to
  // its elements from other threads.
  std::vector<std::promise<CycleOutcome>> answers(kCycles);
  ASSERT_TRUE(start_scan_cycle(desktop.core(),
                               [&](CycleOutcome o) { answers[0].set_value(std::move(o)); }));
  // The first cycle must be inside its scan before the rest start, so that it holds the lock and
  // the other fifteen have to wait.
  desktop.backend->wait_for_scans_started(1);
  for (std::size_t i = 1; i < kCycles; ++i) {
    ASSERT_TRUE(start_scan_cycle(
        desktop.core(), [&answers, i](CycleOutcome o) { answers[i].set_value(std::move(o)); }));
  }
  wait_for_waiters(*desktop.state, kCycles - 1);
  desktop.backend->release_scans();
  for (std::size_t i = 0; i < kCycles; ++i) {
    // Each answer is awaited here, so no callback still needs the vector when the test ends.
    CycleOutcome outcome = answers[i].get_future().get();
    ASSERT_TRUE(outcome.ok()) << i << ": " << outcome.error();
    EXPECT_EQ(outcome.value().scannedAtEpoch, 1) << i;
  }
  EXPECT_EQ(desktop.backend->scans_started(), 1u);
  EXPECT_EQ(desktop.shell->event_count(kScanUpdatedEvent), 1u);
}

TEST(ScanCycleConcurrencyTest, QuitLetsWaitersGoAtOnceAndTheRunningCycleEndsSilently) {
  AppSettings settings;
  // This makes the limit 1073 bytes (0.000001 × 1073741824, cut off), so that a high limit is not
  // what keeps the notifications empty below.
  settings.alertThresholdGb = 0.000001;
  FakeDesktop desktop(settings);
  desktop.backend->hold_scans();
  std::future<CycleOutcome> running = cycle_async(desktop.core());
  desktop.backend->wait_for_scans_started(1);
  std::future<CycleOutcome> waiting = cycle_async(desktop.core());
  wait_for_waiters(*desktop.state, 1);

  // At this point one cycle is inside its scan and one waits for the lock; the quit has to reach
  // both, as well as cycles started later.
  begin_quit(desktop.core());
  // Neither of these waits for the scan, which is still held.
  EXPECT_EQ(waiting.get().error(), "Varredura cancelada");
  EXPECT_EQ(run_scan_cycle(desktop.core()).error(), "Varredura cancelada");
  std::promise<CycleOutcome> detached;
  // Starting a detached cycle still succeeds after the quit; the refusal arrives through the
  // callback, so a caller gets its answer in the usual way.
  ASSERT_TRUE(
      start_scan_cycle(desktop.core(), [&](CycleOutcome o) { detached.set_value(std::move(o)); }));
  EXPECT_EQ(detached.get_future().get().error(), "Varredura cancelada");

  // The running cycle can end only once its scan does. It then reports cancellation and drops the
  // result: no event, tooltip, notification or stored report.
  desktop.backend->release_scans();
  EXPECT_EQ(running.get().error(), "Varredura cancelada");
  EXPECT_EQ(desktop.backend->scans_started(), 1u);
  EXPECT_TRUE(desktop.shell->events().empty());
  EXPECT_TRUE(desktop.shell->tooltips().empty());
  EXPECT_TRUE(desktop.shell->notifications().empty());
  // get() returns an optional around the field's own optional; value_or flattens the two, so the
  // check asks only that no report can be read.
  EXPECT_FALSE(desktop.state->last_scan.get().value_or(std::nullopt));
}

TEST(ScanCycleConcurrencyTest, QuitDuringTheScanStartsNoRemoval) {
  AppSettings settings;
  // Cleaning is on and the report holds an old safe cache, so it is the quit that keeps the list
  // of deleted items empty.
  settings.autoCleanSafeCaches = true;
  FakeDesktop desktop(settings);
  ScanReport report;
  report.items = {cache_item("old", 1000)};
  desktop.backend->queue_scan(scan_of(report));
  desktop.backend->hold_scans();
  std::future<CycleOutcome> running = cycle_async(desktop.core());
  desktop.backend->wait_for_scans_started(1);
  begin_quit(desktop.core());
  desktop.backend->release_scans();
  EXPECT_EQ(running.get().error(), "Varredura cancelada");
  EXPECT_TRUE(desktop.backend->deleted().empty());
  // The journal ends with the scan, so the cycle took no further recorded step after noticing the
  // quit.
  EXPECT_EQ(desktop.journal->lines(), (std::vector<std::string>{"load", "scan"}));
}

// The window's quit: begin_quit, then quick_exit while a scan is still running on the
// scheduler's thread (here, one that never ends).
TEST(ScanCycleQuitDeathTest, ProcessEndsWithZeroWhileAScanRuns) {
  // In this style the child process runs the test binary anew instead of carrying on from a fork,
  // which matters because the block starts threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child, and its scan is never released. quick_exit runs no destructors
  // and joins no thread, so the held scan cannot block the exit; stdio is flushed by hand
  // beforehand. If the scheduler does not start, abort gives a different ending from the expected
  // code 0.
  EXPECT_EXIT(
      {
        FakeDesktop desktop;
        desktop.backend->hold_scans();
        if (!start_scan_scheduler(desktop.core())) std::abort();
        desktop.backend->wait_for_scans_started(1);
        begin_quit(desktop.core());
        std::fflush(nullptr);
        std::quick_exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillmere
