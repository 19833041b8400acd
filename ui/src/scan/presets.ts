// The page's three selection presets and how a preset replaces the selection.
import type { ScanItem, ScanReport } from "../types";
import { isLocked } from "./selection";
import { isDietCandidate } from "./view_list";

export type PresetName = "express" | "recommended" | "deep";

const kWeekHours = 168;
const kMonthHours = 720;

/** Which items each preset picks (before the lock rule). */
export const kPresetRules: Readonly<Record<PresetName, (item: ScanItem) => boolean>> = {
  express: (item) => item.riskLevel === "safe_zero_loss" && item.safeToAutoSelect,
  recommended: (item) =>
    item.riskLevel === "safe_zero_loss" ||
    (item.riskLevel === "history_old" && item.safeToAutoSelect && item.ageHours >= kWeekHours),
  deep: (item) => item.riskLevel === "safe_zero_loss" || (item.riskLevel === "history_old" && item.ageHours >= kMonthHours),
};

/** What a preset does to the page. */
export type PresetOutcome =
  /** Matches among the shown items: they become the selection. */
  | { kind: "shown"; ids: string[] }
  /** None shown, some elsewhere in the report: the filters reset and those become the selection. */
  | { kind: "crossTab"; ids: string[]; totalBytes: number }
  /** None anywhere: the selection empties. */
  | { kind: "none" };

/**
 * Runs `preset`: the unlocked matches among `shown` when there are any, else the unlocked matches
 * of the whole report, else none. Locked items are never picked.
 */
export function applyPreset(preset: PresetName, shown: readonly ScanItem[], report: ScanReport | null): PresetOutcome {
  const rule = kPresetRules[preset];
  const pick = (item: ScanItem) => !isLocked(item) && rule(item);
  const inView = shown.filter(pick);
  if (inView.length > 0) return { kind: "shown", ids: inView.map((item) => item.id) };
  const everywhere = report === null ? [] : report.items.filter(pick);
  if (everywhere.length === 0) return { kind: "none" };
  return {
    kind: "crossTab",
    ids: everywhere.map((item) => item.id),
    totalBytes: everywhere.reduce((sum, item) => sum + item.sizeBytes, 0),
  };
}

/** The one-click diet's picks: every unlocked worktree of the report with heavy build folders. */
export function oneClickDietIds(report: ScanReport | null): string[] {
  if (report === null) return [];
  return report.items.filter((item) => !isLocked(item) && isDietCandidate(item)).map((item) => item.id);
}
