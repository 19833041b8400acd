import { describe, expect, it } from "vitest";
import { applyPreset, kPresetRules, oneClickDietIds, type PresetName } from "../../src/scan/presets";
import type { ScanItem } from "../../src/types";
import { makeItem, makeReport } from "../support/fixtures";

describe("preset rules", () => {
  const cases: [string, Partial<ScanItem>, Record<PresetName, boolean>][] = [
    ["safe, auto-selectable", { riskLevel: "safe_zero_loss", safeToAutoSelect: true }, { express: true, recommended: true, deep: true }],
    ["safe, not auto-selectable", { riskLevel: "safe_zero_loss", safeToAutoSelect: false }, { express: false, recommended: true, deep: true }],
    ["history 168 h, auto-selectable", { riskLevel: "history_old", safeToAutoSelect: true, ageHours: 168 }, { express: false, recommended: true, deep: false }],
    ["history 167.9 h, auto-selectable", { riskLevel: "history_old", safeToAutoSelect: true, ageHours: 167.9 }, { express: false, recommended: false, deep: false }],
    ["history 168 h, not auto-selectable", { riskLevel: "history_old", safeToAutoSelect: false, ageHours: 168 }, { express: false, recommended: false, deep: false }],
    ["history 719.9 h", { riskLevel: "history_old", safeToAutoSelect: false, ageHours: 719.9 }, { express: false, recommended: false, deep: false }],
    ["history 720 h", { riskLevel: "history_old", safeToAutoSelect: false, ageHours: 720 }, { express: false, recommended: false, deep: true }],
    ["caution", { riskLevel: "caution_backup", safeToAutoSelect: true, ageHours: 5000 }, { express: false, recommended: false, deep: false }],
    ["protected", { riskLevel: "protected_active", safeToAutoSelect: true, ageHours: 5000 }, { express: false, recommended: false, deep: false }],
  ];
  for (const [name, fields, expected] of cases) {
    it(name, () => {
      const item = makeItem("x", fields);
      for (const preset of ["express", "recommended", "deep"] as const) {
        expect(kPresetRules[preset](item), `${name} ${preset}`).toBe(expected[preset]);
      }
    });
  }
});

describe("applyPreset", () => {
  const free = makeItem("free", { category: "cache" });
  const pinned = makeItem("pinned", { category: "cache", isPinned: true });
  const active = makeItem("active", { category: "cache", sessionState: "active" });
  const other = makeItem("other", { category: "session_data", sizeBytes: 2048 });
  const report = makeReport([free, pinned, active, other]);

  it("picks the unlocked matches among the shown items and replaces the selection", () => {
    expect(applyPreset("express", [free, pinned, active], report)).toEqual({ kind: "shown", ids: ["free"] });
  });

  it("falls back to the whole report when nothing shown matches", () => {
    expect(applyPreset("express", [pinned, active], report)).toEqual({ kind: "crossTab", ids: ["free", "other"], totalBytes: 3048 });
  });

  it("finds none when every match is locked, and none without a report", () => {
    expect(applyPreset("express", [], makeReport([pinned, active]))).toEqual({ kind: "none" });
    expect(applyPreset("deep", [], null)).toEqual({ kind: "none" });
  });
});

describe("oneClickDietIds", () => {
  it("takes every unlocked heavy worktree of the report", () => {
    const report = makeReport([
      makeItem("heavy", { category: "worktree", heavyArtifactsBytes: 10 }),
      makeItem("light", { category: "worktree", heavyArtifactsBytes: 0 }),
      makeItem("cache", { category: "cache", heavyArtifactsBytes: 10 }),
      makeItem("pinned", { category: "worktree", heavyArtifactsBytes: 10, isPinned: true }),
      makeItem("active", { category: "worktree", heavyArtifactsBytes: 10, sessionState: "active" }),
      makeItem("main", { category: "worktree", heavyArtifactsBytes: 10, sessionState: "protected", riskLevel: "protected_active", isPermanentBranch: true }),
    ]);
    expect(oneClickDietIds(report)).toEqual(["heavy"]);
    expect(oneClickDietIds(null)).toEqual([]);
  });
});
