// What the scan list asks of the back end and of the page: presets, the cleanup run, the one-click
// diet, the X-Ray, pins and the two outward links.
import { formatBytes } from "../format/format";
import { errorTextOf, showErrorToast, textsOf, type Page } from "../app/page";
import type { AppSettings, CleanupResult, InspectResult, ScanItem } from "../types";
import { applyPreset, oneClickDietIds, type PresetName } from "./presets";
import { selectionFigures, viewList } from "./view_list";

/** A preset button: replaces the selection with its picks, across tabs when none are shown. */
export function runPreset(page: Page, preset: PresetName): void {
  const { store } = page;
  const state = store.getState();
  const outcome = applyPreset(preset, viewList(state.report, state), state.report);
  const t = textsOf(page);
  switch (outcome.kind) {
    case "shown":
      store.dispatch({ type: "select", ids: outcome.ids });
      return;
    case "crossTab":
      store.dispatch({
        type: "patch",
        patch: { tab: "all", appFilter: null, riskFilter: "all", reviewOnly: false, search: "", selected: new Set(outcome.ids) },
      });
      store.dispatch({
        type: "toast",
        toast: { kind: "ok", text: t.presetCrossTabToast(outcome.ids.length, formatBytes(outcome.totalBytes)) },
      });
      return;
    case "none":
      store.dispatch({ type: "select", ids: [] });
      store.dispatch({ type: "toast", toast: { kind: "err", text: t.presetNoneToast } });
  }
}

/** The top bar's Apply: selects every unlocked heavy worktree and opens the diet dialog. */
export function oneClickDiet(page: Page): void {
  const { store } = page;
  const ids = oneClickDietIds(store.getState().report);
  if (ids.length === 0) {
    store.dispatch({ type: "toast", toast: { kind: "err", text: textsOf(page).presetNoneToast } });
    return;
  }
  store.dispatch({ type: "select", ids });
  store.dispatch({ type: "openConfirm", kind: "diet" });
}

/** The ids and the command that Confirm sends for the open dialog, or null when nothing goes. */
export function cleanupRequest(page: Page): { command: string; itemIds: string[]; mode: string } | null {
  const state = page.store.getState();
  if (state.confirm === null || state.cleaning) return null;
  const figures = selectionFigures(state.report, state.selected);
  if (figures.items.length === 0) return null;
  const diet = state.confirm === "diet";
  const items = diet ? figures.dietItems : figures.items;
  return {
    command: diet ? "diet_worktrees" : "delete_selected_items",
    itemIds: items.map((item) => item.id),
    mode: state.deleteMode,
  };
}

/**
 * Confirm in the dialog: sends the selected ids (for a diet only the heavy worktrees) in report
 * order with the mode; on success empties the selection, closes the dialog and the drawer, waits
 * for the settings and reports the result in a toast; on failure shows the error and closes the
 * dialog. Until the answer the dialog stays open with its Confirm working, and a second Confirm
 * does nothing. `cleaning` is false at the end.
 */
export async function runCleanup(page: Page): Promise<void> {
  const { store } = page;
  const request = cleanupRequest(page);
  if (request === null) return;
  const mode = request.mode;
  store.dispatch({ type: "cleaningStarted" });
  try {
    const result = await page.invoke<CleanupResult>(request.command, { itemIds: request.itemIds, mode });
    store.dispatch({ type: "cleaningSucceeded" });
    const settings = await page.invoke<AppSettings>("get_settings");
    store.dispatch({ type: "settingsLoaded", settings });
    store.dispatch({ type: "toast", toast: cleanupToast(result, mode === "recycle_bin") });
  } catch (err) {
    showErrorToast(page, err);
  } finally {
    store.dispatch({ type: "cleaningEnded" });
  }
}

/** The toast that reports a removal or diet: all went well, or how many failed and why. */
export function cleanupToast(result: CleanupResult, trash: boolean) {
  if (result.failed === 0) {
    return { kind: "ok" as const, text: `${result.succeeded} OK · ${formatBytes(result.totalFreedBytes)}`, showRecycleBin: trash };
  }
  const firstFailure = result.outcomes.find((outcome) => !outcome.success);
  const reason = firstFailure?.error !== undefined && firstFailure.error !== null && firstFailure.error !== "" ? firstFailure.error : "Error";
  return { kind: "err" as const, text: `${result.succeeded} OK, ${result.failed} err (${reason})` };
}

/** Opens the X-Ray drawer on `item` and inspects its folder; a late answer for another is dropped. */
export async function openXray(page: Page, item: ScanItem): Promise<void> {
  const { store } = page;
  store.dispatch({ type: "xrayOpened", item });
  let result: InspectResult | null = null;
  try {
    result = await page.invoke<InspectResult>("inspect_item_contents", { path: item.path });
  } catch {
    result = null;
  }
  store.dispatch({ type: "xrayAnswered", itemId: item.id, path: item.path, result });
}

/**
 * A pin button: toggles the pin of `path`; items with exactly that path leave the selection. The
 * back end answers after a scan: meanwhile the path is in `pinning` and another toggle of it does
 * nothing.
 */
export async function togglePin(page: Page, path: string): Promise<void> {
  const { store } = page;
  if (store.getState().pinning.has(path)) return;
  store.dispatch({ type: "pinStarted", path });
  try {
    const settings = await page.invoke<AppSettings>("toggle_pin_path", { path });
    store.dispatch({ type: "pinToggled", path, settings });
  } catch (err) {
    showErrorToast(page, err);
  } finally {
    store.dispatch({ type: "pinEnded", path });
  }
}

/** The codes of a desktop without a program to open a folder or address with. */
const kNoOpenerCodes: readonly string[] = ["ERR_NO_FILE_OPENER", "ERR_NO_BROWSER_OPENER"];

/**
 * Shows the failure of an opener as an error toast; when no opener is installed, the text (which
 * ends in a colon) is followed by `target`, for the user to open it by hand.
 */
function showOpenerError(page: Page, err: unknown, target: string): void {
  const code = typeof err === "string" ? err.trim() : "";
  if (!kNoOpenerCodes.includes(code)) {
    showErrorToast(page, err);
    return;
  }
  page.store.dispatch({ type: "toast", toast: { kind: "err", text: `${errorTextOf(page, err)} ${target}` } });
}

/** An open-folder button; only a failure shows (as an error toast). */
export async function openFolder(page: Page, path: string): Promise<void> {
  try {
    await page.invoke<null>("open_in_explorer", { path });
  } catch (err) {
    showOpenerError(page, err, path);
  }
}

/** A pull-request badge; only a failure shows (as an error toast). */
export async function openPullRequest(page: Page, url: string): Promise<void> {
  try {
    await page.invoke<null>("open_url_in_browser", { url });
  } catch (err) {
    showOpenerError(page, err, url);
  }
}
