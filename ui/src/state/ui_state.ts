// The whole state of the dashboard page, its initial value and the derived current language.
import { kTextTables, resolveLanguage, type Language } from "../i18n/language";
import type { Texts } from "../i18n/texts";
import type {
  AgentIntegrationInfo,
  AppKind,
  AppSettings,
  AutoCleanEntry,
  BuildServices,
  DeleteMode,
  InspectResult,
  RiskLevel,
  ScanItem,
  ScanReport,
} from "../types";

export type Tab = "all" | "worktrees" | "sessions" | "caches" | "history" | "active";
export type SortOrder = "size" | "age" | "risk";
export type ConfirmKind = "delete" | "diet";

/** The one toast on screen. Its text is fixed when it is shown; a language switch leaves it. */
export interface Toast {
  kind: "ok" | "err";
  text: string;
  /** Adds the Open Trash button; absent means false. */
  showRecycleBin?: boolean;
}

/** The page's state. It lives in the page only; nothing of it is stored. */
export interface UiState {
  /** The report on screen. */
  report: ScanReport | null;
  /** The translated failure of the start-up load or of the last manual scan. */
  scanError: string | null;
  /** The page's working copy of the settings; the settings view edits it in place. */
  settings: AppSettings | null;
  /**
   * The settings as last loaded or saved: what the working copy's edits started from. While the
   * settings view is shown, a reload keeps every field in which the working copy differs from it.
   */
  settingsBase: AppSettings | null;
  /** A scan started by the page is running. */
  scanning: boolean;
  /** A removal or diet is running; its dialog stays open, its Confirm working, until the answer. */
  cleaning: boolean;
  /** Paths whose pin toggle runs (the back end answers after a scan); their pin buttons wait. */
  pinning: ReadonlySet<string>;
  /** The settings view's Save runs (the back end answers after a scan). */
  savingSettings: boolean;
  /** The settings view's folder dialog is open. */
  browsing: boolean;
  /** The settings view is chosen. */
  showSettings: boolean;
  tab: Tab;
  /** App-card filter; null shows every tool. */
  appFilter: AppKind | null;
  riskFilter: "all" | RiskLevel;
  sort: SortOrder;
  reviewOnly: boolean;
  search: string;
  /** The selected item ids; may hold ids the shown report lacks. */
  selected: ReadonlySet<string>;
  /** The row that takes the keyboard focus in the list. */
  focusedIndex: number;
  /** The page clock, Unix seconds. */
  now: number;
  /** Mode of the bottom bar's select; not saved by changing it. */
  deleteMode: DeleteMode;
  /** The open confirmation dialog. */
  confirm: ConfirmKind | null;
  toast: Toast | null;
  /** The settings view's root input. */
  newRootInput: string;
  /** The typed root that was refused as not absolute; cleared when the input changes. */
  refusedRoot: string | null;
  /** The item in the X-Ray drawer; the drawer is open while it is set. */
  xrayItem: ScanItem | null;
  xrayResult: InspectResult | null;
  xrayLoading: boolean;
  agentInfo: AgentIntegrationInfo | null;
  /** What this build offers; null until known (the buttons then stay as they are). */
  buildServices: BuildServices | null;
  /** Newest first, at most 20. */
  autoCleanHistory: AutoCleanEntry[];
  /** An update check or installation is running. */
  updateBusy: boolean;
  /** Version found by the last update check. */
  availableUpdateVersion: string | null;
}

/** The state when the page starts, with the clock at `now` (whole Unix seconds). */
export function initialUiState(now: number): UiState {
  return {
    report: null,
    scanError: null,
    settings: null,
    settingsBase: null,
    scanning: false,
    cleaning: false,
    pinning: new Set<string>(),
    savingSettings: false,
    browsing: false,
    showSettings: false,
    tab: "all",
    appFilter: null,
    riskFilter: "all",
    sort: "size",
    reviewOnly: false,
    search: "",
    selected: new Set<string>(),
    focusedIndex: 0,
    now,
    deleteMode: "recycle_bin",
    confirm: null,
    toast: null,
    newRootInput: "",
    refusedRoot: null,
    xrayItem: null,
    xrayResult: null,
    xrayLoading: false,
    agentInfo: null,
    buildServices: null,
    autoCleanHistory: [],
    updateBusy: false,
    availableUpdateVersion: null,
  };
}

/** The current language: the working copy's `language`, or the web view's when that says "auto". */
export function currentLanguage(state: Pick<UiState, "settings">, webTag: string): Language {
  return resolveLanguage(state.settings?.language, webTag);
}

/** The current language's text table. */
export function currentTexts(state: Pick<UiState, "settings">, webTag: string): Texts {
  return kTextTables[currentLanguage(state, webTag)];
}

/** The delete mode that the settings ask for: the Trash when `useRecycleBin` is true, else permanent. */
export function deleteModeOf(settings: AppSettings): DeleteMode {
  return settings.useRecycleBin ? "recycle_bin" : "permanent";
}
