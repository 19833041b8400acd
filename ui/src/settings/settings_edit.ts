// The settings view's edits of the working copy: number fields, workspace roots and pins. Pure
// functions; each returns a new copy and never changes its argument.
import type { AppSettings } from "../types";

/** The number fields of the preferences card. */
export type NumberField = "scanIntervalMinutes" | "staleHoursThreshold" | "alertThresholdGb" | "autoCleanCacheDays";

/** The switch rows of the preferences card. */
export type SwitchField =
  | "githubIntegrationEnabled"
  | "autoCleanSafeCaches"
  | "useRecycleBin"
  | "launchOnStartup"
  | "startMinimizedToTray";

/** How a number field reads what is typed: the floor it keeps and what stands in for 0 or no number. */
export interface NumberRule {
  min: number;
  fallback: number;
  /** Bounds the field's stepper only; a larger typed number stays. */
  max?: number;
  step?: number;
}

export const kNumberRules: Readonly<Record<NumberField, NumberRule>> = {
  scanIntervalMinutes: { min: 1, fallback: 15, max: 1440 },
  staleHoursThreshold: { min: 1, fallback: 24, max: 720 },
  alertThresholdGb: { min: 0, fallback: 0, step: 0.5 },
  autoCleanCacheDays: { min: 1, fallback: 7, max: 365 },
};

/**
 * The value that `text`, typed into a field with `rule`, stores: the text read as a number, the
 * rule's fallback when that is 0 or no number at all, then raised to the rule's minimum. A
 * fraction stays as typed; the maximum is not applied.
 */
export function coerceNumber(text: string, rule: NumberRule): number {
  const trimmed = text.trim();
  const read = trimmed === "" ? Number.NaN : Number(trimmed);
  const n = Number.isFinite(read) && read !== 0 ? read : rule.fallback;
  return Math.max(rule.min, n);
}

/** `settings` with number field `field` set from the typed `text`. */
export function withNumberText(settings: AppSettings, field: NumberField, text: string): AppSettings {
  return { ...settings, [field]: coerceNumber(text, kNumberRules[field]) };
}

/**
 * What adding the typed root gives: the new copy (unchanged when nothing is added), the input's
 * new text, and the root refused as not absolute (null when none was).
 */
export interface AddRootResult {
  settings: AppSettings;
  input: string;
  refused: string | null;
}

/** Whether `root` names a folder from the file system's root: the scanner skips any other. */
export function isAbsoluteRoot(root: string): boolean {
  return root.startsWith("/");
}

/**
 * Adds the typed `input` as a workspace root: trimmed; an empty text changes nothing and keeps the
 * input; a text that is not an absolute path is refused (nothing added, the input kept);
 * otherwise the root is appended unless an entry equals it exactly, and the input empties.
 */
export function addRoot(settings: AppSettings, input: string): AddRootResult {
  const root = input.trim();
  if (root === "") return { settings, input, refused: null };
  if (!isAbsoluteRoot(root)) return { settings, input, refused: root };
  if (settings.workspaceRoots.includes(root)) return { settings, input: "", refused: null };
  return { settings: { ...settings, workspaceRoots: [...settings.workspaceRoots, root] }, input: "", refused: null };
}

/**
 * Adds a folder chosen in the dialog to `settings` (the copy as it was when Browse was pressed):
 * null when the dialog was cancelled, the path is empty or already listed (exact comparison).
 */
export function addPickedRoot(settings: AppSettings, picked: string | null | undefined): AppSettings | null {
  if (typeof picked !== "string" || picked === "") return null;
  if (settings.workspaceRoots.includes(picked)) return null;
  return { ...settings, workspaceRoots: [...settings.workspaceRoots, picked] };
}

/** `settings` without any workspace root equal to `root` (exact, case-sensitive). */
export function removeRoot(settings: AppSettings, root: string): AppSettings {
  return { ...settings, workspaceRoots: settings.workspaceRoots.filter((entry) => entry !== root) };
}

/** `settings` without any pinned path equal to `path` (exact, case-sensitive). */
export function removePin(settings: AppSettings, path: string): AppSettings {
  return { ...settings, pinnedPaths: settings.pinnedPaths.filter((entry) => entry !== path) };
}
