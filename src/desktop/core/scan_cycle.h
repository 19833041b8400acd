// The scan cycle: reload, scan, clean safe caches, alert, store, tell the tray and the page.
#pragma once

#include <functional>

#include "desktop/core/desktop_core.h"
#include "model/scan_records.h"
#include "model/value_or_error.h"

namespace quillmere {

// Events the cycle sends to the page.
inline constexpr const char* kScanUpdatedEvent = "scan-updated";
inline constexpr const char* kAutoCleanCompletedEvent = "auto-clean-completed";

// The cycle's error texts. kAutoCleanFailedPrefix is followed by the failure's description.
inline constexpr const char* kScanFailedError = "ERR_SCAN_FAILED";
inline constexpr const char* kAutoCleanFailedPrefix = "Falha na auto-limpeza: ";
inline constexpr const char* kReportLockError = "Erro de lock no relatório";
// A cycle that found the program quitting (begin_quit) and gave up.
inline constexpr const char* kCycleCancelledError = "Varredura cancelada";

// The stored report, or one of the error texts above or kSettingsLockError.
using CycleOutcome = ValueOrError<ScanReport>;

// Runs one scan cycle on the calling thread and returns its report. Every desktop source of
// scans comes through here (the scheduler, the tray's scan item, the dashboard's scan and the
// ends of its pin, save, delete and diet commands). One cycle at a time per process:
//  1. When another cycle holds the scan lock, wait for it (blocking only this thread); once
//     held, answer with a copy of the stored report, reloading, scanning, storing and emitting
//     nothing. With no stored report (or a poisoned one) wait for the lock again and go on.
//  2. Reload the settings (get_settings; kSettingsLockError on a poisoned copy). Every later
//     step uses this record, not the state's copy.
//  3. Scan. A fault or an exception: the line "[scan] task panicked: {}" through the shell,
//     last_error = "scan_join_error: {}" (unless poisoned), kScanFailedError.
//  4. With autoCleanSafeCaches and at least one candidate (select_auto_clean_candidates, age
//     from auto_clean_min_age_hours): remove them through the backend in the settings' mode,
//     then scan again; a fault of either gives kAutoCleanFailedPrefix + its description, with
//     nothing recorded. Else the fresh report replaces the first; the freed bytes go to the
//     statistics, a history entry to the front of the history file and "auto-clean-completed"
//     to the page.
//  5. The reclaimable-space alert (alert_reclaimable_space) on the report of now.
//  6. Store a copy of the report (kReportLockError, after steps 4 and 5, when that lock is
//     poisoned), refresh the tray texts in the settings' language, emit "scan-updated" and
//     return the report.
// A failed cycle stores nothing and emits no "scan-updated". The scan lock is released on
// every road out. After begin_quit a waiting or new cycle answers kCycleCancelledError at
// once; a running one finishes its current backend call, starts no removal, and then answers
// kCycleCancelledError without alerting, storing or emitting (freed bytes and the history
// entry of removals already made are still recorded). Never throws: an exception escaping a
// step is a fault, logged as above and answered with kScanFailedError.
CycleOutcome run_scan_cycle(const DesktopCore& core);

// Called with a detached cycle's outcome, on that cycle's thread.
using CycleDone = std::function<void(CycleOutcome)>;

// Runs one cycle on a new detached thread and returns at once: the tray's scan item (with no
// `done`) and any caller that must not block (the UI thread), which gets the outcome through
// `done`. False when no thread could be started; `done` is then never called.
bool start_scan_cycle(const DesktopCore& core, CycleDone done = {});

}  // namespace quillmere
