// The page's own actions on the back end: settings reload, manual scan, language switch and the
// toast's Trash button.
import type { Language } from "../i18n/language";
import type { AppSettings, ScanReport } from "../types";
import { errorTextOf, showErrorToast, type Page } from "./page";

/** Reloads the settings: on success the working copy is replaced; a failure is ignored. */
export async function reloadSettings(page: Page): Promise<void> {
  try {
    const settings = await page.invoke<AppSettings>("get_settings");
    if (settings !== null && settings !== undefined) page.store.dispatch({ type: "settingsLoaded", settings });
  } catch {
    // A reload that fails keeps the copy on screen.
  }
}

/**
 * The Scan and Retry buttons: runs `scan_now`. On success the report, the clock, the selection
 * and the drawer's item follow the new report and the settings reload in the background; on
 * failure the error shows in the error panel and a toast. `scanning` is false at the end.
 */
export async function manualScan(page: Page): Promise<void> {
  const { store } = page;
  store.dispatch({ type: "manualScanStarted" });
  try {
    const report = await page.invoke<ScanReport>("scan_now");
    store.dispatch({ type: "manualScanSucceeded", report, now: page.nowSeconds() });
    void reloadSettings(page);
  } catch (err) {
    store.dispatch({ type: "scanFailed", text: errorTextOf(page, err) });
  } finally {
    store.dispatch({ type: "manualScanEnded" });
  }
}

/**
 * The language buttons: without settings nothing happens; otherwise the working copy takes the
 * language at once (unsaved edits stay in it, unsaved) and the settings as last loaded or saved
 * are saved with that language alone changed; the answer and a failure are ignored.
 */
export async function switchLanguage(page: Page, language: Language): Promise<void> {
  const { store } = page;
  if (store.getState().settings === null) return;
  store.dispatch({ type: "languageChosen", language });
  const { settingsBase, settings: working } = store.getState();
  const settings = settingsBase ?? working;
  try {
    await page.invoke<AppSettings>("save_app_settings", { settings });
  } catch {
    // The save's failure is silent; the page keeps the chosen language until the next reload.
  }
}

/** The toast's Open Trash button; the toast stays. A failure replaces it with an error toast. */
export async function openRecycleBin(page: Page): Promise<void> {
  try {
    await page.invoke<null>("open_recycle_bin");
  } catch (err) {
    showErrorToast(page, err);
  }
}
