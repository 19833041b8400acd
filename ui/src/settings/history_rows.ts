// The rows of the automatic-cleanup history card.
import { formatBytes } from "../format/format";
import type { AutoCleanEntry } from "../types";

/** How many runs the card shows. */
export const kHistoryRowsShown = 6;

/** The runs the card shows: the first entries of the list, which comes newest first. */
export function shownHistory(history: readonly AutoCleanEntry[]): AutoCleanEntry[] {
  return history.slice(0, kHistoryRowsShown);
}

/** A row's bold line: "{succeeded} OK · {freed} ({mode})", the mode's wire value as it comes. */
export function historyHeadline(entry: AutoCleanEntry): string {
  return `${entry.succeeded} OK · ${formatBytes(entry.totalFreedBytes)} (${entry.mode})`;
}

/** A row's second line: the run's time as a local date and time in the web view's own format. */
export function historyTime(entry: AutoCleanEntry): string {
  return new Date(entry.timestampEpoch * 1000).toLocaleString();
}
