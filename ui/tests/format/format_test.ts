import { describe, expect, it } from "vitest";
import { formatAge, formatBytes, formatLastScan, impactText } from "../../src/format/format";
import { formatError } from "../../src/format/format_error";
import { kTextTables } from "../../src/i18n/language";

const en = kTextTables.en;
const pt = kTextTables["pt-BR"];

describe("formatBytes", () => {
  const cases: [number, string][] = [
    [0, "0 B"],
    [-5, "0 B"],
    [Number.NaN, "0 B"],
    [1, "1 B"],
    [1023, "1023 B"],
    [1024, "1 KB"],
    [1536, "2 KB"],
    [1_048_575, "1024 KB"],
    [1_048_576, "1.0 MB"],
    [1_073_741_823, "1024.0 MB"],
    [1_073_741_824, "1.00 GB"],
    [5 * 1024 ** 4, "5120.00 GB"],
  ];
  for (const [bytes, expected] of cases) {
    it(`${bytes} → ${expected}`, () => expect(formatBytes(bytes), String(bytes)).toBe(expected));
  }
});

describe("formatAge", () => {
  const cases: [number, string][] = [
    [0, en.ageLessHour],
    [0.5, en.ageLessHour],
    [-3, en.ageLessHour],
    [1, en.ageHours(1)],
    [23.9, en.ageHours(23)],
    [24, en.ageDays(1)],
    [719, en.ageDays(29)],
    [720, en.ageMonths(1)],
    [1439, en.ageMonths(1)],
    [1440, en.ageMonths(2)],
  ];
  for (const [hours, expected] of cases) {
    it(`${hours} h → ${expected}`, () => expect(formatAge(hours, en), String(hours)).toBe(expected));
  }
  it("uses the table it is given", () => expect(formatAge(30, pt)).toBe("há 1d"));
});

describe("formatLastScan", () => {
  const now = 1_700_000_000;
  const cases: [string, number, string][] = [
    ["same second", now, "Last scan: just now"],
    ["59 seconds old", now - 59, "Last scan: just now"],
    ["61 seconds old", now - 61, "Last scan: 1m ago"],
    ["three hours stay minutes", now - 3 * 3600, "Last scan: 180m ago"],
    ["in the future", now + 500, "Last scan: just now"],
  ];
  for (const [name, scanned, expected] of cases) {
    it(name, () => expect(formatLastScan(scanned, now, en), name).toBe(expected));
  }
  it("speaks the current language", () => expect(formatLastScan(now - 120, now, pt)).toBe("Varredura: há 2 min"));
});

describe("impactText", () => {
  const cases: [string, { impactCode: string; sessionNote: string; appLabel: string }, string][] = [
    ["known code", { impactCode: "pinned", sessionNote: "note", appLabel: "X" }, en.impacts.pinned],
    [
      "app placeholder filled",
      { impactCode: "app_running_lock", sessionNote: "", appLabel: "Cursor" },
      "Cursor is running and holding these files open. Close the application before cleaning.",
    ],
    ["unknown code falls back to the note", { impactCode: "nope", sessionNote: "plain note", appLabel: "X" }, "plain note"],
    [
      "only the first {app} of the note",
      { impactCode: "", sessionNote: "{app} then {app}", appLabel: "Codex" },
      "Codex then {app}",
    ],
    ["a label with $ signs stays literal", { impactCode: "", sessionNote: "{app}!", appLabel: "$&$1" }, "$&$1!"],
    ["inherited names are no codes", { impactCode: "toString", sessionNote: "fallback", appLabel: "X" }, "fallback"],
  ];
  for (const [name, item, expected] of cases) {
    it(name, () => expect(impactText(item, en), name).toBe(expected));
  }
});

describe("formatError", () => {
  const cases: [string, unknown, string][] = [
    ["a key", "ERR_SCAN_FAILED", en.errors.ERR_SCAN_FAILED],
    ["a key with blanks around it", "  ERR_NO_SCAN\n", en.errors.ERR_NO_SCAN],
    ["a sentence stays", "Path not found on disk", "Path not found on disk"],
    ["a sentence is trimmed", "  Folder dialog error: x  ", "Folder dialog error: x"],
    ["a key in other letter case is no key", "err_no_scan", "err_no_scan"],
    ["nothing", undefined, ""],
    ["null", null, ""],
    ["empty", "", ""],
    ["an Error object", new Error("ERR_CLEAN_FAILED"), en.errors.ERR_CLEAN_FAILED],
    ["inherited names are no keys", "constructor", "constructor"],
  ];
  for (const [name, err, expected] of cases) {
    it(name, () => expect(formatError(err, en), name).toBe(expected));
  }
  it("speaks the table it is given", () => expect(formatError("ERR_RATE_LIMITED", pt)).toBe(pt.errors.ERR_RATE_LIMITED));
});
