import { describe, expect, it } from "vitest";
import { isLocked, pruneSelection, toggleSelection } from "../../src/scan/selection";
import type { ScanItem } from "../../src/types";
import { makeItem, makeReport } from "../support/fixtures";

describe("isLocked", () => {
  // The back end refuses pinned and protected items, so the page never offers them.
  const cases: [string, Partial<ScanItem>, boolean][] = [
    ["a free cache", {}, false],
    ["an active session", { sessionState: "active", riskLevel: "protected_active" }, true],
    ["a pinned item", { isPinned: true, sessionState: "protected", riskLevel: "protected_active" }, true],
    ["a repository's permanent checkout", { category: "worktree", sessionState: "protected", riskLevel: "protected_active", isPermanentBranch: true }, true],
    ["a protected item of any state", { riskLevel: "protected_active", sessionState: "needs_review" }, true],
    ["a permanent branch without the protected risk", { category: "worktree", isPermanentBranch: true }, true],
    ["a dirty worktree (caution)", { category: "worktree", riskLevel: "caution_backup", isDirty: true }, false],
    ["an inactive session with a reason", { sessionState: "inactive_session", activeReason: "was open" }, false],
  ];
  for (const [name, fields, locked] of cases) {
    it(name, () => {
      const item = makeItem("x", fields);
      expect(isLocked(item)).toBe(locked);
      expect(toggleSelection(new Set(), item).has("x")).toBe(!locked);
    });
  }

  it("drops a checkout that became protected from the selection when a report arrives", () => {
    const main = makeItem("main", { category: "worktree", riskLevel: "protected_active", sessionState: "protected", isPermanentBranch: true });
    const free = makeItem("free");
    expect([...pruneSelection(new Set(["main", "free"]), makeReport([main, free]))]).toEqual(["free"]);
  });
});
