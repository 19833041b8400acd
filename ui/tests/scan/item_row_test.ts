import { describe, expect, it } from "vitest";
import { sameItem } from "../../src/scan/ItemRow";
import type { ScanItem } from "../../src/types";
import { makeItem } from "../support/fixtures";

describe("sameItem", () => {
  const item = makeItem("a", { branch: "main", prNumber: 7, isPinned: false });

  it("takes a rescan's copy of an unchanged item as the same", () => {
    expect(sameItem(item, { ...item })).toBe(true);
  });

  // Any one value that changes must redraw the row.
  const changes: [string, Partial<ScanItem>][] = [
    ["pinned", { isPinned: true }],
    ["now active", { sessionState: "active" }],
    ["new size", { sizeBytes: item.sizeBytes + 1 }],
    ["branch gone", { branch: null }],
    ["pull request state", { prState: "MERGED" }],
    ["renamed", { name: `${item.name} ` }],
  ];
  it.each(changes)("sees a change: %s", (_, change) => {
    expect(sameItem(item, { ...item, ...change })).toBe(false);
  });

  it("sees a value the other item lacks", () => {
    const { activeReason: _, ...without } = item;
    expect(sameItem(without as ScanItem, item)).toBe(false);
    expect(sameItem(item, without as ScanItem)).toBe(false);
  });
});
