import { describe, expect, it } from "vitest";
import { startPage, type FocusSource } from "../../src/app/startup";
import {
  captureViewState,
  readViewState,
  restoredUiState,
  resumeViewState,
  type ScrollPlaces,
  type ViewState,
} from "../../src/app/view_state";
import { initialUiState, type UiState } from "../../src/state/ui_state";
import { FakeBackend, settle } from "../support/fake_backend";
import { makeItem, makeReport, makeSettings } from "../support/fixtures";

const noFocus: FocusSource = { addFocusListener: () => undefined, removeFocusListener: () => undefined };

class FakeScroll implements ScrollPlaces {
  written: Record<string, number> | null = null;
  constructor(private readonly now: Record<string, number> = {}) {}
  read() {
    return { ...this.now };
  }
  write(places: Record<string, number>) {
    this.written = places;
  }
}

/** A page state as a user leaves it: filters, search, a selection, the drawer, settings edits. */
function leftState(overrides: Partial<UiState> = {}): UiState {
  const saved = makeSettings({ language: "en" });
  return {
    ...initialUiState(1),
    tab: "caches",
    appFilter: "cursor",
    riskFilter: "safe_zero_loss",
    sort: "age",
    reviewOnly: true,
    search: "cache",
    selected: new Set(["a", "gone"]),
    focusedIndex: 2,
    deleteMode: "permanent",
    showSettings: true,
    settings: { ...saved, language: "es", scanIntervalMinutes: 45 },
    settingsBase: saved,
    newRootInput: "/srv/typed",
    xrayItem: makeItem("b"),
    report: makeReport([makeItem("a"), makeItem("b")]),
    toast: { kind: "ok", text: "not kept" },
    ...overrides,
  };
}

/** The state as the program hands it over: through its JSON text. */
function handedOver(state: UiState, scroll: Record<string, number> = {}): ViewState {
  const text = JSON.stringify(captureViewState(state, new FakeScroll(scroll)));
  const read = readViewState(JSON.parse(text));
  if (read === null) throw new Error("the captured state does not read back");
  return read;
}

describe("view state", () => {
  it("keeps the view and the settings working copy, and nothing of the data", () => {
    const saved = handedOver(leftState(), { ".list-area": 340 });
    const restored = restoredUiState(initialUiState(5), saved);
    expect(restored).toMatchObject({
      tab: "caches",
      appFilter: "cursor",
      riskFilter: "safe_zero_loss",
      sort: "age",
      reviewOnly: true,
      search: "cache",
      focusedIndex: 2,
      deleteMode: "permanent",
      showSettings: true,
      newRootInput: "/srv/typed",
      report: null,
      toast: null,
      xrayItem: null,
      now: 5,
    });
    expect([...restored.selected]).toEqual(["a", "gone"]);
    expect(restored.settings?.language).toBe("es");
    expect(restored.settingsBase?.language).toBe("en");
    expect(saved.xrayItemId).toBe("b");
    expect(saved.scroll).toEqual({ ".list-area": 340 });
  });

  it("reads nothing from what is no view state, and initial values for fields of the wrong kind", () => {
    for (const value of [null, undefined, 3, "text", [], { version: 99 }]) {
      expect(readViewState(value), JSON.stringify(value) ?? "undefined").toBeNull();
    }
    const odd = readViewState({
      ...JSON.parse(JSON.stringify(captureViewState(leftState(), new FakeScroll()))),
      tab: "nonsense",
      sort: 4,
      selected: ["a", 7, null],
      search: { text: "x" },
      appFilter: "unknown",
      scroll: { ".list-area": "far", ".settings-panel": 20 },
    });
    expect(odd).not.toBeNull();
    const restored = restoredUiState(initialUiState(1), odd as ViewState);
    expect(restored.tab).toBe("all");
    expect(restored.sort).toBe("size");
    expect(restored.search).toBe("");
    expect(restored.appFilter).toBeNull();
    expect([...restored.selected]).toEqual(["a"]);
    expect(odd?.scroll).toEqual({ ".settings-panel": 20 });
  });

  it("gives the new page its selection, drawer, scroll and unsaved edits once the data is there", async () => {
    const backend = new FakeBackend();
    const saved = handedOver(leftState(), { ".list-area": 340 });
    const page = backend.page(restoredUiState(initialUiState(1), saved));
    const scroll = new FakeScroll();
    resumeViewState(page, saved, scroll);
    startPage(page, noFocus);
    await settle();

    // The file changed meanwhile: the user's edits stay, the rest follows the file.
    await backend.answer("get_settings", makeSettings({ language: "en", alertThresholdGb: 9, useRecycleBin: true }));
    const state = () => page.store.getState();
    expect(state().settings).toMatchObject({ language: "es", scanIntervalMinutes: 45, alertThresholdGb: 9 });
    expect(state().deleteMode).toBe("permanent");
    expect(state().showSettings).toBe(true);

    await backend.answer("get_last_scan", makeReport([makeItem("a"), makeItem("b"), makeItem("c")]));
    expect([...state().selected]).toEqual(["a"]);
    expect(state().xrayItem?.id).toBe("b");
    expect(backend.pending("inspect_item_contents").args).toEqual({ path: makeItem("b").path });
    expect(scroll.written).toEqual({ ".list-area": 340 });
  });

  it("keeps the unsaved edits when a settings event comes before the start-up's settings", async () => {
    const backend = new FakeBackend();
    const saved = handedOver(leftState());
    const page = backend.page(restoredUiState(initialUiState(1), saved));
    resumeViewState(page, saved, new FakeScroll());
    startPage(page, noFocus);
    await settle();
    backend.emit("settings-updated", makeSettings({ language: "en", alertThresholdGb: 7 }));
    await backend.answer("get_settings", makeSettings({ language: "en", alertThresholdGb: 8 }));
    expect(page.store.getState().settings).toMatchObject({ language: "es", scanIntervalMinutes: 45, alertThresholdGb: 8 });
    expect(page.store.getState().deleteMode).toBe("permanent");
  });

  it("leaves the drawer closed when its item is gone", async () => {
    const backend = new FakeBackend();
    const saved = handedOver(leftState({ showSettings: false }));
    const page = backend.page(restoredUiState(initialUiState(1), saved));
    resumeViewState(page, saved, new FakeScroll());
    startPage(page, noFocus);
    await backend.answer("get_settings", makeSettings());
    await backend.answer("get_last_scan", makeReport([makeItem("c")]));
    expect(page.store.getState().xrayItem).toBeNull();
    expect(page.store.getState().selected.size).toBe(0);
    expect(backend.commands()).not.toContain("inspect_item_contents");
  });
});
