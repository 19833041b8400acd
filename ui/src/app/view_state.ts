// The page's view state: what a window shown again after its web view was let go starts from.
// Before the view goes the program asks the page for it (window.__quillmereViewState), keeps it
// in memory and hands it to the next page (window.__quillmereRestoredViewState). It holds where
// the user was (tab, filters, search, sort, selection, open drawer, settings view with its
// working copy, scroll positions), never the data, which the new page asks the back end for.
import { openXray } from "../scan/scan_actions";
import type { ListFilters } from "../scan/view_list";
import type { AppKind, AppSettings, DeleteMode, RiskLevel } from "../types";
import type { SortOrder, Tab, UiState } from "../state/ui_state";
import type { Page } from "./page";

declare global {
  interface Window {
    __quillmereViewState?: () => string;
    __quillmereRestoredViewState?: unknown;
  }
}

const kVersion = 1;
const kTabs: readonly Tab[] = ["all", "worktrees", "sessions", "caches", "history", "active"];
const kSorts: readonly SortOrder[] = ["size", "age", "risk"];
const kRiskFilters: readonly ("all" | RiskLevel)[] = [
  "all",
  "safe_zero_loss",
  "history_old",
  "caution_backup",
  "protected_active",
];
const kApps: readonly AppKind[] = ["claude", "cursor", "antigravity", "codex_chat_gpt", "hermes", "git_workspace"];
const kDeleteModes: readonly DeleteMode[] = ["recycle_bin", "permanent"];

/** The elements that scroll by themselves, by CSS selector, and how far each is scrolled. */
export interface ScrollPlaces {
  read(): Record<string, number>;
  /** Scrolls each element found to its position; one not found is left out. */
  write(places: Record<string, number>): void;
}

/** Where the user was: the list's filters and order (ListFilters), then the rest. */
export interface ViewState extends ListFilters {
  version: number;
  selected: string[];
  focusedIndex: number;
  deleteMode: DeleteMode;
  showSettings: boolean;
  /** The settings view's working copy and the settings it started from; null when none. */
  settings: AppSettings | null;
  settingsBase: AppSettings | null;
  newRootInput: string;
  /** The item whose X-Ray drawer is open. */
  xrayItemId: string | null;
  scroll: Record<string, number>;
}

/** The view state of `state` with the scroll positions `scroll` reads. Pure apart from `scroll`. */
export function captureViewState(state: UiState, scroll: ScrollPlaces): ViewState {
  return {
    version: kVersion,
    tab: state.tab,
    appFilter: state.appFilter,
    riskFilter: state.riskFilter,
    sort: state.sort,
    reviewOnly: state.reviewOnly,
    search: state.search,
    selected: [...state.selected],
    focusedIndex: state.focusedIndex,
    deleteMode: state.deleteMode,
    showSettings: state.showSettings,
    settings: state.settings,
    settingsBase: state.settingsBase,
    newRootInput: state.newRootInput,
    xrayItemId: state.xrayItem?.id ?? null,
    scroll: scroll.read(),
  };
}

function oneOf<T>(value: unknown, allowed: readonly T[], fallback: T): T {
  return allowed.includes(value as T) ? (value as T) : fallback;
}

function settingsOf(value: unknown): AppSettings | null {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as AppSettings) : null;
}

/**
 * The view state in `value` (the JSON value the program handed over), or null when it is none (not
 * an object of this page's version). A field of the wrong kind takes its initial value.
 */
export function readViewState(value: unknown): ViewState | null {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return null;
  const v = value as Record<string, unknown>;
  if (v.version !== kVersion) return null;
  const scroll: Record<string, number> = {};
  if (v.scroll !== null && typeof v.scroll === "object") {
    for (const [place, top] of Object.entries(v.scroll as Record<string, unknown>)) {
      if (typeof top === "number" && Number.isFinite(top) && top >= 0) scroll[place] = top;
    }
  }
  const settings = settingsOf(v.settings);
  const settingsBase = settingsOf(v.settingsBase);
  return {
    version: kVersion,
    tab: oneOf(v.tab, kTabs, "all"),
    appFilter: oneOf<AppKind | null>(v.appFilter, kApps, null),
    riskFilter: oneOf(v.riskFilter, kRiskFilters, "all"),
    sort: oneOf(v.sort, kSorts, "size"),
    reviewOnly: v.reviewOnly === true,
    search: typeof v.search === "string" ? v.search : "",
    selected: Array.isArray(v.selected) ? v.selected.filter((id): id is string => typeof id === "string") : [],
    focusedIndex: typeof v.focusedIndex === "number" && Number.isInteger(v.focusedIndex) && v.focusedIndex >= 0 ? v.focusedIndex : 0,
    deleteMode: oneOf(v.deleteMode, kDeleteModes, "recycle_bin"),
    // The settings view only with a working copy to show.
    showSettings: v.showSettings === true && settings !== null && settingsBase !== null,
    settings: settings !== null && settingsBase !== null ? settings : null,
    settingsBase: settings !== null && settingsBase !== null ? settingsBase : null,
    newRootInput: typeof v.newRootInput === "string" ? v.newRootInput : "",
    xrayItemId: typeof v.xrayItemId === "string" ? v.xrayItemId : null,
    scroll,
  };
}

/**
 * The new page's first state: `initial` with the view of `saved`. The selection is kept whole
 * until a report arrives (which drops the ids it lacks); the drawer waits for its item.
 */
export function restoredUiState(initial: UiState, saved: ViewState): UiState {
  return {
    ...initial,
    tab: saved.tab,
    appFilter: saved.appFilter,
    riskFilter: saved.riskFilter,
    sort: saved.sort,
    reviewOnly: saved.reviewOnly,
    search: saved.search,
    selected: new Set(saved.selected),
    focusedIndex: saved.focusedIndex,
    deleteMode: saved.deleteMode,
    showSettings: saved.showSettings,
    settings: saved.settings,
    settingsBase: saved.settingsBase,
    newRootInput: saved.newRootInput,
  };
}

/**
 * Finishes the restore on `page` (whose store started from restoredUiState) as the data comes in:
 * the start-up's settings keep the delete mode the user chose; the first report reopens the
 * drawer on its item, when the report still holds it, and scrolls `scroll`'s places back.
 * Returns the function that stops it; it stops by itself with the first report.
 */
export function resumeViewState(page: Page, saved: ViewState, scroll: ScrollPlaces): () => void {
  const { store } = page;
  let before = store.getState();
  const unsubscribe = store.subscribe(() => {
    const state = store.getState();
    const previous = before;
    before = state;
    // The start-up's settings (which the page asks for before its report) set the delete mode
    // from the file, the one change that moves both; the user's choice stays. The settings
    // view's unsaved edits stay by the reload's own rule.
    if (state.settingsBase !== previous.settingsBase && state.deleteMode !== previous.deleteMode) {
      store.dispatch({ type: "setDeleteMode", mode: saved.deleteMode });
    }
    if (state.report !== null) {
      unsubscribe();
      const item = saved.xrayItemId === null ? undefined : state.report.items.find((entry) => entry.id === saved.xrayItemId);
      if (item !== undefined) void openXray(page, item);
      scroll.write(saved.scroll);
    }
  });
  return unsubscribe;
}

/** The scrolling elements of the page, by selector; each is read and scrolled in the document. */
export function documentScrollPlaces(selectors: readonly string[]): ScrollPlaces {
  return {
    read() {
      const places: Record<string, number> = {};
      for (const selector of selectors) {
        const element = document.querySelector(selector);
        if (element !== null && element.scrollTop > 0) places[selector] = element.scrollTop;
      }
      return places;
    },
    write(places) {
      // After the report's rows are drawn, so that the list is as tall as it was.
      const apply = () => {
        for (const [selector, top] of Object.entries(places)) {
          const element = document.querySelector(selector);
          if (element !== null) element.scrollTop = top;
        }
      };
      requestAnimationFrame(() => requestAnimationFrame(apply));
    },
  };
}

/** The page's elements that scroll by themselves: the list, and the settings view. */
const kScrollPlaces = [".list-area", ".settings-panel"];

/** The view state the program handed to this page, when it did (the window shown again). */
export function handedViewState(): ViewState | null {
  return readViewState(window.__quillmereRestoredViewState);
}

/**
 * Lets the program ask `page` for its view state, and finishes the restore of `saved` (from
 * handedViewState, the page's store having started from restoredUiState) when there is one.
 */
export function keepViewState(page: Page, saved: ViewState | null): void {
  const places = documentScrollPlaces(kScrollPlaces);
  if (saved !== null) resumeViewState(page, saved, places);
  window.__quillmereViewState = () => JSON.stringify(captureViewState(page.store.getState(), places));
}
