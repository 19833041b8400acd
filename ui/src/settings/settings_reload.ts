// What a reload of the settings does to the working copy while the settings view holds edits
// that are not saved: the edits stay, everything else follows the file.
import type { AppSettings } from "../types";

function sameValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Whether the two copies hold the same value in every field. */
export function sameSettings(a: AppSettings, b: AppSettings): boolean {
  const keys = new Set([...Object.keys(a), ...Object.keys(b)]) as Set<keyof AppSettings>;
  for (const key of keys) if (!sameValue(a[key], b[key])) return false;
  return true;
}

/**
 * The working copy after a reload brought `loaded`, given the copy the edits started from
 * (`base`, the settings as last loaded or saved): a field the user changed since `base` keeps
 * the user's value, even when the file changed it too; every other field takes the reloaded
 * value. Lists count as one field each (an added root keeps the whole list as edited). Pure.
 */
export function mergeReload(working: AppSettings, base: AppSettings, loaded: AppSettings): AppSettings {
  const merged = { ...loaded } as Record<string, unknown>;
  const edited = working as unknown as Record<string, unknown>;
  const before = base as unknown as Record<string, unknown>;
  for (const key of Object.keys(edited)) {
    if (!sameValue(edited[key], before[key])) merged[key] = edited[key];
  }
  return merged as unknown as AppSettings;
}
