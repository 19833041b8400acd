import { describe, expect, it } from "vitest";
import { historyHeadline, shownHistory } from "../../src/settings/history_rows";
import type { AutoCleanEntry } from "../../src/types";

function entry(timestampEpoch: number, overrides: Partial<AutoCleanEntry> = {}): AutoCleanEntry {
  return { timestampEpoch, succeeded: 3, failed: 0, totalFreedBytes: 1536, mode: "recycle_bin", itemNames: [], ...overrides };
}

describe("auto-clean history rows", () => {
  it("shows the newest six of a longer list, in the order given", () => {
    const history = Array.from({ length: 20 }, (_, index) => entry(2000 - index));
    expect(shownHistory(history).map((row) => row.timestampEpoch)).toEqual([2000, 1999, 1998, 1997, 1996, 1995]);
    expect(shownHistory([entry(1)])).toHaveLength(1);
    expect(shownHistory([])).toEqual([]);
  });

  it("writes the count, the size and the mode as it comes", () => {
    const cases: ReadonlyArray<readonly [Partial<AutoCleanEntry>, string]> = [
      [{}, "3 OK · 2 KB (recycle_bin)"],
      [{ succeeded: 0, totalFreedBytes: 0, mode: "permanent" }, "0 OK · 0 B (permanent)"],
      [{ succeeded: 12, totalFreedBytes: 1_073_741_824 }, "12 OK · 1.00 GB (recycle_bin)"],
    ];
    for (const [overrides, expected] of cases) {
      expect(historyHeadline(entry(1, overrides)), expected).toBe(expected);
    }
  });
});
