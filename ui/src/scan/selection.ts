// Which items may be selected, and what a selection holds once a new report arrives.
import type { ScanItem, ScanReport } from "../types";

/**
 * True for an item that no path of the page may select: an active session, a pinned item, or a
 * protected one (risk `protected_active`, such as a repository's permanent checkout), which the
 * back end refuses to remove.
 */
export function isLocked(item: Pick<ScanItem, "sessionState" | "isPinned" | "riskLevel" | "isPermanentBranch">): boolean {
  return item.sessionState === "active" || item.isPinned || item.riskLevel === "protected_active" || item.isPermanentBranch;
}

/**
 * The selection kept when `report` replaces the one on screen: only ids of its items that are not
 * locked. Ids the report no longer holds, and items that became active, pinned or protected, leave it.
 * Returns `selected` itself when nothing changes.
 */
export function pruneSelection(selected: ReadonlySet<string>, report: ScanReport): ReadonlySet<string> {
  if (selected.size === 0) return selected;
  const kept = new Set<string>();
  for (const item of report.items) {
    if (selected.has(item.id) && !isLocked(item)) kept.add(item.id);
  }
  return kept.size === selected.size ? selected : kept;
}

/** `selected` with `item`'s id flipped; a locked item leaves it as it is. */
export function toggleSelection(selected: ReadonlySet<string>, item: ScanItem): ReadonlySet<string> {
  if (isLocked(item)) return selected;
  const next = new Set(selected);
  if (next.has(item.id)) next.delete(item.id);
  else next.add(item.id);
  return next;
}

/** `selected` without the ids of the report's items whose path is exactly `path`. */
export function dropPath(selected: ReadonlySet<string>, report: ScanReport | null, path: string): ReadonlySet<string> {
  if (report === null || selected.size === 0) return selected;
  const next = new Set(selected);
  for (const item of report.items) if (item.path === path) next.delete(item.id);
  return next.size === selected.size ? selected : next;
}
