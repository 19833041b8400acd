import { describe, expect, it } from "vitest";
import { onAutoCleanCompleted, onDuplicateInstall, onScanUpdated, onSettingsUpdated } from "../../src/app/events";
import type { AutoCleanEntry } from "../../src/types";
import { FakeBackend } from "../support/fake_backend";
import { makeItem, makeReport, makeSettings } from "../support/fixtures";

function entry(overrides: Partial<AutoCleanEntry> = {}): AutoCleanEntry {
  return { timestampEpoch: 5, succeeded: 3, failed: 0, totalFreedBytes: 2048, mode: "recycle_bin", itemNames: [], ...overrides };
}

describe("scan-updated", () => {
  it("shows the report, ends the page's scan and reloads the settings", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ scanning: true, scanError: "old" });
    const report = makeReport([makeItem("a")]);
    onScanUpdated(page, report);
    expect(page.store.getState().report).toBe(report);
    expect(page.store.getState().scanning).toBe(false);
    expect(page.store.getState().scanError).toBe("old");
    await backend.answer("get_settings", makeSettings({ language: "es" }));
    expect(page.store.getState().settings?.language).toBe("es");
  });
});

describe("settings-updated", () => {
  it("replaces the working copy when a payload is present", () => {
    const page = new FakeBackend().page({ settings: makeSettings({ language: "en" }) });
    onSettingsUpdated(page, null);
    expect(page.store.getState().settings?.language).toBe("en");
    onSettingsUpdated(page, makeSettings({ language: "pt-BR" }));
    expect(page.store.getState().settings?.language).toBe("pt-BR");
  });
});

describe("duplicate-install", () => {
  it("shows the message as it comes, and nothing for an empty one", () => {
    const page = new FakeBackend().page();
    const warning = { activePath: "", activeOrigin: "", duplicatePath: "", duplicateOrigin: "", message: "" };
    onDuplicateInstall(page, warning);
    expect(page.store.getState().toast).toBeNull();
    onDuplicateInstall(page, { ...warning, message: "ERR_SCAN_FAILED" });
    expect(page.store.getState().toast).toEqual({ kind: "err", text: "ERR_SCAN_FAILED" });
  });
});

describe("auto-clean-completed", () => {
  const cases: [string, string, AutoCleanEntry, string, boolean][] = [
    ["Trash in English", "en", entry(), "Auto-clean: 3 item(s) · 2 KB (Trash)", true],
    ["disk in English", "en", entry({ mode: "permanent" }), "Auto-clean: 3 item(s) · 2 KB (disk)", false],
    ["Trash in Spanish", "es", entry(), "Auto-limpieza: 3 elemento(s) · 2 KB (Papelera)", true],
  ];
  for (const [name, language, payload, text, trash] of cases) {
    it(name, () => {
      const page = new FakeBackend().page({ settings: makeSettings({ language }) });
      onAutoCleanCompleted(page, payload);
      expect(page.store.getState().toast, name).toEqual({ kind: "ok", text, showRecycleBin: trash });
      expect(page.store.getState().autoCleanHistory[0], name).toBe(payload);
    });
  }

  it("puts two entries in a row at the front, the newer first, keeping at most 20", () => {
    const old = Array.from({ length: 20 }, (_, i) => entry({ timestampEpoch: 100 - i }));
    const page = new FakeBackend().page({ autoCleanHistory: old });
    onAutoCleanCompleted(page, entry({ timestampEpoch: 200 }));
    onAutoCleanCompleted(page, entry({ timestampEpoch: 300 }));
    const history = page.store.getState().autoCleanHistory;
    expect(history).toHaveLength(20);
    expect(history.slice(0, 3).map((e) => e.timestampEpoch)).toEqual([300, 200, 100]);
  });

  it("ignores an empty payload", () => {
    const page = new FakeBackend().page();
    onAutoCleanCompleted(page, null);
    expect(page.store.getState().toast).toBeNull();
  });
});
