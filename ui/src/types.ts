// The back end's records as the page receives them in command results and event payloads.

export type AppKind = "claude" | "cursor" | "antigravity" | "codex_chat_gpt" | "hermes" | "git_workspace";
export type ItemCategory = "worktree" | "orphaned_git_meta" | "session_data" | "archived_history" | "cache";
export type SessionState = "active" | "orphaned" | "inactive_session" | "safe_cache" | "needs_review" | "protected";
export type RiskLevel = "safe_zero_loss" | "history_old" | "caution_backup" | "protected_active";
export type DeleteMode = "recycle_bin" | "permanent";

export const kRiskLevels: readonly RiskLevel[] = ["safe_zero_loss", "history_old", "caution_backup", "protected_active"];

/** One removable thing found by a scan. Optional values arrive as null. */
export interface ScanItem {
  id: string;
  app: AppKind;
  appLabel: string;
  category: ItemCategory;
  sessionState: SessionState;
  riskLevel: RiskLevel;
  impactCode: string;
  name: string;
  path: string;
  sizeBytes: number;
  lastModifiedEpoch: number;
  ageHours: number;
  sessionId: string | null;
  sessionNote: string;
  parentRepo: string | null;
  branch: string | null;
  isDirty: boolean | null;
  isMerged: boolean | null;
  unpushedCommits: number | null;
  githubRepo: string | null;
  prNumber: number | null;
  prState: string | null;
  prTitle: string | null;
  prUrl: string | null;
  heavyArtifactsBytes: number;
  isPinned: boolean;
  isPermanentBranch: boolean;
  safeToAutoSelect: boolean;
  activeReason: string | null;
}

/** What a scan found of one tool. */
export interface AppSummary {
  app: AppKind;
  label: string;
  detectedPaths: string[];
  processRunning: boolean;
  activeSessionsCount: number;
  totalItems: number;
  reclaimableBytes: number;
}

/** An agent session the scan saw, running or not. */
export interface ActiveSession {
  app: AppKind;
  appLabel: string;
  sessionId: string;
  pid: number | null;
  cwd: string | null;
  name: string | null;
  status: string;
  isRunning: boolean;
}

/** The result of one scan; `items` in the scanner's order. */
export interface ScanReport {
  scannedAtEpoch: number;
  durationMs: number;
  apps: AppSummary[];
  activeSessions: ActiveSession[];
  items: ScanItem[];
  totalReclaimableBytes: number;
  safeReclaimableBytes: number;
  dietReclaimableBytes: number;
  workspaceRoots: string[];
  ghAvailable: boolean;
  ghUser: string | null;
}

/** The persisted settings, as the back end reads and writes them. */
export interface AppSettings {
  workspaceRoots: string[];
  pinnedPaths: string[];
  scanIntervalMinutes: number;
  staleHoursThreshold: number;
  useRecycleBin: boolean;
  launchOnStartup: boolean;
  startMinimizedToTray: boolean;
  githubIntegrationEnabled: boolean;
  alertThresholdGb: number;
  autoCleanSafeCaches: boolean;
  autoCleanCacheDays: number;
  language: string;
  totalSavedBytes: number;
  totalFreedDiskBytes: number;
  totalTrashedBytes: number;
  legacyMigrated: boolean;
}

/** One automatic cleaning of safe caches. */
export interface AutoCleanEntry {
  timestampEpoch: number;
  succeeded: number;
  failed: number;
  totalFreedBytes: number;
  mode: DeleteMode;
  itemNames: string[];
}

export interface CleanupOutcome {
  id: string;
  path: string;
  success: boolean;
  freedBytes: number;
  error: string | null;
}

/** What a removal or a diet did, one outcome per item handled. */
export interface CleanupResult {
  totalRequested: number;
  succeeded: number;
  failed: number;
  totalFreedBytes: number;
  outcomes: CleanupOutcome[];
  warnings?: string[];
}

export interface InspectEntry {
  name: string;
  path: string;
  sizeBytes: number;
  isDir: boolean;
}

/** An X-Ray of one folder: totals below it and its largest direct children. */
export interface InspectResult {
  path: string;
  totalFiles: number;
  totalDirs: number;
  topEntries: InspectEntry[];
}

/** How to connect an agent to this installation. */
export interface AgentIntegrationInfo {
  exePath: string;
  mcpJson: string;
  cliSummaryCmd: string;
  isStoreManaged: boolean;
}

/** The network services this build was made with; without one, its buttons stay disabled. */
export interface BuildServices {
  /** Tickets can be sent to a support service. */
  supportService: boolean;
  /** An update feed (and its signing key) can be asked for new releases. */
  updateFeed: boolean;
}

/** Another installation of the program found beside the running one. */
export interface DuplicateInstallWarning {
  activePath: string;
  activeOrigin: string;
  duplicatePath: string;
  duplicateOrigin: string;
  message: string;
}

/** The answer of an update check. */
export interface UpdateCheckResult {
  available: boolean;
  currentVersion: string;
  version: string | null;
  body: string | null;
  managedByStore: boolean;
}
