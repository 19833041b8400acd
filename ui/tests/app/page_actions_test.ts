import { describe, expect, it } from "vitest";
import { manualScan, openRecycleBin, switchLanguage } from "../../src/app/page_actions";
import { kTextTables } from "../../src/i18n/language";
import { FakeBackend, settle } from "../support/fake_backend";
import { makeItem, makeReport, makeSettings } from "../support/fixtures";

describe("manual scan", () => {
  it("clears the error and the toast, shows the new report and reloads the settings", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ scanError: "old", toast: { kind: "err", text: "x" }, now: 1 });
    const done = manualScan(page);
    expect(page.store.getState()).toMatchObject({ scanning: true, scanError: null, toast: null });
    backend.clock = 777;
    const report = makeReport([makeItem("a")]);
    await backend.answer("scan_now", report);
    await done;
    expect(page.store.getState()).toMatchObject({ report, scanning: false, now: 777 });
    expect(backend.commands()).toEqual(["scan_now", "get_settings"]);
  });

  it("keeps only unlocked ids of the new report in the selection", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ selected: new Set(["a", "b", "c", "d"]) });
    const done = manualScan(page);
    await backend.answer(
      "scan_now",
      makeReport([makeItem("a"), makeItem("b", { sessionState: "active" }), makeItem("c", { isPinned: true })]),
    );
    await done;
    expect([...page.store.getState().selected]).toEqual(["a"]);
  });

  it("keeps the report on screen and shows the translated failure", async () => {
    const backend = new FakeBackend();
    const report = makeReport([]);
    const page = backend.page({ report, settings: makeSettings({ language: "es" }) });
    const done = manualScan(page);
    await backend.fail("scan_now", " ERR_SCAN_FAILED ");
    await done;
    const text = kTextTables.es.errors.ERR_SCAN_FAILED;
    expect(page.store.getState()).toMatchObject({ report, scanning: false, scanError: text, toast: { kind: "err", text } });
  });
});

describe("language switch", () => {
  it("does nothing without settings", async () => {
    const backend = new FakeBackend();
    const page = backend.page();
    await switchLanguage(page, "es");
    expect(backend.calls).toHaveLength(0);
  });

  it("changes the copy at once and saves the language alone, never the unsaved edits, also for the same language", async () => {
    for (const language of ["es", "en"] as const) {
      const backend = new FakeBackend();
      const saved = makeSettings({ language: "en", scanIntervalMinutes: 15 });
      const page = backend.page({ settings: { ...saved, scanIntervalMinutes: 42, workspaceRoots: ["/unsaved"] }, settingsBase: saved });
      const done = switchLanguage(page, language);
      expect(page.store.getState().settings?.language, language).toBe(language);
      expect(page.store.getState().settings?.scanIntervalMinutes, "the edit stays on screen").toBe(42);
      const call = backend.pending("save_app_settings");
      expect(call.args, language).toEqual({ settings: makeSettings({ language, scanIntervalMinutes: 15 }) });
      await backend.fail("save_app_settings", "Failed to save settings: disk full");
      await done;
      expect(page.store.getState().toast, language).toBeNull();
      expect(page.store.getState().settings?.language, language).toBe(language);
    }
  });
});

describe("Open Trash", () => {
  it("keeps the toast on success and shows a failure", async () => {
    const backend = new FakeBackend();
    const toast = { kind: "ok" as const, text: "2 OK · 1 KB", showRecycleBin: true };
    const page = backend.page({ toast });
    const first = openRecycleBin(page);
    await backend.answer("open_recycle_bin", null);
    await first;
    expect(page.store.getState().toast).toBe(toast);
    const second = openRecycleBin(page);
    await backend.fail("open_recycle_bin", "No file manager found");
    await second;
    await settle();
    expect(page.store.getState().toast).toEqual({ kind: "err", text: "No file manager found" });
  });

  it("names the missing programs and what to do instead, in the page's language", async () => {
    for (const language of ["pt-BR", "en", "es"] as const) {
      const backend = new FakeBackend();
      const page = backend.page({ settings: makeSettings({ language }) });
      const done = openRecycleBin(page);
      await backend.fail("open_recycle_bin", "ERR_NO_TRASH_OPENER");
      await done;
      const text = kTextTables[language].errors.ERR_NO_TRASH_OPENER;
      expect(page.store.getState().toast, language).toEqual({ kind: "err", text });
      expect(text, language).toMatch(/gio.*xdg-open.*xdg-utils/);
    }
  });
});
