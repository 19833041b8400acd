// The scan cycle with a scripted backend: order of effects, automatic cleaning, alert, failure
// texts and poisoned locks.
#include "desktop/core/scan_cycle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "desktop/core/space_alert.h"
#include "desktop/core/tray_summary.h"
#include "desktop_fakes.h"
#include "model/scan_json.h"
#include "stores/auto_clean_history.h"

namespace quillmere {
namespace {

using desktop_test::cache_item;
using desktop_test::FakeDesktop;
using desktop_test::scan_fault;
using desktop_test::scan_of;
using desktop_test::scan_throw;
using Lines = std::vector<std::string>;

// Runs run_scan_cycle against a FakeDesktop whose scans, clock and failures are scripted, then
// compares the journal its parts share. A cycle loads the settings and scans; if automatic
// cleaning finds candidates, it deletes them, rescans and records the result. Then come the alert,
// the storing of the report, the tray texts and the update event. Journals are compared as whole
// lists, so a step that moves, repeats or vanishes fails a test. Queued scans are used up in
// order, so a second queued report stands for the rescan after cleaning.
constexpr std::uint64_t kGiB = 1073741824;

// The byte count is given, not summed from the items, so a test can set the alert level and the
// cleaning candidates independently.
ScanReport report_with(std::vector<ScanItem> items, std::uint64_t safe_bytes = 0,
                       std::int64_t scanned_at = 1) {
  ScanReport report;
  report.scannedAtEpoch = scanned_at;
  report.items = std::move(items);
  report.safeReclaimableBytes = safe_bytes;
  report.totalReclaimableBytes = safe_bytes;
  return report;
}

// Cleans caches from 7 * 24 = 168 hours of age on. The threshold of 0 switches the alert off, so
// journals stay free of "notify" unless a test raises it.
AppSettings auto_clean_settings() {
  AppSettings settings;
  settings.autoCleanSafeCaches = true;
  settings.autoCleanCacheDays = 7;
  settings.alertThresholdGb = 0;
  return settings;
}

// Flattens two levels: the outer one is empty when the lock is poisoned, the inner one when no
// report was stored. Both come back as an empty result.
std::optional<ScanReport> stored(AppState& state) {
  return state.last_scan.get().value_or(std::nullopt);
}

// At 200 hours "old" is past the 168-hour minimum and "young" at 100 is not, so one item of 5000
// bytes goes. The two reports differ, which lets the checks prove that the rescan's report is the
// one kept.
TEST(ScanCycleTest, RunsEveryStepInOrderWithCleaningAndAlert) {
  AppSettings settings = auto_clean_settings();
  settings.alertThresholdGb = 1.0;
  settings.language = "en";
  FakeDesktop desktop(settings);
  desktop.clock->set_now(1700000000);
  ScanItem old_cache = cache_item("old", 200, 5000);
  ScanItem young_cache = cache_item("young", 100);
  const ScanReport first = report_with({old_cache, young_cache}, 3 * kGiB, 10);
  const ScanReport second = report_with({young_cache}, 2 * kGiB, 11);
  desktop.backend->queue_scan(scan_of(first));
  desktop.backend->queue_scan(scan_of(second));

  CycleOutcome outcome = run_scan_cycle(desktop.core());

  ASSERT_TRUE(outcome.ok()) << outcome.error();
  // Freed bytes, history entry and completion event wait for the rescan. The update event closes
  // the cycle, so whoever reacts to it finds the new report already stored.
  EXPECT_EQ(
      desktop.journal->lines(),
      (Lines{"load", "scan", "delete 1 recycle_bin", "scan", "freed 5000 recycle_bin", "history",
             "event auto-clean-completed", "notify", "tooltip stored", "event scan-updated"}));
  EXPECT_EQ(scan_report_to_json(outcome.value()), scan_report_to_json(second));
  ASSERT_TRUE(stored(*desktop.state));
  EXPECT_EQ(scan_report_to_json(*stored(*desktop.state)), scan_report_to_json(second));

  ASSERT_EQ(desktop.backend->history().size(), 1u);
  const AutoCleanEntry entry = desktop.backend->history()[0];
  EXPECT_EQ(entry.timestampEpoch, 1700000000);
  EXPECT_EQ(entry.succeeded, 1u);
  EXPECT_EQ(entry.failed, 0u);
  EXPECT_EQ(entry.totalFreedBytes, 5000u);
  EXPECT_EQ(entry.mode, DeleteMode::kRecycleBin);
  EXPECT_EQ(entry.itemNames, (Lines{"old"}));

  auto events = desktop.shell->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, auto_clean_entry_to_json(entry));
  EXPECT_EQ(events[1].payload, scan_report_to_json(second));
  ASSERT_EQ(desktop.shell->notifications().size(), 1u);
  // The alert is expected in Portuguese although the language is "en"; the tray texts below do
  // follow the language. Its 2.00 GB comes from the rescan, not from the 3 GiB of the first scan.
  EXPECT_EQ(desktop.shell->notifications()[0].name, "Quillmere — Espaço Recuperável");
  EXPECT_EQ(desktop.shell->notifications()[0].payload,
            "2.00 GB em órfãos e caches seguros prontos para limpar.");
  EXPECT_EQ(desktop.shell->tooltips(), Lines{tray_summary_texts(second, "en").tooltip});
  EXPECT_EQ(desktop.status_line->texts(), Lines{tray_summary_texts(second, "en").status});
  EXPECT_TRUE(desktop.shell->logs().empty());
}

// Without candidates the cycle must skip deletion, rescan, history and completion event, whether
// cleaning is off or the report offers nothing to remove.
TEST(ScanCycleTest, ScansOnceWhenThereIsNothingToClean) {
  struct Row {
    const char* name;
    bool auto_clean;
    std::vector<ScanItem> items;
  };
  // At 500 hours this item is old enough, so the pin alone keeps it from being cleaned.
  ScanItem pinned = cache_item("pinned", 500);
  pinned.isPinned = true;
  const Row rows[] = {
      {"automatic cleaning off, old cache present", false, {cache_item("old", 500)}},
      {"automatic cleaning on, no candidate", true, {cache_item("young", 1), pinned}},
      {"automatic cleaning on, empty report", true, {}},
  };
  for (const Row& row : rows) {
    AppSettings settings = auto_clean_settings();
    settings.autoCleanSafeCaches = row.auto_clean;
    FakeDesktop desktop(settings);
    desktop.backend->queue_scan(scan_of(report_with(row.items)));
    CycleOutcome outcome = run_scan_cycle(desktop.core());
    ASSERT_TRUE(outcome.ok()) << row.name << ": " << outcome.error();
    EXPECT_EQ(desktop.journal->lines(),
              (Lines{"load", "scan", "tooltip stored", "event scan-updated"}))
        << row.name;
    EXPECT_TRUE(desktop.backend->history().empty()) << row.name;
  }
}

TEST(ScanCycleTest, CleansInTheModeOfTheSettings) {
  for (bool recycle : {true, false}) {
    AppSettings settings = auto_clean_settings();
    settings.useRecycleBin = recycle;
    FakeDesktop desktop(settings);
    // The rescan after the cleaning finds the queue empty, which the fake answers with a
    // successful scan.
    desktop.backend->queue_scan(scan_of(report_with({cache_item("old", 500, 70)})));
    ASSERT_TRUE(run_scan_cycle(desktop.core()).ok());
    const std::string mode = recycle ? "recycle_bin" : "permanent";
    EXPECT_EQ(desktop.journal->count("delete 1 " + mode), 1u) << mode;
    EXPECT_EQ(desktop.journal->count("freed 70 " + mode), 1u) << mode;
    ASSERT_EQ(desktop.backend->history().size(), 1u) << mode;
    EXPECT_EQ(desktop.backend->history()[0].mode,
              recycle ? DeleteMode::kRecycleBin : DeleteMode::kPermanent);
  }
}

TEST(ScanCycleTest, MinimumAgeFollowsTheCacheDays) {
  struct Row {
    const char* name;
    std::uint64_t days;
    double age_hours;
    bool cleaned;
  };
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  // With 2^62 days a wrapped 64-bit product with 24 would be exactly 0 and old caches would all
  // qualify, so the limit must stay huge. NaN compares false with any number: a condition written
  // as "not below the minimum" would let it through.
  const Row rows[] = {
      {"0 days counts as 1: 24 h cleaned", 0, 24.0, true},
      {"0 days counts as 1: 23.99 h kept", 0, 23.99, false},
      {"7 days: 168 h cleaned", 7, 168.0, true},
      {"7 days: 167.9 h kept", 7, 167.9, false},
      {"largest days never wrap to a small age", std::numeric_limits<std::uint64_t>::max(), 1e12,
       false},
      {"days whose hours overflow 64 bits", (std::uint64_t{1} << 62), 1e12, false},
      {"an age that is not a number never qualifies", 1, kNaN, false},
      {"an infinite age qualifies", 1, kInf, true},
  };
  for (const Row& row : rows) {
    AppSettings settings = auto_clean_settings();
    settings.autoCleanCacheDays = row.days;
    FakeDesktop desktop(settings);
    desktop.backend->queue_scan(scan_of(report_with({cache_item("c", row.age_hours)})));
    ASSERT_TRUE(run_scan_cycle(desktop.core()).ok()) << row.name;
    EXPECT_EQ(desktop.backend->deleted().size(), row.cleaned ? 1u : 0u) << row.name;
  }
}

// All twelve candidates go to the backend in one delete call; the cap of eight concerns the names
// in the history entry. The fake removes six at 10 bytes each, hence 60. Eight names beside six
// successes show that names come from the candidates, not from the removals that worked.
TEST(ScanCycleTest, HandsEveryCandidateOverAndNamesTheFirstEight) {
  std::vector<ScanItem> items;
  Lines names;
  for (int i = 0; i < 12; ++i) {
    items.push_back(cache_item("cache" + std::to_string(i), 1000, 10));
    names.push_back("cache" + std::to_string(i));
  }
  FakeDesktop desktop(auto_clean_settings());
  desktop.backend->queue_scan(scan_of(report_with(items)));
  ASSERT_TRUE(run_scan_cycle(desktop.core()).ok());
  ASSERT_EQ(desktop.backend->deleted().size(), 1u);
  EXPECT_EQ(desktop.backend->deleted()[0].size(), 12u);
  ASSERT_EQ(desktop.backend->history().size(), 1u);
  const AutoCleanEntry entry = desktop.backend->history()[0];
  EXPECT_EQ(entry.succeeded + entry.failed, 12u);
  EXPECT_EQ(entry.succeeded, 6u);
  EXPECT_EQ(entry.totalFreedBytes, 60u);
  EXPECT_EQ(entry.itemNames, Lines(names.begin(), names.begin() + 8));
}

// Failed items are a result, not an error: the cycle goes on to the freed bytes, the history and
// the event. A delete call that throws ends the cycle instead, as FailureTexts shows.
TEST(ScanCycleTest, RecordsACleaningInWhichEveryRemovalFailed) {
  FakeDesktop desktop(auto_clean_settings());
  desktop.backend->fail_every_removal();
  desktop.backend->queue_scan(scan_of(report_with({cache_item("a", 1000), cache_item("b", 1000)})));
  ASSERT_TRUE(run_scan_cycle(desktop.core()).ok());
  ASSERT_EQ(desktop.backend->history().size(), 1u);
  EXPECT_EQ(desktop.backend->history()[0].succeeded, 0u);
  EXPECT_EQ(desktop.backend->history()[0].failed, 2u);
  EXPECT_EQ(desktop.journal->count("freed 0 recycle_bin"), 1u);
  EXPECT_EQ(desktop.journal->count("history"), 1u);
  EXPECT_EQ(desktop.shell->event_count(kAutoCleanCompletedEvent), 1u);
}

// A failed first scan returns a fixed code and puts the detail in the log and the last error; a
// fault and a throw look the same to the caller. A failure during cleaning returns the detail in
// the message and leaves log and last error untouched.
TEST(ScanCycleTest, FailureTexts) {
  struct Row {
    const char* name;
    std::vector<desktop_test::ScriptedScan> scans;
    std::string delete_failure;
    std::string want_error;
    Lines want_logs;
    std::optional<std::string> want_last_error;
    Lines want_journal;
  };
  const std::vector<ScanItem> old = {cache_item("old", 1000)};
  const Row rows[] = {
      {"scan fault",
       {scan_fault("worker pool failed")},
       "",
       "ERR_SCAN_FAILED",
       {"[scan] task panicked: worker pool failed"},
       "scan_join_error: worker pool failed",
       {"load", "scan", "log [scan] task panicked: worker pool failed"}},
      {"scan throws",
       {scan_throw("out of threads")},
       "",
       "ERR_SCAN_FAILED",
       {"[scan] task panicked: out of threads"},
       "scan_join_error: out of threads",
       {"load", "scan", "log [scan] task panicked: out of threads"}},
      {"removal throws",
       {scan_of(report_with(old))},
       "disk vanished",
       "Falha na auto-limpeza: disk vanished",
       {},
       std::nullopt,
       {"load", "scan", "delete 1 recycle_bin"}},
      {"rescan after cleaning fails",
       {scan_of(report_with(old)), scan_fault("rescan broke")},
       "",
       "Falha na auto-limpeza: rescan broke",
       {},
       std::nullopt,
       {"load", "scan", "delete 1 recycle_bin", "scan"}},
  };
  for (const Row& row : rows) {
    FakeDesktop desktop(auto_clean_settings());
    for (const auto& scan : row.scans) desktop.backend->queue_scan(scan);
    if (!row.delete_failure.empty()) desktop.backend->fail_next_delete(row.delete_failure);
    CycleOutcome outcome = run_scan_cycle(desktop.core());
    ASSERT_FALSE(outcome.ok()) << row.name;
    EXPECT_EQ(outcome.error(), row.want_error) << row.name;
    EXPECT_EQ(desktop.shell->logs(), row.want_logs) << row.name;
    EXPECT_EQ(read_last_error(*desktop.state), row.want_last_error) << row.name;
    EXPECT_EQ(desktop.journal->lines(), row.want_journal) << row.name;
    EXPECT_FALSE(stored(*desktop.state)) << row.name;
    // This holds in the rescan row too: the delete call has run, but the entry is written after a
    // successful rescan.
    EXPECT_TRUE(desktop.backend->history().empty()) << row.name;
    // A failed cycle has to leave the scan lock open and free, or the next cycle could not take
    // it.
    EXPECT_FALSE(desktop.state->scan_lock.closed()) << row.name;
    EXPECT_TRUE(desktop.state->scan_lock.try_lock()) << row.name << ": the lock was released";
  }
}

// Success does not clear the last error. The text stays until another failed scan overwrites it,
// so it tells of the latest failure, not of the current state.
TEST(ScanCycleTest, LastErrorOutlivesLaterSuccessfulScans) {
  FakeDesktop desktop;
  desktop.backend->queue_scan(scan_fault("first"));
  EXPECT_EQ(run_scan_cycle(desktop.core()).error(), "ERR_SCAN_FAILED");
  EXPECT_TRUE(run_scan_cycle(desktop.core()).ok());
  EXPECT_TRUE(run_scan_cycle(desktop.core()).ok());
  EXPECT_EQ(read_last_error(*desktop.state), "scan_join_error: first");
  desktop.backend->queue_scan(scan_fault("second"));
  EXPECT_FALSE(run_scan_cycle(desktop.core()).ok());
  EXPECT_EQ(read_last_error(*desktop.state), "scan_join_error: second");
}

// The effect of a poisoned lock depends on where the cycle needs it. Settings stop it before the
// scan and the report stops it at the storing step, after the cleaning; last error, alert time and
// status line are merely skipped.
TEST(ScanCycleTest, PoisonedLocks) {
  struct Row {
    const char* name;
    std::function<void(AppState&)> poison;
    desktop_test::ScriptedScan scan;
    std::string want_error;  // empty: the cycle succeeds
    Lines want_journal;
  };
  AppSettings settings = auto_clean_settings();
  settings.alertThresholdGb = 1.0;
  const ScanReport big = report_with({cache_item("old", 1000, 9)}, 5 * kGiB);
  const Row rows[] = {
      {"settings: the file is reloaded, nothing else",
       [](AppState& s) { s.settings.poison_for_test(); },
       scan_of(big),
       "ERR_SETTINGS_LOCK",
       {"load"}},
      {"last error: not stored, the cycle still fails",
       [](AppState& s) { s.last_error.poison_for_test(); },
       scan_fault("boom"),
       "ERR_SCAN_FAILED",
       {"load", "scan", "log [scan] task panicked: boom"}},
      {"report at the storing step: cleaning and alert already done",
       [](AppState& s) { s.last_scan.poison_for_test(); },
       scan_of(big),
       "Erro de lock no relatório",
       {"load", "scan", "delete 1 recycle_bin", "scan", "freed 9 recycle_bin", "history",
        "event auto-clean-completed", "notify"}},
      {"alert time: no alert, the cycle goes on",
       [](AppState& s) { s.last_alert_epoch.poison_for_test(); },
       scan_of(report_with({}, 5 * kGiB)),
       "",
       {"load", "scan", "tooltip stored", "event scan-updated"}},
      {"tray status line: tooltip only",
       [](AppState& s) { s.tray_status_item.poison_for_test(); },
       scan_of(report_with({})),
       "",
       {"load", "scan", "tooltip stored", "event scan-updated"}},
  };
  for (const Row& row : rows) {
    FakeDesktop desktop(settings);
    row.poison(*desktop.state);
    desktop.backend->queue_scan(row.scan);
    // Its 5 GiB keep the rescan above the 1 GB threshold, so the row with the poisoned report
    // still alerts. Rows that do not clean leave this scan unused.
    desktop.backend->queue_scan(scan_of(report_with({}, 5 * kGiB)));  // after cleaning
    CycleOutcome outcome = run_scan_cycle(desktop.core());
    if (row.want_error.empty()) {
      EXPECT_TRUE(outcome.ok()) << row.name << ": " << outcome.error();
    } else {
      ASSERT_FALSE(outcome.ok()) << row.name;
      EXPECT_EQ(outcome.error(), row.want_error) << row.name;
      EXPECT_EQ(desktop.shell->event_count(kScanUpdatedEvent), 0u) << row.name;
    }
    EXPECT_EQ(desktop.journal->lines(), row.want_journal) << row.name;
    EXPECT_TRUE(desktop.status_line->texts().empty() || row.want_error.empty()) << row.name;
    EXPECT_TRUE(desktop.state->scan_lock.try_lock()) << row.name << ": the lock was released";
  }
}

// The status text is skipped, but the tooltip is still set and the cycle succeeds.
TEST(ScanCycleTest, PoisonedStatusLineKeepsItsText) {
  FakeDesktop desktop;
  desktop.state->tray_status_item.poison_for_test();
  ASSERT_TRUE(run_scan_cycle(desktop.core()).ok());
  EXPECT_TRUE(desktop.status_line->texts().empty());
  EXPECT_EQ(desktop.shell->tooltips().size(), 1u);
}

TEST(ScanCycleTest, AlertThresholds) {
  struct Row {
    const char* name;
    double threshold_gb;
    std::uint64_t safe_bytes;
    bool alerts;
  };
  const std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // Converting a double beyond the 64-bit range to an integer is undefined in C++, so 1e30 and
  // infinity have to be capped at kMax. In the last row 1.5 bytes are cut to 1, so a single byte
  // alerts.
  const Row rows[] = {
      {"3.0 GB, exactly the limit", 3.0, 3221225472u, true},
      {"3.0 GB, one byte below", 3.0, 3221225471u, false},
      {"0 never alerts", 0.0, kMax, false},
      {"negative never alerts", -1.0, kMax, false},
      {"not a number never alerts", std::nan(""), kMax, false},
      {"limit past 64 bits saturates: the largest count alerts", 1e30, kMax, true},
      {"limit past 64 bits saturates: one less does not", 1e30, kMax - 1, false},
      {"infinite threshold saturates too", std::numeric_limits<double>::infinity(), kMax, true},
      {"fractions of a byte are cut", 1.0 / 1073741824.0 * 1.5, 1u, true},
  };
  for (const Row& row : rows) {
    AppSettings settings;
    settings.alertThresholdGb = row.threshold_gb;
    // A fresh desktop for each row resets the stored alert time; with a shared one the six-hour
    // spacing could suppress later rows.
    FakeDesktop desktop(settings);
    desktop.backend->queue_scan(scan_of(report_with({}, row.safe_bytes)));
    ASSERT_TRUE(run_scan_cycle(desktop.core()).ok()) << row.name;
    EXPECT_EQ(desktop.shell->notifications().size(), row.alerts ? 1u : 0u) << row.name;
  }
}

// Six hours are 21600 seconds, and reaching them is enough: 21599 after the first alert is silent,
// 21600 alerts. The stored time moves when an alert is shown and stays put otherwise, so silent
// cycles do not delay the next one.
TEST(ScanCycleTest, AlertsAtMostEverySixHours) {
  struct Step {
    std::int64_t now;
    bool alerts;
    std::int64_t stored_after;
  };
  // The stored time starts at 0, so the first cycle alerts at any realistic time.
  const Step steps[] = {
      {1700000000, true, 1700000000},
      {1700000000 + 21599, false, 1700000000},
      {1700000000 + 21600, true, 1700021600},
      {1700021600 + 10, false, 1700021600},
      {1700021600 - 5000, false, 1700021600},  // the clock went back: no alert
      {std::numeric_limits<std::int64_t>::max(), true, std::numeric_limits<std::int64_t>::max()},
  };
  // One desktop serves all steps, since each depends on the alert time left by the earlier ones.
  // Its notifications add up, hence the running count.
  FakeDesktop desktop;
  std::size_t shown = 0;
  for (const Step& step : steps) {
    desktop.clock->set_now(step.now);
    desktop.backend->queue_scan(scan_of(report_with({}, 4 * kGiB)));
    ASSERT_TRUE(run_scan_cycle(desktop.core()).ok());
    shown += step.alerts ? 1 : 0;
    EXPECT_EQ(desktop.shell->notifications().size(), shown) << step.now;
    EXPECT_EQ(desktop.state->last_alert_epoch.get(), step.stored_after) << step.now;
  }
}

// The distance between these two extremes does not fit a signed 64-bit number. Wrapped, it would
// be -1, which looks like a clock that went back and would suppress the alert.
TEST(ScanCycleTest, AlertSpacingSaturatesOnAStoredTimeFarInThePast) {
  FakeDesktop desktop;
  desktop.state->last_alert_epoch.set(std::numeric_limits<std::int64_t>::min());
  desktop.clock->set_now(std::numeric_limits<std::int64_t>::max());
  desktop.backend->queue_scan(scan_of(report_with({}, 4 * kGiB)));
  ASSERT_TRUE(run_scan_cycle(desktop.core()).ok());
  EXPECT_EQ(desktop.shell->notifications().size(), 1u);
}

// The first report's 4 GiB would pass the 3 GB threshold, but the rescan's 1 GiB does not, so no
// alert is due.
TEST(ScanCycleTest, AlertLooksAtTheReportAfterCleaning) {
  AppSettings settings = auto_clean_settings();
  settings.alertThresholdGb = 3.0;
  FakeDesktop desktop(settings);
  desktop.backend->queue_scan(scan_of(report_with({cache_item("old", 500)}, 4 * kGiB)));
  desktop.backend->queue_scan(scan_of(report_with({}, 1 * kGiB)));
  ASSERT_TRUE(run_scan_cycle(desktop.core()).ok());
  EXPECT_TRUE(desktop.shell->notifications().empty());
}

// The cycle loads the settings anew, replaces the copy and takes the language from them, so a
// change on disk works in the very next cycle. With no scan queued the report is a default one,
// hence ScanReport{} in the expected tooltip.
TEST(ScanCycleTest, UsesTheReloadedSettingsNotTheCopy) {
  AppSettings on_disk;
  on_disk.language = "es";
  FakeDesktop desktop;  // the copy says "auto"
  desktop.backend->set_settings(on_disk);
  ASSERT_TRUE(run_scan_cycle(desktop.core()).ok());
  EXPECT_EQ(desktop.state->settings.get()->language, "es");
  EXPECT_EQ(desktop.shell->tooltips(), Lines{tray_summary_texts(ScanReport{}, "es").tooltip});
}

}  // namespace
}  // namespace quillmere
