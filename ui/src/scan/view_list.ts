// The scan list as shown: the report's items through the filters and the sort, the tab counts and
// the figures of the selection.
import type { AppKind, ItemCategory, RiskLevel, ScanItem, ScanReport } from "../types";
import type { SortOrder, Tab } from "../state/ui_state";

/** The filters and the order that pick and arrange the shown items. */
export interface ListFilters {
  tab: Tab;
  appFilter: AppKind | null;
  riskFilter: "all" | RiskLevel;
  sort: SortOrder;
  reviewOnly: boolean;
  search: string;
}

const kTabCategories: Readonly<Record<Tab, readonly ItemCategory[] | null>> = {
  all: null,
  active: null,
  worktrees: ["worktree", "orphaned_git_meta"],
  sessions: ["session_data"],
  caches: ["cache"],
  history: ["archived_history"],
};

const kRiskRank: Readonly<Record<RiskLevel, number>> = {
  safe_zero_loss: 0,
  history_old: 1,
  caution_backup: 2,
  protected_active: 3,
};

/** True when `item` belongs on `tab` ("all" and "active" take every item). */
export function onTab(item: Pick<ScanItem, "category">, tab: Tab): boolean {
  const categories = kTabCategories[tab];
  return categories === null || categories.includes(item.category);
}

// Items are never changed in place (a new report brings new objects), so each item's search text
// is built once, not again on every keystroke.
const searchTexts = new WeakMap<ScanItem, string>();

/** The lower-cased text a search looks in: name, path, note, branch, repo, PR title and app label. */
export function searchText(item: ScanItem): string {
  let text = searchTexts.get(item);
  if (text === undefined) {
    text = [item.name, item.path, item.sessionNote, item.branch, item.githubRepo, item.prTitle, item.appLabel]
      .map((part) => part ?? "")
      .join(" ")
      .toLowerCase();
    searchTexts.set(item, text);
  }
  return text;
}

function riskRank(level: RiskLevel): number {
  return kRiskRank[level] ?? kRiskRank.protected_active;
}

/** Orders two items for `sort`; 0 keeps report order (the sort is stable). */
export function compareItems(a: ScanItem, b: ScanItem, sort: SortOrder): number {
  switch (sort) {
    case "age":
      return b.ageHours - a.ageHours || b.sizeBytes - a.sizeBytes;
    case "risk":
      return riskRank(a.riskLevel) - riskRank(b.riskLevel) || b.sizeBytes - a.sizeBytes;
    default:
      return b.sizeBytes - a.sizeBytes || b.ageHours - a.ageHours;
  }
}

/** The report's items sorted stably by `sort` (equal items keep report order). Empty without a report. */
export function sortedItems(report: ScanReport | null, sort: SortOrder): ScanItem[] {
  if (report === null) return [];
  // Array.prototype.sort is stable, so equal items keep report order.
  return [...report.items].sort((a, b) => compareItems(a, b, sort));
}

/**
 * The items of `items` that pass the app, risk, review-only, tab and search filters, in that
 * order of tests; the order of `items` is kept. (`filters.sort` is not used here.)
 */
export function filterItems(items: readonly ScanItem[], filters: ListFilters): ScanItem[] {
  const query = filters.search.trim().toLowerCase();
  return items.filter(
    (item) =>
      (filters.appFilter === null || item.app === filters.appFilter) &&
      (filters.riskFilter === "all" || item.riskLevel === filters.riskFilter) &&
      (!filters.reviewOnly || item.riskLevel === "caution_backup" || item.riskLevel === "history_old") &&
      onTab(item, filters.tab) &&
      (query === "" || searchText(item).includes(query)),
  );
}

/**
 * The items shown: the report's items that pass the app, risk, review-only, tab and search
 * filters, sorted stably by `filters.sort`. Empty without a report. (Filtering a stably sorted
 * list gives the same order as sorting the filtered one.)
 */
export function viewList(report: ScanReport | null, filters: ListFilters): ScanItem[] {
  return filterItems(sortedItems(report, filters.sort), filters);
}

export type TabCounts = Readonly<Record<Tab, number>>;

/** Items per tab over the whole report, whatever the filters; "active" counts the sessions. */
export function tabCounts(report: ScanReport | null): TabCounts {
  const counts: Record<Tab, number> = { all: 0, worktrees: 0, sessions: 0, caches: 0, history: 0, active: 0 };
  if (report === null) return counts;
  counts.all = report.items.length;
  counts.active = report.activeSessions.length;
  for (const item of report.items) {
    if (onTab(item, "worktrees")) counts.worktrees += 1;
    if (onTab(item, "sessions")) counts.sessions += 1;
    if (onTab(item, "caches")) counts.caches += 1;
    if (onTab(item, "history")) counts.history += 1;
  }
  return counts;
}

/** What the bottom bar and the dialogs say about the selection. */
export interface SelectionFigures {
  /** The report's items whose id is selected, in report order. */
  items: ScanItem[];
  totalBytes: number;
  /** Selected worktrees with heavy build folders: what a diet takes. */
  dietItems: ScanItem[];
  dietBytes: number;
  /** Selected items with uncommitted changes. */
  dirtyCount: number;
}

/** The figures of `selected` over `report`; ids the report lacks are ignored. */
export function selectionFigures(report: ScanReport | null, selected: ReadonlySet<string>): SelectionFigures {
  const figures: SelectionFigures = { items: [], totalBytes: 0, dietItems: [], dietBytes: 0, dirtyCount: 0 };
  if (report === null || selected.size === 0) return figures;
  for (const item of report.items) {
    if (!selected.has(item.id)) continue;
    figures.items.push(item);
    figures.totalBytes += item.sizeBytes;
    if (isDietCandidate(item)) {
      figures.dietItems.push(item);
      figures.dietBytes += item.heavyArtifactsBytes;
    }
    if (item.isDirty === true) figures.dirtyCount += 1;
  }
  return figures;
}

/** A worktree with heavy build folders inside. */
export function isDietCandidate(item: Pick<ScanItem, "category" | "heavyArtifactsBytes">): boolean {
  return item.category === "worktree" && item.heavyArtifactsBytes > 0;
}
