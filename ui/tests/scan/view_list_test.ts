import { describe, expect, it } from "vitest";
import { selectionFigures, tabCounts, viewList, type ListFilters } from "../../src/scan/view_list";
import { makeItem, makeReport } from "../support/fixtures";

const kNoFilters: ListFilters = { tab: "all", appFilter: null, riskFilter: "all", sort: "size", reviewOnly: false, search: "" };

const report = makeReport(
  [
    makeItem("wt", { category: "worktree", app: "git_workspace", riskLevel: "caution_backup", branch: "feature/Login", sizeBytes: 500, ageHours: 5 }),
    makeItem("meta", { category: "orphaned_git_meta", riskLevel: "safe_zero_loss", sizeBytes: 10, ageHours: 900 }),
    makeItem("sess", { category: "session_data", app: "cursor", appLabel: "Cursor", riskLevel: "history_old", sizeBytes: 300, ageHours: 50 }),
    makeItem("cache", { category: "cache", riskLevel: "safe_zero_loss", sizeBytes: 300, ageHours: 80 }),
    makeItem("hist", { category: "archived_history", app: "codex_chat_gpt", riskLevel: "history_old", sizeBytes: 40, ageHours: 900, prTitle: "Fix BUG" }),
    makeItem("prot", { category: "worktree", riskLevel: "protected_active", sizeBytes: 300, ageHours: 80, githubRepo: "org/repo" }),
  ],
  { activeSessions: [{ app: "claude", appLabel: "Claude", sessionId: "s", pid: 1, cwd: null, name: null, status: "x", isRunning: false }] },
);

function ids(filters: Partial<ListFilters>): string[] {
  return viewList(report, { ...kNoFilters, ...filters }).map((item) => item.id);
}

describe("viewList", () => {
  const cases: [string, Partial<ListFilters>, string[]][] = [
    ["size order: equal sizes by age, then report order", {}, ["wt", "cache", "prot", "sess", "hist", "meta"]],
    ["age order: equal ages by size, then report order", { sort: "age" }, ["hist", "meta", "cache", "prot", "sess", "wt"]],
    ["risk order", { sort: "risk" }, ["cache", "meta", "sess", "hist", "wt", "prot"]],
    ["worktrees tab takes orphaned metadata too", { tab: "worktrees" }, ["wt", "prot", "meta"]],
    ["sessions tab", { tab: "sessions" }, ["sess"]],
    ["caches tab", { tab: "caches" }, ["cache"]],
    ["history tab", { tab: "history" }, ["hist"]],
    ["the live tab filters nothing itself", { tab: "active" }, ["wt", "cache", "prot", "sess", "hist", "meta"]],
    ["app filter", { appFilter: "cursor" }, ["sess"]],
    ["risk filter", { riskFilter: "history_old" }, ["sess", "hist"]],
    ["review only", { reviewOnly: true }, ["wt", "sess", "hist"]],
    ["search in capitals with blanks finds a lower-case branch", { search: "  FEATURE/login " }, ["wt"]],
    ["search reads the PR title", { search: "fix bug" }, ["hist"]],
    ["search reads the repository", { search: "org/repo" }, ["prot"]],
    ["search reads the app label", { search: "cursor" }, ["sess"]],
    ["the badge texts are not searched", { search: "github pr" }, []],
    ["filters combine", { tab: "worktrees", reviewOnly: true }, ["wt"]],
  ];
  for (const [name, filters, expected] of cases) {
    it(name, () => expect(ids(filters), name).toEqual(expected));
  }

  it("is empty without a report", () => expect(viewList(null, kNoFilters)).toEqual([]));
});

describe("tabCounts", () => {
  it("counts the whole report whatever the filters", () => {
    expect(tabCounts(report)).toEqual({ all: 6, worktrees: 3, sessions: 1, caches: 1, history: 1, active: 1 });
  });
  it("is all zero without a report", () => {
    expect(tabCounts(null)).toEqual({ all: 0, worktrees: 0, sessions: 0, caches: 0, history: 0, active: 0 });
  });
});

describe("selectionFigures", () => {
  it("sums the selected items in report order and ignores unknown ids", () => {
    const items = [
      makeItem("a", { category: "worktree", heavyArtifactsBytes: 70, sizeBytes: 100, isDirty: true }),
      makeItem("b", { category: "cache", heavyArtifactsBytes: 5, sizeBytes: 10 }),
      makeItem("c", { category: "worktree", heavyArtifactsBytes: 0, sizeBytes: 1, isDirty: true }),
      makeItem("d", { category: "worktree", heavyArtifactsBytes: 30, sizeBytes: 1000, isDirty: false }),
    ];
    const figures = selectionFigures(makeReport(items), new Set(["d", "ghost", "a", "b", "c"]));
    expect(figures.items.map((item) => item.id)).toEqual(["a", "b", "c", "d"]);
    expect(figures.totalBytes).toBe(1111);
    expect(figures.dietItems.map((item) => item.id)).toEqual(["a", "d"]);
    expect(figures.dietBytes).toBe(100);
    expect(figures.dirtyCount).toBe(2);
  });
});
