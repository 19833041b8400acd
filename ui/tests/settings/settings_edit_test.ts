import { describe, expect, it } from "vitest";
import { addPickedRoot, addRoot, coerceNumber, kNumberRules, removePin, removeRoot, withNumberText, type NumberField } from "../../src/settings/settings_edit";
import { makeSettings } from "../support/fixtures";

describe("number fields", () => {
  const cases: ReadonlyArray<readonly [string, NumberField, string, number]> = [
    ["interval cleared", "scanIntervalMinutes", "", 15],
    ["interval zero", "scanIntervalMinutes", "0", 15],
    ["interval negative", "scanIntervalMinutes", "-3", 1],
    ["interval above the stepper's maximum", "scanIntervalMinutes", "5000", 5000],
    ["interval fraction stays", "scanIntervalMinutes", "2.5", 2.5],
    ["interval no number", "scanIntervalMinutes", "abc", 15],
    ["interval with blanks", "scanIntervalMinutes", " 30 ", 30],
    ["hours cleared", "staleHoursThreshold", "", 24],
    ["hours zero", "staleHoursThreshold", "0", 24],
    ["hours negative", "staleHoursThreshold", "-1", 1],
    ["hours above maximum", "staleHoursThreshold", "9999", 9999],
    ["alert cleared", "alertThresholdGb", "", 0],
    ["alert negative", "alertThresholdGb", "-1", 0],
    ["alert half", "alertThresholdGb", "0.5", 0.5],
    ["alert zero", "alertThresholdGb", "0", 0],
    ["days cleared", "autoCleanCacheDays", "", 7],
    ["days zero", "autoCleanCacheDays", "0", 7],
    ["days negative", "autoCleanCacheDays", "-20", 1],
    ["days above maximum", "autoCleanCacheDays", "400", 400],
    ["days fraction", "autoCleanCacheDays", "3.5", 3.5],
    ["days fraction below the floor", "autoCleanCacheDays", "0.2", 1],
  ];
  for (const [name, field, text, expected] of cases) {
    it(name, () => {
      expect(coerceNumber(text, kNumberRules[field]), name).toBe(expected);
      const before = makeSettings({ totalTrashedBytes: 99, legacyMigrated: true });
      const after = withNumberText(before, field, text);
      expect(after[field], name).toBe(expected);
      expect({ ...after, [field]: before[field] }, name).toEqual(before);
      expect(before, "the old copy is untouched").toEqual(makeSettings({ totalTrashedBytes: 99, legacyMigrated: true }));
    });
  }
});

describe("workspace roots and pins", () => {
  it("adds a typed root trimmed, only once, and empties the input", () => {
    const cases: ReadonlyArray<readonly [string, string[], string, string[], string]> = [
      ["new root trimmed", ["/a"], "  /work/b \t", ["/a", "/work/b"], ""],
      ["root already listed", ["/a"], " /a ", ["/a"], ""],
      ["only blanks", ["/a"], "   ", ["/a"], "   "],
      ["empty", [], "", [], ""],
      ["other letter case is another root", ["/A"], "/a", ["/A", "/a"], ""],
      ["the file system's root", [], "/", ["/"], ""],
    ];
    for (const [name, roots, input, expectedRoots, expectedInput] of cases) {
      const result = addRoot(makeSettings({ workspaceRoots: roots }), input);
      expect(result.settings.workspaceRoots, name).toEqual(expectedRoots);
      expect(result.input, name).toBe(expectedInput);
      expect(result.refused, name).toBeNull();
    }
  });

  it("refuses a typed root that is not absolute and keeps the input", () => {
    const cases: ReadonlyArray<readonly [string, string, string]> = [
      ["a drive path", "D:\\Projects", "D:\\Projects"],
      ["a relative path", " work/app ", "work/app"],
      ["a home shorthand", "~/code", "~/code"],
      ["a dot path", "./x", "./x"],
      ["a blank before the slash is trimmed, not refused", "  /ok", ""],
    ];
    for (const [name, input, refused] of cases) {
      const settings = makeSettings({ workspaceRoots: ["/a"] });
      const result = addRoot(settings, input);
      if (refused === "") {
        expect(result.refused, name).toBeNull();
        continue;
      }
      expect(result.refused, name).toBe(refused);
      expect(result.settings, name).toBe(settings);
      expect(result.input, name).toBe(input);
    }
  });

  it("adds a picked folder only when it is new", () => {
    const settings = makeSettings({ workspaceRoots: ["/a"] });
    const cases: ReadonlyArray<readonly [string, string | null | undefined, string[] | null]> = [
      ["new folder", "/b", ["/a", "/b"]],
      ["cancelled", null, null],
      ["no answer", undefined, null],
      ["empty path", "", null],
      ["already listed", "/a", null],
      ["differs in case", "/A", ["/a", "/A"]],
    ];
    for (const [name, picked, expected] of cases) {
      expect(addPickedRoot(settings, picked)?.workspaceRoots ?? null, name).toEqual(expected);
    }
  });

  it("removes every identical entry and keeps entries that differ in case", () => {
    const settings = makeSettings({ workspaceRoots: ["/a", "/A", "/a", "/b"], pinnedPaths: ["/p", "/P", "/p"] });
    expect(removeRoot(settings, "/a").workspaceRoots).toEqual(["/A", "/b"]);
    expect(removePin(settings, "/p").pinnedPaths).toEqual(["/P"]);
    expect(removeRoot(settings, "/missing").workspaceRoots).toEqual(["/a", "/A", "/a", "/b"]);
  });
});
