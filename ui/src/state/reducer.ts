// Every change of the page state, as actions and one pure reducer.
import { dropPath, pruneSelection, toggleSelection } from "../scan/selection";
import { mergeReload, sameSettings } from "../settings/settings_reload";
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
import { deleteModeOf, type ConfirmKind, type SortOrder, type Tab, type Toast, type UiState } from "./ui_state";

/** How many automatic cleanings the page keeps, newest first. */
export const kAutoCleanHistoryLimit = 20;

export type UiAction =
  /** Sets fields as given; for the settings view's own edits. */
  | { type: "patch"; patch: Partial<UiState> }
  | { type: "toast"; toast: Toast | null }
  | { type: "clockTick"; now: number }
  /**
   * A settings reload answered: the working copy is replaced, except that while the settings
   * view is shown its unsaved edits stay (reloadedSettings).
   */
  | { type: "settingsLoaded"; settings: AppSettings }
  /** The start-up load's settings: also sets the delete mode from them. */
  | { type: "startupSettingsLoaded"; settings: AppSettings }
  | { type: "agentInfoLoaded"; info: AgentIntegrationInfo }
  | { type: "buildServicesLoaded"; services: BuildServices }
  | { type: "historyLoaded"; history: AutoCleanEntry[] }
  /** Start-up found a stored report. */
  | { type: "storedReportLoaded"; report: ScanReport }
  /** Start-up without a stored report begins its scan. */
  | { type: "startupScanStarted" }
  | { type: "startupScanFinished"; report: ScanReport }
  /** The start-up load or a manual scan failed; `text` is already translated. */
  | { type: "scanFailed"; text: string }
  | { type: "manualScanStarted" }
  | { type: "manualScanSucceeded"; report: ScanReport; now: number }
  | { type: "manualScanEnded" }
  /** A report came by the scan-updated event. */
  | { type: "reportArrived"; report: ScanReport }
  | { type: "autoCleanCompleted"; entry: AutoCleanEntry; toast: Toast }
  | { type: "languageChosen"; language: string }
  /** The settings button: opens the view, or leaves it as settingsClosed does (Back). */
  | { type: "toggleSettings" }
  /** Cancel or Escape: the view closes and its unsaved edits are dropped. */
  | { type: "settingsClosed" }
  | { type: "setTab"; tab: Tab }
  | { type: "toggleAppFilter"; app: AppKind }
  | { type: "setRiskFilter"; riskFilter: "all" | RiskLevel }
  | { type: "setSort"; sort: SortOrder }
  | { type: "toggleReviewOnly" }
  | { type: "setSearch"; search: string }
  | { type: "toggleSelected"; item: ScanItem }
  /** Replaces the selection (presets, one-click diet). */
  | { type: "select"; ids: readonly string[] }
  | { type: "clearSelection" }
  | { type: "focusRow"; index: number }
  | { type: "setDeleteMode"; mode: DeleteMode }
  | { type: "openConfirm"; kind: ConfirmKind }
  | { type: "closeConfirm" }
  | { type: "cleaningStarted" }
  /** A removal or diet answered; the selection empties and the drawer closes. */
  | { type: "cleaningSucceeded" }
  | { type: "cleaningEnded" }
  | { type: "xrayOpened"; item: ScanItem }
  /** An inspection answered for `itemId`; `result` null when it failed. */
  | { type: "xrayAnswered"; itemId: string; path: string; result: InspectResult | null }
  | { type: "xrayClosed" }
  | { type: "pinToggled"; path: string; settings: AppSettings }
  /** A pin toggle of `path` was sent, or answered (either way). */
  | { type: "pinStarted"; path: string }
  | { type: "pinEnded"; path: string };

/** The state after `action`. Never mutates `state`. */
export function reduce(state: UiState, action: UiAction): UiState {
  switch (action.type) {
    case "patch":
      return { ...state, ...action.patch };
    case "toast":
      return { ...state, toast: action.toast };
    case "clockTick":
      return { ...state, now: action.now };
    case "settingsLoaded":
      return { ...state, settings: reloadedSettings(state, action.settings), settingsBase: action.settings };
    case "startupSettingsLoaded":
      return {
        ...state,
        // A settings view that a page restored open keeps its unsaved edits, as on any reload.
        settings: reloadedSettings(state, action.settings),
        settingsBase: action.settings,
        deleteMode: deleteModeOf(action.settings),
      };
    case "agentInfoLoaded":
      return { ...state, agentInfo: action.info };
    case "buildServicesLoaded":
      return { ...state, buildServices: action.services };
    case "historyLoaded":
      return { ...state, autoCleanHistory: action.history.slice(0, kAutoCleanHistoryLimit) };
    case "storedReportLoaded":
      return { ...state, report: action.report, scanError: null, selected: pruneSelection(state.selected, action.report) };
    case "startupScanStarted":
      return { ...state, scanning: true, scanError: null };
    case "startupScanFinished":
      return {
        ...state,
        report: action.report,
        scanning: false,
        selected: pruneSelection(state.selected, action.report),
      };
    case "scanFailed":
      return { ...state, scanning: false, scanError: action.text, toast: { kind: "err", text: action.text } };
    case "manualScanStarted":
      return { ...state, scanning: true, scanError: null, toast: null };
    case "manualScanSucceeded":
      return { ...state, report: action.report, now: action.now, ...afterManualScan(state, action.report) };
    case "manualScanEnded":
      return { ...state, scanning: false };
    case "reportArrived":
      // The selection loses what the new report no longer offers, so nothing that became active
      // or pinned in a background scan can still be sent for removal.
      return { ...state, report: action.report, scanning: false, selected: pruneSelection(state.selected, action.report) };
    case "autoCleanCompleted":
      return {
        ...state,
        autoCleanHistory: [action.entry, ...state.autoCleanHistory].slice(0, kAutoCleanHistoryLimit),
        toast: action.toast,
      };
    case "languageChosen":
      if (state.settings === null) return state;
      return {
        ...state,
        settings: { ...state.settings, language: action.language },
        settingsBase: state.settingsBase === null ? null : { ...state.settingsBase, language: action.language },
      };
    case "toggleSettings":
      return state.showSettings ? closedSettings(state) : { ...state, showSettings: true };
    case "settingsClosed":
      return closedSettings(state);
    case "setTab":
      return { ...state, tab: action.tab };
    case "toggleAppFilter":
      return { ...state, appFilter: state.appFilter === action.app ? null : action.app };
    case "setRiskFilter":
      return { ...state, riskFilter: action.riskFilter };
    case "setSort":
      return { ...state, sort: action.sort };
    case "toggleReviewOnly":
      return { ...state, reviewOnly: !state.reviewOnly };
    case "setSearch":
      return { ...state, search: action.search };
    case "toggleSelected": {
      const selected = toggleSelection(state.selected, action.item);
      return selected === state.selected ? state : { ...state, selected };
    }
    case "select":
      return { ...state, selected: new Set(action.ids) };
    case "clearSelection":
      return state.selected.size === 0 ? state : { ...state, selected: new Set<string>() };
    case "focusRow":
      return state.focusedIndex === action.index ? state : { ...state, focusedIndex: action.index };
    case "setDeleteMode":
      return { ...state, deleteMode: action.mode };
    case "openConfirm":
      return { ...state, confirm: action.kind };
    case "closeConfirm":
      // The run that Confirm started cannot be called back: the dialog stays until it answers.
      return state.cleaning ? state : { ...state, confirm: null };
    case "cleaningStarted":
      return { ...state, cleaning: true, toast: null };
    case "cleaningSucceeded":
      return { ...state, confirm: null, selected: new Set<string>(), xrayItem: null, xrayResult: null, xrayLoading: false };
    case "cleaningEnded":
      return { ...state, confirm: null, cleaning: false };
    case "xrayOpened":
      return { ...state, xrayItem: action.item, xrayResult: null, xrayLoading: true };
    case "xrayAnswered":
      // An answer for an item that is no longer open is dropped: it would show one folder's
      // contents under another item.
      if (state.xrayItem === null || state.xrayItem.id !== action.itemId || state.xrayItem.path !== action.path) {
        return state;
      }
      return { ...state, xrayResult: action.result, xrayLoading: false };
    case "xrayClosed":
      return { ...state, xrayItem: null, xrayResult: null, xrayLoading: false };
    case "pinStarted":
      return { ...state, pinning: new Set([...state.pinning, action.path]) };
    case "pinEnded": {
      const pinning = new Set(state.pinning);
      pinning.delete(action.path);
      return { ...state, pinning };
    }
    case "pinToggled":
      return {
        ...state,
        settings: reloadedSettings(state, action.settings),
        settingsBase: action.settings,
        selected: dropPath(state.selected, state.report, action.path),
      };
  }
}

/**
 * The working copy after a reload brought `loaded`: while the settings view is shown and holds
 * edits not yet saved, mergeReload keeps them; otherwise `loaded` wholesale.
 */
function reloadedSettings(state: UiState, loaded: AppSettings): AppSettings {
  const { settings, settingsBase } = state;
  if (!state.showSettings || settings === null || settingsBase === null) return loaded;
  if (sameSettings(settings, settingsBase)) return loaded;
  return mergeReload(settings, settingsBase, loaded);
}

/**
 * The settings view left without saving: the working copy goes back to the settings as last
 * loaded or saved, and the root input empties.
 */
function closedSettings(state: UiState): UiState {
  return {
    ...state,
    showSettings: false,
    settings: state.settingsBase ?? state.settings,
    newRootInput: "",
    refusedRoot: null,
  };
}

/** What a manual scan's new report changes besides the report: selection and drawer item. */
function afterManualScan(state: UiState, report: ScanReport): Partial<UiState> {
  const changes: Partial<UiState> = { selected: pruneSelection(state.selected, report) };
  if (state.xrayItem !== null) {
    const id = state.xrayItem.id;
    const fresh = report.items.find((item) => item.id === id) ?? null;
    changes.xrayItem = fresh;
    if (fresh === null) {
      changes.xrayResult = null;
      changes.xrayLoading = false;
    }
  }
  return changes;
}
