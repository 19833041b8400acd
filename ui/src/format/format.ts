// The page's size, age and time texts, and the explanation shown under an item.
import type { Texts } from "../i18n/texts";
import type { ScanItem } from "../types";

const kKiB = 1024;
const kMiB = 1024 * 1024;
const kGiB = 1024 * 1024 * 1024;

/**
 * A byte count as a short text, base 1024: "0 B" for 0 and below (and for a value that is no
 * number), "{n} B" below 1 KB, whole KB below 1 MB, one decimal in MB below 1 GB, two decimals in
 * GB from there on (no larger unit). The unit is picked from the exact count, so 1 048 575 gives
 * "1024 KB".
 */
export function formatBytes(bytes: number): string {
  if (!(bytes > 0)) return "0 B";
  if (bytes >= kGiB) return `${(bytes / kGiB).toFixed(2)} GB`;
  if (bytes >= kMiB) return `${(bytes / kMiB).toFixed(1)} MB`;
  if (bytes >= kKiB) return `${Math.round(bytes / kKiB)} KB`;
  return `${bytes} B`;
}

/** How old something is, from fractional hours: below 1 hour, hours, days, then 30-day months. */
export function formatAge(hours: number, t: Texts): string {
  if (!(hours >= 1)) return t.ageLessHour;
  if (hours < 24) return t.ageHours(Math.floor(hours));
  const days = Math.floor(hours / 24);
  if (days < 30) return t.ageDays(days);
  return t.ageMonths(Math.floor(days / 30));
}

/**
 * The last-scan text for a scan at `scannedAt` seen at `now` (both Unix seconds): "just now" below
 * one minute and for a scan time in the future, else whole minutes (never turned into hours).
 */
export function formatLastScan(scannedAt: number, now: number, t: Texts): string {
  const minutes = Math.max(0, Math.floor((now - scannedAt) / 60));
  return t.lastScanLabel(minutes < 1 ? t.lastScanNow : t.lastScanMins(minutes));
}

/**
 * What removing the item means: the table's text for its impact code when there is a non-empty
 * one, else the item's own note; its first "{app}" becomes the item's app label.
 */
export function impactText(item: Pick<ScanItem, "impactCode" | "sessionNote" | "appLabel">, t: Texts): string {
  const impacts: Readonly<Record<string, string>> = t.impacts;
  const known = Object.prototype.hasOwnProperty.call(impacts, item.impactCode) ? impacts[item.impactCode] : "";
  const text = known !== undefined && known !== "" ? known : (item.sessionNote ?? "");
  return text.replace("{app}", () => item.appLabel);
}
