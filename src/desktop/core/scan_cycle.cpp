/*
 * Runs one scan cycle at a time: reload the settings, scan, optionally clean old caches and scan
 * again, then alert, store the report, refresh the tray and announce it. A caller that finds a
 * cycle running waits for it and takes the stored report, or runs its own when there is none.
 * Failures and exceptions become a CycleOutcome error, so callers need no handler of their own.
 * The stop signal is checked between the steps, because a scan or removal under way is not
 * interrupted.
 */
#include "desktop/core/scan_cycle.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "desktop/core/auto_clean.h"
#include "desktop/core/cycle_limits.h"
#include "desktop/core/space_alert.h"
#include "desktop/core/tray_summary.h"
#include "model/scan_json.h"
#include "service/removal_service.h"
#include "stores/auto_clean_history.h"

namespace quillmere {
namespace {

constexpr const char* kScanTaskLogPrefix = "[scan] task panicked: ";
constexpr const char* kScanJoinErrorPrefix = "scan_join_error: ";

// An empty text would leave the log line and the error ending in a bare prefix, so a fixed
// sentence takes its place.
std::string describe(std::string_view what) {
  return what.empty() ? std::string("the task failed without a description") : std::string(what);
}

CycleOutcome cancelled() {
  return CycleOutcome::failure(kCycleCancelledError);
}

// The scan step: the report into `out`, or the failure's description.
std::optional<std::string> scan_step(DesktopBackend& backend, const AppSettings& settings,
                                     ScanReport& out) {
  try {
    ScanOutcome outcome = backend.scan(settings);
    // Checked before the report is dereferenced, since a faulted scan carries none; `out` then
    // keeps its old value.
    if (!outcome.ok()) return describe(outcome.error);
    out = std::move(*outcome.report);
    return std::nullopt;
  } catch (const std::exception& e) {
    return describe(e.what());
  } catch (...) {
    return describe("");
  }
}

// The cleaning step: the removals, then the fresh scan; or the failure's description.
std::optional<std::string> clean_step(DesktopBackend& backend,
                                      const std::vector<ScanItem>& candidates, DeleteMode mode,
                                      const RemovalScope& scope, const AppSettings& settings,
                                      CleanupResult& result, ScanReport& fresh) {
  RemovalOrder order;
  order.items = candidates;
  order.mode = mode;
  order.scope = scope;
  // The cycle counts the bytes itself once the fresh scan is in: a cleaning whose fresh scan
  // failed records nothing.
  order.record_freed = [](std::uint64_t, DeleteMode) {};
  try {
    result = backend.remove_items(order);
  } catch (const std::exception& e) {
    return describe(e.what());
  } catch (...) {
    return describe("");
  }
  // Reached only when the removal call returned. A failure here also fails the whole step,
  // although items may already be gone.
  return scan_step(backend, settings, fresh);
}

// Steps 2 to 6, with the scan lock held by the caller.
CycleOutcome run_held_cycle(const DesktopCore& core) {
  AppState& state = *core.state;
  DesktopBackend& backend = *core.backend;
  DesktopShell& shell = *core.shell;
  const StopSignal& stop = *core.stop;
  if (stop.requested()) return cancelled();

  ValueOrError<AppSettings> loaded = get_settings(state, backend);
  if (!loaded.ok()) return CycleOutcome::failure(loaded.error());
  // One copy serves the whole cycle, so the mode, age and threshold stay consistent even when the
  // shared settings are replaced meanwhile.
  const AppSettings settings = std::move(loaded).value();

  ScanReport report;
  if (std::optional<std::string> failure = scan_step(backend, settings, report)) {
    shell.log_line(kScanTaskLogPrefix + *failure);
    state.last_error.set(kScanJoinErrorPrefix + *failure);  // a poisoned lock keeps nothing
    return CycleOutcome::failure(kScanFailedError);
  }

  if (settings.autoCleanSafeCaches) {
    // A setting of 3 days asks for caches at least 72 hours old.
    std::vector<ScanItem> candidates = select_auto_clean_candidates(
        report.items, auto_clean_min_age_hours(settings.autoCleanCacheDays));
    if (!candidates.empty()) {
      // Nothing is removed once the program is quitting: the process may end mid-removal.
      if (stop.requested()) return cancelled();
      const DeleteMode mode = auto_clean_mode(settings);
      std::vector<std::string> names = auto_clean_item_names(candidates);
      CleanupResult result;
      ScanReport fresh;
      // The scope is taken from the report the candidates came from, before the fresh scan
      // replaces it. On failure the cycle ends here: no history entry is written and the stored
      // report stays as it was.
      if (std::optional<std::string> failure = clean_step(
              backend, candidates, mode, removal_scope(report), settings, result, fresh)) {
        return CycleOutcome::failure(kAutoCleanFailedPrefix + *failure);
      }
      report = std::move(fresh);
      // Recorded without another look at the stop signal, because the items are already removed; a
      // quit suppresses just the event below.
      backend.record_freed_bytes(state.settings, result.totalFreedBytes, mode);
      const AutoCleanEntry entry =
          auto_clean_entry(core.clock->now_epoch(), result, mode, std::move(names));
      backend.append_auto_clean_history(entry);
      if (!stop.requested()) {
        shell.emit_event(kAutoCleanCompletedEvent, auto_clean_entry_to_json(entry));
      }
    }
  }

  if (stop.requested()) return cancelled();
  // After a cleaning this is the fresh report, so the alert judges the space still reclaimable,
  // not what was just freed.
  alert_reclaimable_space(state, shell, *core.clock, settings.alertThresholdGb,
                          report.safeReclaimableBytes);

  // Stored before the tray and the event, so a page that reacts to the event by asking for the
  // last scan finds this report.
  if (!state.last_scan.set(report)) return CycleOutcome::failure(kReportLockError);
  update_tray_summary(shell, state, report, settings.language);
  shell.emit_event(kScanUpdatedEvent, scan_report_to_json(report));
  return report;
}

CycleOutcome run_cycle(const DesktopCore& core) {
  AppState& state = *core.state;
  if (!state.scan_lock.try_lock()) {
    // Another cycle runs: its report is the answer, once it has stored one.
    if (!state.scan_lock.lock()) return cancelled();
    {
      // The inner block ends this hold before the lock is requested again below; keeping it would
      // make this thread wait for itself. An empty or poisoned store falls through to a cycle of
      // its own.
      ScanLockHold waited(state.scan_lock);
      std::optional<std::optional<ScanReport>> stored = state.last_scan.get();
      if (stored && *stored) return std::move(**stored);
    }
    if (!state.scan_lock.lock()) return cancelled();
  }
  // Both ways here arrive with the lock already taken; the hold releases it on return or
  // exception.
  ScanLockHold hold(state.scan_lock);
  return run_held_cycle(core);
}

}  // namespace

// Catches what the steps let through, such as an exception while recording bytes or storing the
// report. Such a failure is logged but not put into last_error.
CycleOutcome run_scan_cycle(const DesktopCore& core) {
  try {
    return run_cycle(core);
  } catch (const std::exception& e) {
    core.shell->log_line(kScanTaskLogPrefix + describe(e.what()));
  } catch (...) {
    core.shell->log_line(kScanTaskLogPrefix + describe(""));
  }
  return CycleOutcome::failure(kScanFailedError);
}

bool start_scan_cycle(const DesktopCore& core, CycleDone done) {
  try {
    // The thread owns copies of the shared pointers and the callback, so it may outlive the
    // caller. When it cannot be started the answer is false and `done` is never called.
    std::thread([core, done = std::move(done)] {
      CycleOutcome outcome = run_scan_cycle(core);
      if (!done) return;
      try {
        done(std::move(outcome));
      } catch (...) {
        // The caller's callback failed; a detached thread has no one else to tell.
      }
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace quillmere
