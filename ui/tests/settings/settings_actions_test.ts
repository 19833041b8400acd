import { describe, expect, it } from "vitest";
import { kTextTables } from "../../src/i18n/language";
import {
  browseForRoot,
  checkForUpdate,
  copyMcpJson,
  installUpdate,
  saveSettings,
  sendTicket,
  setIncludeDiagnostics,
} from "../../src/settings/settings_actions";
import { createFormStore, initialSupportForm, type SupportForm } from "../../src/settings/support_form";
import type { AgentIntegrationInfo } from "../../src/types";
import { FakeBackend, settle } from "../support/fake_backend";
import { makeSettings } from "../support/fixtures";

const kAgent: AgentIntegrationInfo = {
  exePath: "/opt/q/quillmere",
  mcpJson: '{"mcpServers":{"quillmere":{"command":"/opt/q/quillmere","args":["--mcp"]}}}',
  cliSummaryCmd: "/opt/q/quillmere --cli summary",
  isStoreManaged: false,
};

describe("browse", () => {
  it("appends a new folder to the copy as it was when Browse was pressed", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ settings: makeSettings({ workspaceRoots: ["/a"] }) });
    const done = browseForRoot(page);
    // An edit made while the dialog is open is replaced by the copy of the moment Browse was pressed.
    page.store.dispatch({ type: "patch", patch: { settings: makeSettings({ workspaceRoots: ["/a", "/typed"] }) } });
    await backend.answer("pick_workspace_folder", "/picked");
    await done;
    expect(page.store.getState().settings?.workspaceRoots).toEqual(["/a", "/picked"]);
  });

  it("works until the dialog answers, and a second click meanwhile opens no second dialog", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ settings: makeSettings() });
    const done = browseForRoot(page);
    expect(page.store.getState().browsing).toBe(true);
    await browseForRoot(page);
    expect(backend.commands()).toEqual(["pick_workspace_folder"]);
    await backend.fail("pick_workspace_folder", "Folder dialog error: gone");
    await done;
    expect(page.store.getState().browsing).toBe(false);
  });

  it("changes nothing for a cancelled dialog or a listed folder", async () => {
    for (const answer of [null, "/a", ""]) {
      const backend = new FakeBackend();
      const settings = makeSettings({ workspaceRoots: ["/a"] });
      const page = backend.page({ settings });
      const done = browseForRoot(page);
      await backend.answer("pick_workspace_folder", answer);
      await done;
      expect(page.store.getState().settings, String(answer)).toBe(settings);
      expect(page.store.getState().toast, String(answer)).toBeNull();
    }
  });

  it("shows a failure untranslated, a code as the code itself", async () => {
    for (const error of ["Folder dialog error: no portal", "ERR_SETTINGS_LOCK"]) {
      const backend = new FakeBackend();
      const page = backend.page({ settings: makeSettings({ language: "es" }) });
      const done = browseForRoot(page);
      await backend.fail("pick_workspace_folder", error);
      await done;
      expect(page.store.getState().toast, error).toEqual({ kind: "err", text: error });
    }
  });

  it("names the missing folder dialog and what to do instead, in the page's language", async () => {
    for (const language of ["pt-BR", "en", "es"] as const) {
      const backend = new FakeBackend();
      const page = backend.page({ settings: makeSettings({ language }) });
      const done = browseForRoot(page);
      await backend.fail("pick_workspace_folder", "ERR_NO_FOLDER_DIALOG");
      await done;
      const text = kTextTables[language].errors.ERR_NO_FOLDER_DIALOG;
      expect(page.store.getState().toast, language).toEqual({ kind: "err", text });
      expect(text, language).toMatch(/zenity/);
      expect(text, language).toMatch(/kdialog/);
      expect(text, language).toContain(kTextTables[language].settingsAddBtn);
    }
  });

  it("does nothing without settings", async () => {
    const backend = new FakeBackend();
    await browseForRoot(backend.page());
    expect(backend.calls).toHaveLength(0);
  });
});

describe("save", () => {
  it("sends the whole working copy, counters included, then takes the answer and closes", async () => {
    const backend = new FakeBackend();
    const copy = makeSettings({
      useRecycleBin: false,
      totalSavedBytes: 10,
      totalFreedDiskBytes: 20,
      totalTrashedBytes: 30,
      legacyMigrated: true,
      scanIntervalMinutes: 2.5,
    });
    const page = backend.page({ settings: copy, showSettings: true, deleteMode: "recycle_bin" });
    const done = saveSettings(page);
    // Working until the answer; a second click sends nothing.
    expect(page.store.getState().savingSettings).toBe(true);
    await saveSettings(page);
    expect(backend.pending("save_app_settings").args).toEqual({ settings: copy });
    const saved = makeSettings({ useRecycleBin: false, language: "es" });
    await backend.answer("save_app_settings", saved);
    await done;
    expect(page.store.getState()).toMatchObject({ settings: saved, deleteMode: "permanent", showSettings: false, savingSettings: false });
    expect(backend.commands()).toEqual(["save_app_settings"]);
  });

  it("keeps the view and the edits open on failure, showing the text unchanged", async () => {
    for (const error of ["ERR_SETTINGS_LOCK", "Failed to save settings: disk full"]) {
      const backend = new FakeBackend();
      const copy = makeSettings({ scanIntervalMinutes: 99 });
      const page = backend.page({ settings: copy, showSettings: true });
      const done = saveSettings(page);
      await backend.fail("save_app_settings", error);
      await done;
      expect(page.store.getState(), error).toMatchObject({ settings: copy, showSettings: true, savingSettings: false, toast: { kind: "err", text: error } });
    }
  });
});

describe("updates", () => {
  it("offers a found version, or says up to date", async () => {
    const cases: ReadonlyArray<readonly [string, object, string | null, string | null]> = [
      ["update found", { available: true, currentVersion: "1.0.0", version: "1.2.0" }, "1.2.0", null],
      ["none", { available: false, currentVersion: "1.0.0", version: null }, null, "Up to date (v1.0.0)"],
      ["available with empty version", { available: true, currentVersion: "1.0.0", version: "" }, null, "Up to date (v1.0.0)"],
    ];
    for (const [name, answer, version, toast] of cases) {
      const backend = new FakeBackend();
      const page = backend.page({ settings: makeSettings(), availableUpdateVersion: "0.9" });
      const done = checkForUpdate(page);
      expect(page.store.getState().updateBusy, name).toBe(true);
      await backend.answer("check_for_update", { body: null, managedByStore: false, ...answer });
      await done;
      const state = page.store.getState();
      expect(state.updateBusy, name).toBe(false);
      expect(state.availableUpdateVersion, name).toBe(version);
      expect(state.toast, name).toEqual(toast === null ? null : { kind: "ok", text: toast });
    }
  });

  it("asks nothing in a build without an update feed", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ settings: makeSettings(), buildServices: { supportService: true, updateFeed: false } });
    await checkForUpdate(page);
    await installUpdate(page);
    expect(backend.calls).toHaveLength(0);
    expect(page.store.getState().updateBusy).toBe(false);
  });

  it("translates a failed check and a failed installation", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ settings: makeSettings({ language: "es" }), availableUpdateVersion: "2.0" });
    const check = checkForUpdate(page);
    await backend.fail("check_for_update", " ERR_SUPPORT_NETWORK ");
    await check;
    const text = kTextTables.es.errors.ERR_SUPPORT_NETWORK;
    expect(page.store.getState()).toMatchObject({ updateBusy: false, availableUpdateVersion: "2.0", toast: { kind: "err", text } });

    const install = installUpdate(page);
    expect(page.store.getState().updateBusy).toBe(true);
    await backend.fail("install_update", "Updater error: gone");
    await install;
    expect(page.store.getState()).toMatchObject({ updateBusy: false, toast: { kind: "err", text: "Updater error: gone" } });
  });

  it("stays busy while a successful installation restarts the program", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ settings: makeSettings(), availableUpdateVersion: "2.0" });
    const install = installUpdate(page);
    await backend.answer("install_update", null);
    await install;
    expect(page.store.getState().updateBusy).toBe(true);
  });
});

function formWith(patch: Partial<SupportForm>) {
  return createFormStore({ ...initialSupportForm(), ...patch });
}

describe("support form", () => {
  it("starts as a bug report with nothing typed and the box clear", () => {
    expect(initialSupportForm()).toEqual({
      kind: "bug",
      message: "",
      email: "",
      includeDiagnostics: false,
      diagnosticsPreview: null,
      sending: false,
    });
  });

  it("sends nothing while the trimmed message has fewer than five characters", async () => {
    for (const message of ["", "abcd", "  abcd  ", "\tab c\n"]) {
      const backend = new FakeBackend();
      await sendTicket(backend.page({ settings: makeSettings() }), formWith({ message }));
      expect(backend.calls, JSON.stringify(message)).toHaveLength(0);
    }
  });

  it("sends nothing in a build without a support service, keeping the message", async () => {
    const backend = new FakeBackend();
    const form = formWith({ message: "The list froze" });
    const page = backend.page({ settings: makeSettings(), buildServices: { supportService: false, updateFeed: true } });
    await sendTicket(page, form);
    expect(backend.calls).toHaveLength(0);
    expect(form.get().message).toBe("The list froze");
    expect(page.store.getState().toast).toBeNull();
  });

  it("sends the trimmed texts, null for an empty e-mail, then empties only the message", async () => {
    const cases: ReadonlyArray<readonly [string, string, string | null, unknown, string]> = [
      ["with e-mail and id", " me@example.invalid ", "me@example.invalid", { ticketId: "abcdef123456" }, "Ticket sent (abcdef12) — thank you!"],
      ["blank e-mail", "   ", null, { ticketId: "" }, "Ticket sent (ok) — thank you!"],
      ["no id", "", null, {}, "Ticket sent (ok) — thank you!"],
      ["null answer", "", null, null, "Ticket sent (ok) — thank you!"],
    ];
    for (const [name, email, sentEmail, answer, toast] of cases) {
      const backend = new FakeBackend();
      const page = backend.page({ settings: makeSettings() });
      const form = formWith({ kind: "sugestao", message: "  hello world  ", email, includeDiagnostics: true });
      const done = sendTicket(page, form);
      expect(form.get().sending, name).toBe(true);
      expect(backend.pending("submit_support_ticket").args, name).toEqual({
        kind: "sugestao",
        message: "hello world",
        email: sentEmail,
        includeDiagnostics: true,
      });
      await backend.answer("submit_support_ticket", answer);
      await done;
      expect(form.get(), name).toMatchObject({ kind: "sugestao", message: "", email, includeDiagnostics: true, sending: false });
      expect(page.store.getState().toast, name).toEqual({ kind: "ok", text: toast });
    }
  });

  it("translates a failed ticket and keeps the message", async () => {
    for (const code of ["ERR_SUPPORT_NETWORK", "ERR_SUPPORT_FAILED", "ERR_RATE_LIMITED"] as const) {
      const backend = new FakeBackend();
      const page = backend.page({ settings: makeSettings({ language: "pt-BR" }) });
      const form = formWith({ message: "broken thing" });
      const done = sendTicket(page, form);
      await backend.fail("submit_support_ticket", code);
      await done;
      expect(form.get(), code).toMatchObject({ message: "broken thing", sending: false });
      expect(page.store.getState().toast, code).toEqual({ kind: "err", text: kTextTables["pt-BR"].errors[code] });
    }
  });

  it("asks for the preview when the box is ticked and drops it when cleared", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ settings: makeSettings() });
    const form = formWith({});
    const tick = setIncludeDiagnostics(page, form, true);
    expect(form.get()).toMatchObject({ includeDiagnostics: true, diagnosticsPreview: null });
    const preview = { appVersion: "1.0.0", os: "linux" };
    await backend.answer("get_support_diagnostics_preview", preview);
    await tick;
    expect(form.get().diagnosticsPreview).toEqual(preview);
    await setIncludeDiagnostics(page, form, false);
    expect(form.get()).toMatchObject({ includeDiagnostics: false, diagnosticsPreview: null });
    expect(backend.commands()).toEqual(["get_support_diagnostics_preview"]);
  });

  it("drops a preview that arrives after the box was cleared, and ignores a failure", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ settings: makeSettings() });
    const form = formWith({});
    const late = setIncludeDiagnostics(page, form, true);
    await setIncludeDiagnostics(page, form, false);
    await backend.answer("get_support_diagnostics_preview", { os: "linux" });
    await late;
    expect(form.get()).toMatchObject({ includeDiagnostics: false, diagnosticsPreview: null });

    const failing = setIncludeDiagnostics(page, form, true);
    await backend.fail("get_support_diagnostics_preview", "boom");
    await failing;
    expect(form.get()).toMatchObject({ includeDiagnostics: true, diagnosticsPreview: null });
    expect(page.store.getState().toast).toBeNull();
  });
});

describe("agent card copy", () => {
  it("copies the MCP JSON and says so; a refused clipboard shows nothing", async () => {
    const cases: ReadonlyArray<readonly [string, boolean]> = [
      ["clipboard takes it", true],
      ["clipboard refuses", false],
    ];
    for (const [name, works] of cases) {
      const backend = new FakeBackend();
      const page = backend.page({ settings: makeSettings(), agentInfo: kAgent });
      const written: string[] = [];
      await copyMcpJson(page, (text) => {
        written.push(text);
        return works ? Promise.resolve() : Promise.reject(new Error("denied"));
      });
      await settle();
      expect(written, name).toEqual([kAgent.mcpJson]);
      expect(page.store.getState().toast, name).toEqual(works ? { kind: "ok", text: "MCP config copied!" } : null);
    }
  });
});
