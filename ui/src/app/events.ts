// The page's handlers of the four back-end events.
import type { AppSettings, AutoCleanEntry, DuplicateInstallWarning, ScanReport } from "../types";
import type { UnlistenFn } from "../bridge";
import { formatBytes } from "../format/format";
import { textsOf, type Page } from "./page";
import { reloadSettings } from "./page_actions";

/** A new report from any scan cycle: shown at once, the page's scan ends, the settings reload. */
export function onScanUpdated(page: Page, report: ScanReport | null | undefined): void {
  if (report === null || report === undefined) return;
  page.store.dispatch({ type: "reportArrived", report });
  void reloadSettings(page);
}

/** The settings as the back end reloaded them when the window gained the focus. */
export function onSettingsUpdated(page: Page, settings: AppSettings | null | undefined): void {
  if (settings === null || settings === undefined) return;
  page.store.dispatch({ type: "settingsLoaded", settings });
}

/** Another installation was found: its message, as the back end wrote it, in an error toast. */
export function onDuplicateInstall(page: Page, warning: DuplicateInstallWarning | null | undefined): void {
  if (warning === null || warning === undefined || typeof warning.message !== "string" || warning.message === "") return;
  page.store.dispatch({ type: "toast", toast: { kind: "err", text: warning.message } });
}

/** An automatic cleaning ran: the entry goes first in the history and an ok toast tells it. */
export function onAutoCleanCompleted(page: Page, entry: AutoCleanEntry | null | undefined): void {
  if (entry === null || entry === undefined) return;
  const t = textsOf(page);
  const text = t.autoCleanToast(entry.succeeded, formatBytes(entry.totalFreedBytes), entry.mode === "permanent");
  page.store.dispatch({
    type: "autoCleanCompleted",
    entry,
    toast: { kind: "ok", text, showRecycleBin: entry.mode === "recycle_bin" },
  });
}

/** Subscribes the four handlers; one pending unsubscribe function per event. */
export function subscribeToEvents(page: Page): Promise<UnlistenFn>[] {
  return [
    page.listen<ScanReport>("scan-updated", (event) => onScanUpdated(page, event.payload)),
    page.listen<AppSettings>("settings-updated", (event) => onSettingsUpdated(page, event.payload)),
    page.listen<DuplicateInstallWarning>("duplicate-install", (event) => onDuplicateInstall(page, event.payload)),
    page.listen<AutoCleanEntry>("auto-clean-completed", (event) => onAutoCleanCompleted(page, event.payload)),
  ];
}
