import { describe, expect, it } from "vitest";
import { startPage, type FocusSource } from "../../src/app/startup";
import { kTextTables } from "../../src/i18n/language";
import { FakeBackend, settle } from "../support/fake_backend";
import { makeItem, makeReport, makeSettings } from "../support/fixtures";

class FakeFocus implements FocusSource {
  readonly listeners = new Set<() => void>();
  addFocusListener(listener: () => void) {
    this.listeners.add(listener);
  }
  removeFocusListener(listener: () => void) {
    this.listeners.delete(listener);
  }
  fire() {
    for (const listener of this.listeners) listener();
  }
}

function started(backend = new FakeBackend()) {
  const page = backend.page();
  const focus = new FakeFocus();
  const run = startPage(page, focus);
  return { backend, page, focus, run, state: () => page.store.getState() };
}

const en = kTextTables.en;

describe("start-up", () => {
  it("subscribes to the four events at once, before any answer", async () => {
    const { backend } = started();
    await settle();
    expect(backend.commands()).toEqual(["get_settings"]);
    for (const event of ["scan-updated", "settings-updated", "duplicate-install", "auto-clean-completed"]) {
      expect(backend.listeners(event), event).toBe(1);
    }
  });

  it("shows a stored report without scanning", async () => {
    const { backend, state } = started();
    await backend.answer("get_settings", makeSettings({ useRecycleBin: false }));
    expect(state().deleteMode).toBe("permanent");
    expect(backend.commands()).toEqual([
      "get_settings",
      "get_agent_integration_info",
      "get_build_services",
      "get_auto_clean_history",
      "get_duplicate_install_warning",
      "get_last_scan",
    ]);
    const report = makeReport([makeItem("a")]);
    await backend.answer("get_last_scan", report);
    expect(state().report).toBe(report);
    expect(state().scanning).toBe(false);
    expect(backend.commands()).not.toContain("scan_now");
  });

  it("without a stored report runs exactly one scan, ended by its answer", async () => {
    const { backend, state } = started();
    await backend.answer("get_settings", makeSettings());
    await backend.answer("get_last_scan", null);
    expect(state().scanning).toBe(true);
    expect(state().scanError).toBeNull();
    const report = makeReport([makeItem("a")]);
    await backend.answer("scan_now", report);
    expect(state().report).toBe(report);
    expect(state().scanning).toBe(false);
    expect(backend.commands().filter((c) => c === "scan_now")).toHaveLength(1);
  });

  it("takes the scan's report from scan-updated when it comes first", async () => {
    const { backend, state } = started();
    await backend.answer("get_settings", makeSettings());
    await backend.answer("get_last_scan", null);
    const report = makeReport([makeItem("early")]);
    backend.emit("scan-updated", report);
    expect(state().report).toBe(report);
    expect(state().scanning).toBe(false);
  });

  const failures: [string, (b: FakeBackend) => Promise<void>, string][] = [
    ["settings fail", (b) => b.fail("get_settings", "ERR_SETTINGS_LOCK"), en.errors.ERR_SETTINGS_LOCK],
    [
      "last scan fails",
      async (b) => {
        await b.answer("get_settings", makeSettings());
        await b.fail("get_last_scan", "Erro ao ler última varredura");
      },
      "Erro ao ler última varredura",
    ],
    [
      "the scan fails",
      async (b) => {
        await b.answer("get_settings", makeSettings());
        await b.answer("get_last_scan", null);
        await b.fail("scan_now", "ERR_SCAN_FAILED");
      },
      en.errors.ERR_SCAN_FAILED,
    ],
  ];
  for (const [name, script, text] of failures) {
    it(`shows the error panel and a toast when ${name}`, async () => {
      const { backend, state } = started();
      await script(backend);
      expect(state().scanError, name).toBe(text);
      expect(state().toast, name).toEqual({ kind: "err", text });
      expect(state().scanning, name).toBe(false);
      expect(state().report, name).toBeNull();
    });
  }

  it("skips the rest of the load when the settings fail", async () => {
    const { backend, state } = started();
    await backend.fail("get_settings", "boom");
    expect(backend.commands()).toEqual(["get_settings"]);
    expect(state().settings).toBeNull();
  });

  it("translates a start-up failure in the language of the page's web view", async () => {
    const backend = new FakeBackend();
    backend.webTag = "pt-BR";
    const { state } = started(backend);
    await backend.fail("get_settings", "ERR_SETTINGS_LOCK");
    expect(state().scanError).toBe(kTextTables["pt-BR"].errors.ERR_SETTINGS_LOCK);
  });

  it("loads the side data quietly and shows a duplicate warning untranslated", async () => {
    const { backend, state } = started();
    await backend.answer("get_settings", makeSettings());
    await backend.fail("get_agent_integration_info", "x");
    await backend.answer("get_auto_clean_history", [
      { timestampEpoch: 1, succeeded: 1, failed: 0, totalFreedBytes: 1, mode: "recycle_bin", itemNames: [] },
    ]);
    await backend.answer("get_duplicate_install_warning", {
      activePath: "/a",
      activeOrigin: "installer",
      duplicatePath: "/b",
      duplicateOrigin: "portable",
      message: "Outra instalação encontrada",
    });
    expect(state().agentInfo).toBeNull();
    expect(state().autoCleanHistory).toHaveLength(1);
    expect(state().toast).toEqual({ kind: "err", text: "Outra instalação encontrada" });
  });

  it("learns what the build offers; a back end that does not answer leaves it unknown", async () => {
    // (name, answer or failure, services expected)
    const cases: ReadonlyArray<readonly [string, { answer?: unknown; fail?: string }, unknown]> = [
      ["neither", { answer: { supportService: false, updateFeed: false } }, { supportService: false, updateFeed: false }],
      ["both", { answer: { supportService: true, updateFeed: true } }, { supportService: true, updateFeed: true }],
      ["a key missing counts as none", { answer: { updateFeed: true } }, { supportService: false, updateFeed: true }],
      ["unknown command", { fail: "Command get_build_services not found" }, null],
      ["null", { answer: null }, null],
    ];
    for (const [name, reply, expected] of cases) {
      const { backend, state } = started();
      await backend.answer("get_settings", makeSettings());
      if (reply.fail !== undefined) await backend.fail("get_build_services", reply.fail);
      else await backend.answer("get_build_services", reply.answer);
      expect(state().buildServices, name).toEqual(expected);
      expect(state().toast, name).toBeNull();
    }
  });

  it("shows no toast for a duplicate warning without a message, or none at all", async () => {
    for (const warning of [null, { activePath: "", activeOrigin: "", duplicatePath: "", duplicateOrigin: "", message: "" }]) {
      const { backend, state } = started();
      await backend.answer("get_settings", makeSettings());
      await backend.answer("get_duplicate_install_warning", warning);
      expect(state().toast, JSON.stringify(warning)).toBeNull();
    }
  });

  it("reloads the settings on every window focus and stops at teardown", async () => {
    const { backend, focus, run, state } = started();
    await backend.answer("get_settings", makeSettings());
    focus.fire();
    await backend.answer("get_settings", makeSettings({ language: "es" }));
    expect(state().settings?.language).toBe("es");
    focus.fire();
    await backend.fail("get_settings", "ERR_SETTINGS_LOCK");
    expect(state().settings?.language).toBe("es");
    expect(state().toast).toBeNull();
    run.teardown();
    expect(focus.listeners.size).toBe(0);
    expect(backend.unsubscribed).toBe(4);
    expect(backend.listeners("scan-updated")).toBe(0);
  });
});
