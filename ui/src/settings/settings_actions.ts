// The settings view's calls to the back end: Browse, Save, the update row, the diagnostics
// preview, the support ticket and the agent card's copy button.
import { errorTextOf, showErrorToast, textsOf, type Page } from "../app/page";
import type { AppSettings, UpdateCheckResult } from "../types";
import { addPickedRoot } from "./settings_edit";
import { canSend, type FormStore, type SupportDiagnostics } from "./support_form";

/** The failure as it came, for Save and Browse: a code is shown as the code itself. */
function rawErrorText(err: unknown): string {
  if (err === null || err === undefined) return "";
  if (typeof err === "string") return err;
  if (err instanceof Error) return err.message;
  return String(err);
}

function showRawErrorToast(page: Page, err: unknown): void {
  page.store.dispatch({ type: "toast", toast: { kind: "err", text: rawErrorText(err) } });
}

/** The code of a desktop without any folder dialog: said in the page's language. */
const kNoFolderDialog = "ERR_NO_FOLDER_DIALOG";

/**
 * Browse: asks the back end for a folder. A new path is appended to the working copy as it was
 * when Browse was pressed; a cancelled dialog or a listed path changes nothing. A failure shows
 * its text unchanged, but for a desktop without any folder dialog, which is said in the page's
 * language with what to do instead. While the dialog is open `browsing` is true and another
 * Browse does nothing.
 */
export async function browseForRoot(page: Page): Promise<void> {
  const { settings: before, browsing } = page.store.getState();
  if (before === null || browsing) return;
  page.store.dispatch({ type: "patch", patch: { browsing: true } });
  try {
    const picked = await page.invoke<string | null>("pick_workspace_folder");
    const settings = addPickedRoot(before, picked);
    if (settings !== null) page.store.dispatch({ type: "patch", patch: { settings } });
  } catch (err) {
    if (rawErrorText(err).trim() === kNoFolderDialog) {
      showErrorToast(page, err);
    } else {
      showRawErrorToast(page, err);
    }
  } finally {
    page.store.dispatch({ type: "patch", patch: { browsing: false } });
  }
}

/**
 * Save & Scan: saves the working copy (the back end rescans before it answers). On success the
 * answer becomes the working copy, the delete mode follows it and the view closes; a failure
 * shows its text unchanged and the view stays open with the edits. Until the answer (after a
 * scan) `savingSettings` is true and a second Save does nothing.
 */
export async function saveSettings(page: Page): Promise<void> {
  const { settings, savingSettings } = page.store.getState();
  if (settings === null || savingSettings) return;
  page.store.dispatch({ type: "patch", patch: { savingSettings: true } });
  try {
    const saved = await page.invoke<AppSettings>("save_app_settings", { settings });
    page.store.dispatch({ type: "startupSettingsLoaded", settings: saved });
    page.store.dispatch({ type: "patch", patch: { showSettings: false } });
  } catch (err) {
    showRawErrorToast(page, err);
  } finally {
    page.store.dispatch({ type: "patch", patch: { savingSettings: false } });
  }
}

/**
 * The update check (nothing at all in a build without an update feed): a found version offers the install button; no update (or one without a
 * version) says the program is up to date. Failures are translated.
 */
export async function checkForUpdate(page: Page): Promise<void> {
  const { store } = page;
  if (store.getState().buildServices?.updateFeed === false) return;
  store.dispatch({ type: "patch", patch: { updateBusy: true } });
  try {
    const result = await page.invoke<UpdateCheckResult>("check_for_update");
    if (result.available && typeof result.version === "string" && result.version !== "") {
      store.dispatch({ type: "patch", patch: { availableUpdateVersion: result.version } });
    } else {
      store.dispatch({ type: "patch", patch: { availableUpdateVersion: null } });
      const text = textsOf(page).updateUpToDate(result.currentVersion ?? "");
      store.dispatch({ type: "toast", toast: { kind: "ok", text } });
    }
  } catch (err) {
    showErrorToast(page, err);
  } finally {
    store.dispatch({ type: "patch", patch: { updateBusy: false } });
  }
}

/** The install button (nothing in a build without an update feed): on success the program restarts and the page with it; a failure is translated. */
export async function installUpdate(page: Page): Promise<void> {
  const { store } = page;
  if (store.getState().buildServices?.updateFeed === false) return;
  store.dispatch({ type: "patch", patch: { updateBusy: true } });
  try {
    await page.invoke<null>("install_update");
  } catch (err) {
    showErrorToast(page, err);
    store.dispatch({ type: "patch", patch: { updateBusy: false } });
  }
}

/**
 * The diagnostics box: ticking it asks for the preview (a failure is ignored, and an answer that
 * arrives after the box was cleared is dropped); clearing it drops the preview.
 */
export async function setIncludeDiagnostics(page: Page, form: FormStore, include: boolean): Promise<void> {
  if (!include) {
    form.update({ includeDiagnostics: false, diagnosticsPreview: null });
    return;
  }
  form.update({ includeDiagnostics: true });
  try {
    const preview = await page.invoke<SupportDiagnostics>("get_support_diagnostics_preview");
    if (form.get().includeDiagnostics) form.update({ diagnosticsPreview: preview });
  } catch {
    // The preview only shows what will be attached; the ticket goes without it as well.
  }
}

/** The support service's answer; only its ticket id is read. */
interface TicketAnswer {
  ticketId?: unknown;
}

/**
 * Send: a message shorter than the minimum, or a build without a support service, does nothing. Otherwise the ticket goes with the
 * trimmed message and e-mail (null when empty); on success the message empties and an ok toast
 * names the ticket; a failure is translated. The kind, e-mail and box stay.
 */
export async function sendTicket(page: Page, form: FormStore): Promise<void> {
  const current = form.get();
  if (!canSend(current) || page.store.getState().buildServices?.supportService === false) return;
  const email = current.email.trim();
  form.update({ sending: true });
  try {
    const answer = await page.invoke<TicketAnswer | null>("submit_support_ticket", {
      kind: current.kind,
      message: current.message.trim(),
      email: email === "" ? null : email,
      includeDiagnostics: current.includeDiagnostics,
    });
    const id = answer !== null && typeof answer === "object" ? answer.ticketId : undefined;
    const ticket = typeof id === "string" && id !== "" ? id : "ok";
    form.update({ message: "" });
    page.store.dispatch({ type: "toast", toast: { kind: "ok", text: textsOf(page).supportSentToast(ticket) } });
  } catch (err) {
    page.store.dispatch({ type: "toast", toast: { kind: "err", text: errorTextOf(page, err) } });
  } finally {
    form.update({ sending: false });
  }
}

/** Writes a text to the clipboard; rejects when the clipboard refuses. */
export type ClipboardWrite = (text: string) => Promise<void>;

/** The agent card's Copy button: the MCP JSON to the clipboard, then an ok toast; a refusal shows nothing. */
export async function copyMcpJson(page: Page, write: ClipboardWrite): Promise<void> {
  const info = page.store.getState().agentInfo;
  if (info === null) return;
  try {
    await write(info.mcpJson);
  } catch {
    return;
  }
  page.store.dispatch({ type: "toast", toast: { kind: "ok", text: textsOf(page).copiedMsg } });
}
