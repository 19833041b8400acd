// Records for the page's tests: items, reports and settings with plain defaults and overrides.
import type { AppSettings, ScanItem, ScanReport } from "../../src/types";

/** A removable, unlocked cache item; `overrides` replace any field. */
export function makeItem(id: string, overrides: Partial<ScanItem> = {}): ScanItem {
  return {
    id,
    app: "claude",
    appLabel: "Claude",
    category: "cache",
    sessionState: "safe_cache",
    riskLevel: "safe_zero_loss",
    impactCode: "cache_regenerable",
    name: id,
    path: `/home/u/.cache/${id}`,
    sizeBytes: 1000,
    lastModifiedEpoch: 0,
    ageHours: 10,
    sessionId: null,
    sessionNote: "",
    parentRepo: null,
    branch: null,
    isDirty: null,
    isMerged: null,
    unpushedCommits: null,
    githubRepo: null,
    prNumber: null,
    prState: null,
    prTitle: null,
    prUrl: null,
    heavyArtifactsBytes: 0,
    isPinned: false,
    isPermanentBranch: false,
    safeToAutoSelect: true,
    activeReason: null,
    ...overrides,
  };
}

/** A report holding `items` in the order given. */
export function makeReport(items: ScanItem[], overrides: Partial<ScanReport> = {}): ScanReport {
  return {
    scannedAtEpoch: 1_700_000_000,
    durationMs: 120,
    apps: [],
    activeSessions: [],
    items,
    totalReclaimableBytes: items.reduce((sum, item) => sum + item.sizeBytes, 0),
    safeReclaimableBytes: 0,
    dietReclaimableBytes: 0,
    workspaceRoots: [],
    ghAvailable: true,
    ghUser: null,
    ...overrides,
  };
}

/** The back end's default settings with `overrides`. */
export function makeSettings(overrides: Partial<AppSettings> = {}): AppSettings {
  return {
    workspaceRoots: [],
    pinnedPaths: [],
    scanIntervalMinutes: 15,
    staleHoursThreshold: 24,
    useRecycleBin: true,
    launchOnStartup: false,
    startMinimizedToTray: false,
    githubIntegrationEnabled: true,
    alertThresholdGb: 3,
    autoCleanSafeCaches: false,
    autoCleanCacheDays: 7,
    language: "en",
    totalSavedBytes: 0,
    totalFreedDiskBytes: 0,
    totalTrashedBytes: 0,
    legacyMigrated: false,
    ...overrides,
  };
}
