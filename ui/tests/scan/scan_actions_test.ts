import { describe, expect, it } from "vitest";
import { kTextTables } from "../../src/i18n/language";
import {
  cleanupToast,
  oneClickDiet,
  openFolder,
  openPullRequest,
  openXray,
  runCleanup,
  runPreset,
  togglePin,
} from "../../src/scan/scan_actions";
import type { CleanupResult } from "../../src/types";
import { FakeBackend } from "../support/fake_backend";
import { makeItem, makeReport, makeSettings } from "../support/fixtures";

const en = kTextTables.en;

function result(overrides: Partial<CleanupResult> = {}): CleanupResult {
  return { totalRequested: 0, succeeded: 0, failed: 0, totalFreedBytes: 0, outcomes: [], ...overrides };
}

const report = makeReport([
  makeItem("c1", { category: "cache", sizeBytes: 100 }),
  makeItem("w1", { category: "worktree", heavyArtifactsBytes: 50, riskLevel: "caution_backup", isDirty: true }),
  makeItem("s1", { category: "session_data", riskLevel: "history_old", ageHours: 800, safeToAutoSelect: false }),
  makeItem("w2", { category: "worktree", heavyArtifactsBytes: 70, riskLevel: "caution_backup", isDirty: true }),
]);

describe("cleanup run", () => {
  it("sends every selected id in report order with the mode, then reports success", async () => {
    const backend = new FakeBackend();
    const page = backend.page({
      report,
      selected: new Set(["w2", "c1", "w1"]),
      confirm: "delete",
      deleteMode: "permanent",
      toast: { kind: "err", text: "old" },
      xrayItem: report.items[0] ?? null,
    });
    const done = runCleanup(page);
    // The dialog stays, its Confirm working, until the answer; Cancel, Escape and a second
    // Confirm change nothing meanwhile.
    expect(page.store.getState()).toMatchObject({ confirm: "delete", cleaning: true, toast: null });
    await runCleanup(page);
    page.store.dispatch({ type: "closeConfirm" });
    expect(page.store.getState().confirm).toBe("delete");
    expect(backend.commands()).toEqual(["delete_selected_items"]);
    expect(backend.pending("delete_selected_items").args).toEqual({ itemIds: ["c1", "w1", "w2"], mode: "permanent" });
    await backend.answer("delete_selected_items", result({ succeeded: 3, totalFreedBytes: 2048 }));
    expect(page.store.getState().confirm).toBeNull();
    expect(page.store.getState().selected.size).toBe(0);
    expect(page.store.getState().xrayItem).toBeNull();
    await backend.answer("get_settings", makeSettings({ totalFreedDiskBytes: 2048 }));
    await done;
    expect(page.store.getState()).toMatchObject({ cleaning: false, toast: { kind: "ok", text: "3 OK · 2 KB", showRecycleBin: false } });
    expect(page.store.getState().settings?.totalFreedDiskBytes).toBe(2048);
  });

  it("sends only the heavy worktrees for a diet and empties the whole selection", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ report, selected: new Set(["c1", "w2", "w1", "s1"]), confirm: "diet" });
    const done = runCleanup(page);
    expect(backend.pending("diet_worktrees").args).toEqual({ itemIds: ["w1", "w2"], mode: "recycle_bin" });
    await backend.answer("diet_worktrees", result({ succeeded: 2, totalFreedBytes: 120 }));
    await backend.answer("get_settings", makeSettings());
    await done;
    expect(page.store.getState().selected.size).toBe(0);
    expect(page.store.getState().toast).toEqual({ kind: "ok", text: "2 OK · 120 B", showRecycleBin: true });
  });

  it("keeps the selection and the drawer when the command fails", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ report, selected: new Set(["c1"]), confirm: "delete", xrayItem: report.items[0] ?? null });
    const done = runCleanup(page);
    await backend.fail("delete_selected_items", "ERR_NO_SELECTION");
    await done;
    expect(page.store.getState()).toMatchObject({ cleaning: false, confirm: null, toast: { kind: "err", text: en.errors.ERR_NO_SELECTION } });
    expect([...page.store.getState().selected]).toEqual(["c1"]);
    expect(page.store.getState().xrayItem?.id).toBe("c1");
  });

  it("shows the settings failure instead of the result when get_settings fails after", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ report, selected: new Set(["c1"]), confirm: "delete" });
    const done = runCleanup(page);
    await backend.answer("delete_selected_items", result({ succeeded: 1 }));
    await backend.fail("get_settings", "ERR_SETTINGS_LOCK");
    await done;
    expect(page.store.getState().selected.size).toBe(0);
    expect(page.store.getState().toast).toEqual({ kind: "err", text: en.errors.ERR_SETTINGS_LOCK });
  });

  it("does nothing without a dialog or without a selection", async () => {
    for (const initial of [{ report, selected: new Set(["c1"]) }, { report, confirm: "delete" as const }]) {
      const backend = new FakeBackend();
      await runCleanup(backend.page(initial));
      expect(backend.calls).toHaveLength(0);
    }
  });

  const toasts: [string, CleanupResult, boolean, object][] = [
    ["nothing removed is still ok", result(), true, { kind: "ok", text: "0 OK · 0 B", showRecycleBin: true }],
    [
      "first failure's text",
      result({
        succeeded: 1,
        failed: 2,
        outcomes: [
          { id: "a", path: "/a", success: true, freedBytes: 1, error: null },
          { id: "b", path: "/b", success: false, freedBytes: 0, error: "Item is pinned" },
          { id: "c", path: "/c", success: false, freedBytes: 0, error: "other" },
        ],
      }),
      true,
      { kind: "err", text: "1 OK, 2 err (Item is pinned)" },
    ],
    [
      "failure without a text",
      result({ failed: 1, outcomes: [{ id: "b", path: "/b", success: false, freedBytes: 0, error: null }] }),
      false,
      { kind: "err", text: "0 OK, 1 err (Error)" },
    ],
  ];
  for (const [name, value, trash, expected] of toasts) {
    it(name, () => expect(cleanupToast(value, trash), name).toEqual(expected));
  }
});

describe("one-click diet", () => {
  it("replaces the selection with the heavy worktrees and opens the diet dialog", () => {
    const page = new FakeBackend().page({ report, selected: new Set(["c1"]), tab: "caches" });
    oneClickDiet(page);
    expect([...page.store.getState().selected]).toEqual(["w1", "w2"]);
    expect(page.store.getState().confirm).toBe("diet");
  });

  it("shows the none toast and no dialog when every heavy worktree is locked", () => {
    const locked = makeReport([makeItem("w", { category: "worktree", heavyArtifactsBytes: 5, isPinned: true })]);
    const page = new FakeBackend().page({ report: locked });
    oneClickDiet(page);
    expect(page.store.getState().confirm).toBeNull();
    expect(page.store.getState().toast).toEqual({ kind: "err", text: en.presetNoneToast });
  });
});

describe("presets", () => {
  it("select among the shown items without touching the filters", () => {
    const page = new FakeBackend().page({ report, tab: "caches", selected: new Set(["w1"]) });
    runPreset(page, "express");
    expect([...page.store.getState().selected]).toEqual(["c1"]);
    expect(page.store.getState().tab).toBe("caches");
    expect(page.store.getState().toast).toBeNull();
  });

  it("reset the filters and tell the cross-tab pick, keeping the sort", () => {
    const page = new FakeBackend().page({
      report,
      tab: "worktrees",
      appFilter: "claude",
      riskFilter: "caution_backup",
      reviewOnly: true,
      search: "w",
      sort: "age",
    });
    runPreset(page, "deep");
    expect(page.store.getState()).toMatchObject({ tab: "all", appFilter: null, riskFilter: "all", reviewOnly: false, search: "", sort: "age" });
    expect([...page.store.getState().selected]).toEqual(["c1", "s1"]);
    expect(page.store.getState().toast).toEqual({ kind: "ok", text: "Selected 2 item(s) (1 KB) across All tabs." });
  });

  it("empty the selection and warn when nothing matches", () => {
    const page = new FakeBackend().page({ report: null, selected: new Set(["x"]) });
    runPreset(page, "recommended");
    expect(page.store.getState().selected.size).toBe(0);
    expect(page.store.getState().toast).toEqual({ kind: "err", text: en.presetNoneToast });
  });
});

describe("X-Ray", () => {
  it("shows the answer for the open item and drops a late one for another", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ report });
    const [a, b] = [report.items[0], report.items[1]];
    if (a === undefined || b === undefined) throw new Error("fixture");
    const first = openXray(page, a);
    const second = openXray(page, b);
    expect(backend.calls.map((call) => call.args)).toEqual([{ path: a.path }, { path: b.path }]);
    await backend.answer("inspect_item_contents", { path: a.path, totalFiles: 9, totalDirs: 9, topEntries: [] });
    expect(page.store.getState()).toMatchObject({ xrayItem: b, xrayResult: null, xrayLoading: true });
    await backend.answer("inspect_item_contents", { path: b.path, totalFiles: 1, totalDirs: 2, topEntries: [] });
    await Promise.all([first, second]);
    expect(page.store.getState()).toMatchObject({ xrayLoading: false, xrayResult: { totalFiles: 1 } });
  });

  it("shows an empty drawer without a toast when the inspection fails", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ report });
    const done = openXray(page, report.items[0] ?? makeItem("z"));
    await backend.fail("inspect_item_contents", "Path no longer exists on disk");
    await done;
    expect(page.store.getState()).toMatchObject({ xrayResult: null, xrayLoading: false, toast: null });
  });
});

describe("pins and links", () => {
  it("a pin takes the settings and drops that path from the selection", async () => {
    const backend = new FakeBackend();
    const page = backend.page({ report, selected: new Set(["c1", "w1"]) });
    const path = report.items[0]?.path ?? "";
    const other = report.items[1]?.path ?? "";
    const done = togglePin(page, path);
    // Working until its answer: a second click on the same path sends nothing; another path's does.
    expect([...page.store.getState().pinning]).toEqual([path]);
    await togglePin(page, path);
    const second = togglePin(page, other);
    expect(backend.commands()).toEqual(["toggle_pin_path", "toggle_pin_path"]);
    expect(backend.pending("toggle_pin_path").args).toEqual({ path });
    await backend.answer("toggle_pin_path", makeSettings({ pinnedPaths: [path] }));
    await done;
    expect([...page.store.getState().pinning]).toEqual([other]);
    await backend.fail("toggle_pin_path", "ERR_SETTINGS_LOCK");
    await second;
    expect(page.store.getState().pinning.size).toBe(0);
    expect([...page.store.getState().selected]).toEqual(["w1"]);
    expect(page.store.getState().settings?.pinnedPaths).toEqual([path]);
  });

  it("names the missing opener and what to do instead, with the folder or address to open by hand", async () => {
    // (what is opened, the action, its command, the code, the target the text ends with)
    const cases: [string, (page: ReturnType<FakeBackend["page"]>) => Promise<void>, string, "ERR_NO_FILE_OPENER" | "ERR_NO_BROWSER_OPENER", string][] = [
      ["folder", (page) => openFolder(page, "/home/ana/work"), "open_in_explorer", "ERR_NO_FILE_OPENER", "/home/ana/work"],
      ["pull request", (page) => openPullRequest(page, "https://example.invalid/pr/1"), "open_url_in_browser", "ERR_NO_BROWSER_OPENER", "https://example.invalid/pr/1"],
    ];
    for (const language of ["pt-BR", "en", "es"] as const) {
      for (const [name, act, command, code, target] of cases) {
        const backend = new FakeBackend();
        const page = backend.page({ settings: makeSettings({ language }) });
        const done = act(page);
        await backend.fail(command, code);
        await done;
        const text = `${kTextTables[language].errors[code]} ${target}`;
        expect(page.store.getState().toast, `${language} ${name}`).toEqual({ kind: "err", text });
        expect(text, `${language} ${name}`).toMatch(/xdg-open.*xdg-utils/);
      }
    }
  });

  const failures: [string, (page: ReturnType<FakeBackend["page"]>) => Promise<void>, string][] = [
    ["pin", (page) => togglePin(page, "/p"), "toggle_pin_path"],
    ["folder", (page) => openFolder(page, "/p"), "open_in_explorer"],
    ["pull request", (page) => openPullRequest(page, "https://example.invalid/pr/1"), "open_url_in_browser"],
  ];
  for (const [name, act, command] of failures) {
    it(`a failed ${name} shows its error`, async () => {
      const backend = new FakeBackend();
      const page = backend.page({ selected: new Set(["c1"]) });
      const done = act(page);
      await backend.fail(command, "ERR_CLEAN_FAILED");
      await done;
      expect(page.store.getState().toast, name).toEqual({ kind: "err", text: en.errors.ERR_CLEAN_FAILED });
      expect([...page.store.getState().selected], name).toEqual(["c1"]);
    });
  }
});
