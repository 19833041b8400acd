import { describe, expect, it } from "vitest";
import { reduce, type UiAction } from "../../src/state/reducer";
import { initialUiState, type UiState } from "../../src/state/ui_state";
import type { AppSettings, AutoCleanEntry } from "../../src/types";
import { makeItem, makeReport, makeSettings } from "../support/fixtures";

function run(state: UiState, ...actions: UiAction[]): UiState {
  return actions.reduce(reduce, state);
}

function entry(n: number): AutoCleanEntry {
  return { timestampEpoch: n, succeeded: n, failed: 0, totalFreedBytes: n, mode: "recycle_bin", itemNames: [] };
}

const start = initialUiState(100);

describe("reduce", () => {
  it("starts with the documented values", () => {
    expect(start).toMatchObject({
      report: null,
      settings: null,
      tab: "all",
      riskFilter: "all",
      sort: "size",
      deleteMode: "recycle_bin",
      focusedIndex: 0,
      now: 100,
      confirm: null,
      autoCleanHistory: [],
    });
    expect(start.selected.size).toBe(0);
  });

  it("sets the delete mode from the start-up settings only", () => {
    const cases: [string, UiAction, string][] = [
      ["start-up, Trash on", { type: "startupSettingsLoaded", settings: makeSettings({ useRecycleBin: true }) }, "recycle_bin"],
      ["start-up, Trash off", { type: "startupSettingsLoaded", settings: makeSettings({ useRecycleBin: false }) }, "permanent"],
      ["a reload leaves it", { type: "settingsLoaded", settings: makeSettings({ useRecycleBin: false }) }, "recycle_bin"],
    ];
    for (const [name, action, mode] of cases) expect(reduce(start, action).deleteMode, name).toBe(mode);
  });

  it("keeps the 20 newest cleanings, the newest first", () => {
    const full = run(start, { type: "historyLoaded", history: Array.from({ length: 20 }, (_, i) => entry(20 - i)) });
    const after = run(
      full,
      { type: "autoCleanCompleted", entry: entry(21), toast: { kind: "ok", text: "a" } },
      { type: "autoCleanCompleted", entry: entry(22), toast: { kind: "ok", text: "b" } },
    );
    expect(after.autoCleanHistory).toHaveLength(20);
    expect(after.autoCleanHistory.slice(0, 3).map((e) => e.timestampEpoch)).toEqual([22, 21, 20]);
    expect(after.toast?.text).toBe("b");
  });

  it("changes the language only when settings are loaded, keeping unsaved edits", () => {
    expect(reduce(start, { type: "languageChosen", language: "es" })).toBe(start);
    const edited = run(start, { type: "settingsLoaded", settings: makeSettings({ language: "en" }) }, {
      type: "patch",
      patch: { settings: makeSettings({ language: "en", scanIntervalMinutes: 99 }) },
    });
    const switched = reduce(edited, { type: "languageChosen", language: "es" });
    expect(switched.settings).toEqual(makeSettings({ language: "es", scanIntervalMinutes: 99 }));
    expect(switched.settingsBase, "the saved copy takes the language alone").toEqual(makeSettings({ language: "es" }));
  });

  it("drops the unsaved edits when the settings view is left without saving", () => {
    const file = makeSettings({ workspaceRoots: ["/a"], scanIntervalMinutes: 15 });
    const editing = run(
      start,
      { type: "startupSettingsLoaded", settings: file },
      { type: "toggleSettings" },
      {
        type: "patch",
        patch: { settings: { ...file, workspaceRoots: ["/a", "/cancelled"], scanIntervalMinutes: 42 }, newRootInput: "/typed", refusedRoot: "x" },
      },
    );
    expect(editing.showSettings).toBe(true);
    // (how the view is left, the action)
    const cases: ReadonlyArray<readonly [string, UiAction]> = [
      ["Cancel or Escape", { type: "settingsClosed" }],
      ["Back", { type: "toggleSettings" }],
    ];
    for (const [name, action] of cases) {
      const after = reduce(editing, action);
      expect(after, name).toMatchObject({ showSettings: false, settings: file, settingsBase: file, newRootInput: "", refusedRoot: null });
    }
    expect(reduce(start, { type: "settingsClosed" }), "nothing to drop without settings").toMatchObject({ showSettings: false, settings: null });
  });

  it("keeps the settings view's unsaved edits through a reload and takes the rest from it", () => {
    const file = makeSettings({ workspaceRoots: ["/a"], scanIntervalMinutes: 15, staleHoursThreshold: 24 });
    const loaded = (view: boolean) => run(start, { type: "startupSettingsLoaded", settings: file }, { type: "patch", patch: { showSettings: view } });
    const edit = (state: UiState, changes: Partial<AppSettings>) =>
      reduce(state, { type: "patch", patch: { settings: { ...(state.settings as AppSettings), ...changes } } });
    const reloaded = makeSettings({ workspaceRoots: ["/a", "/other"], scanIntervalMinutes: 30, staleHoursThreshold: 99, totalTrashedBytes: 7 });
    // (name, view shown, edits made, the copy expected after the reload)
    const cases: ReadonlyArray<readonly [string, boolean, Partial<AppSettings>, AppSettings]> = [
      ["no edits: the reload wholesale", true, {}, reloaded],
      [
        "an added root and a typed number stay; untouched fields and counters follow the file",
        true,
        { workspaceRoots: ["/a", "/kept"], scanIntervalMinutes: 42 },
        { ...reloaded, workspaceRoots: ["/a", "/kept"], scanIntervalMinutes: 42 },
      ],
      ["a field the file changed too keeps the user's value", true, { staleHoursThreshold: 5 }, { ...reloaded, staleHoursThreshold: 5 }],
      ["an edit undone by hand counts as none", true, { scanIntervalMinutes: 15 }, reloaded],
      ["the view closed: the reload wholesale", false, { workspaceRoots: ["/a", "/kept"] }, reloaded],
    ];
    for (const [name, view, changes, expected] of cases) {
      const after = reduce(edit(loaded(view), changes), { type: "settingsLoaded", settings: reloaded });
      expect(after.settings, name).toEqual(expected);
      expect(after.settingsBase, name).toEqual(reloaded);
    }
  });

  it("keeps the edits through a second reload and drops them once saved", () => {
    const file = makeSettings({ scanIntervalMinutes: 15 });
    let state = run(
      start,
      { type: "startupSettingsLoaded", settings: file },
      { type: "patch", patch: { showSettings: true } },
      { type: "patch", patch: { settings: { ...file, scanIntervalMinutes: 42 } } },
      { type: "settingsLoaded", settings: file },
      { type: "settingsLoaded", settings: { ...file, language: "es" } },
    );
    expect(state.settings).toEqual({ ...file, scanIntervalMinutes: 42, language: "es" });
    const saved = { ...file, scanIntervalMinutes: 42, language: "es" };
    state = run(state, { type: "startupSettingsLoaded", settings: saved }, { type: "settingsLoaded", settings: { ...saved, scanIntervalMinutes: 60 } });
    expect(state.settings?.scanIntervalMinutes, "nothing unsaved is left to keep").toBe(60);
  });

  it("never selects a locked item by toggle", () => {
    const cases: [string, ReturnType<typeof makeItem>, boolean][] = [
      ["free item", makeItem("a"), true],
      ["active session", makeItem("b", { sessionState: "active" }), false],
      ["pinned item", makeItem("c", { isPinned: true }), false],
    ];
    for (const [name, item, selectable] of cases) {
      const after = reduce(start, { type: "toggleSelected", item });
      expect(after.selected.has(item.id), name).toBe(selectable);
    }
    const twice = run(start, { type: "toggleSelected", item: makeItem("a") }, { type: "toggleSelected", item: makeItem("a") });
    expect(twice.selected.size).toBe(0);
  });

  it("drops vanished and newly locked ids when a report arrives by event", () => {
    const before = run(start, { type: "select", ids: ["keep", "gone", "now-active", "now-pinned"] }, { type: "patch", patch: { scanning: true } });
    const report = makeReport([
      makeItem("keep"),
      makeItem("now-active", { sessionState: "active" }),
      makeItem("now-pinned", { isPinned: true }),
    ]);
    const after = reduce(before, { type: "reportArrived", report });
    expect([...after.selected]).toEqual(["keep"]);
    expect(after.report).toBe(report);
    expect(after.scanning).toBe(false);
  });

  it("after a manual scan follows the drawer's item by id or closes the drawer", () => {
    const open = run(start, { type: "xrayOpened", item: makeItem("x", { sizeBytes: 1 }) });
    const kept = reduce(open, { type: "manualScanSucceeded", report: makeReport([makeItem("x", { sizeBytes: 2 })]), now: 500 });
    expect(kept.xrayItem?.sizeBytes).toBe(2);
    expect(kept.now).toBe(500);
    const closed = reduce(open, { type: "manualScanSucceeded", report: makeReport([makeItem("y")]), now: 500 });
    expect(closed.xrayItem).toBeNull();
  });

  it("applies an inspection only to the item that is open", () => {
    const result = { path: "/p", totalFiles: 1, totalDirs: 0, topEntries: [] };
    const a = makeItem("a");
    const b = makeItem("b");
    const cases: [string, UiState, UiAction, boolean][] = [
      ["answer for the open item", run(start, { type: "xrayOpened", item: a }), { type: "xrayAnswered", itemId: "a", path: a.path, result }, true],
      ["late answer for another item", run(start, { type: "xrayOpened", item: a }, { type: "xrayOpened", item: b }), { type: "xrayAnswered", itemId: "a", path: a.path, result }, false],
      ["answer after the drawer closed", run(start, { type: "xrayOpened", item: a }, { type: "xrayClosed" }), { type: "xrayAnswered", itemId: "a", path: a.path, result }, false],
    ];
    for (const [name, state, action, applied] of cases) {
      const after = reduce(state, action);
      expect(after.xrayResult !== null, name).toBe(applied);
      if (!applied) expect(after, name).toBe(state);
    }
  });

  it("drops exactly the pinned path from the selection", () => {
    const report = makeReport([
      makeItem("a", { path: "/w/Repo" }),
      makeItem("b", { path: "/w/repo" }),
      makeItem("c", { path: "/w/Repo/" }),
      makeItem("d", { path: "/w/Repo" }),
    ]);
    const before = run(start, { type: "storedReportLoaded", report }, { type: "select", ids: ["a", "b", "c", "d"] });
    const after = reduce(before, { type: "pinToggled", path: "/w/Repo", settings: makeSettings() });
    expect([...after.selected].sort()).toEqual(["b", "c"]);
  });
});
