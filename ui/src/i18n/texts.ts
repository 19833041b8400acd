// The shape of a language's text table: plain texts, templates, the item word pair and the
// four nested maps (errors, risk labels, state labels, impacts).
import type { RiskLevel, SessionState } from "../types";

/** The error strings of the back end that the page translates. */
export type ErrorKey =
  | "ERR_SCAN_FAILED"
  | "ERR_SETTINGS_LOCK"
  | "ERR_NO_SCAN"
  | "ERR_NO_SELECTION"
  | "ERR_NO_DIET_SELECTION"
  | "ERR_CLEAN_FAILED"
  | "ERR_SUPPORT_NETWORK"
  | "ERR_SUPPORT_FAILED"
  | "ERR_RATE_LIMITED"
  /** No folder dialog program is installed. */
  | "ERR_NO_FOLDER_DIALOG"
  /** No program to open a folder with; the page adds the folder after the text. */
  | "ERR_NO_FILE_OPENER"
  /** No program to open a web address with; the page adds the address after the text. */
  | "ERR_NO_BROWSER_OPENER"
  /** No program to show the Trash with. */
  | "ERR_NO_TRASH_OPENER";

/** Impact codes that the scanner gives items, each with its explanation. */
export type ImpactKey =
  | "cache_regenerable"
  | "pkg_cache_redownload"
  | "git_meta_orphan"
  | "git_meta_orphan_review"
  | "pr_merged_clean"
  | "branch_merged_local"
  | "pr_open"
  | "dirty_worktree"
  | "unpushed_commits"
  | "git_state_unknown"
  | "nested_checkout"
  | "permanent_branch"
  | "pinned"
  | "active_session"
  | "app_running_lock"
  | "app_live_runtime"
  | "hermes_backup"
  | "hermes_snapshots"
  | "hermes_artifact"
  | "archived_history"
  | "orphaned_brain"
  | "orphaned_session"
  | "inactive_session"
  | "inactive_worktree";

/** One language's texts. Every table has exactly these keys. */
export interface Texts {
  // Top bar, toast and page.
  systemTray: string;
  activeCount: (n: number) => string;
  lastScanLabel: (when: string) => string;
  lastScanNow: string;
  lastScanMins: (minutes: number) => string;
  reclaimable: string;
  safeOrphans: string;
  dietPossible: string;
  dietOneClickBtn: string;
  totalTrashedPrimaryLabel: string;
  totalFreedDiskLabel: string;
  totalFreedDiskSub: (size: string) => string;
  totalTrashedSub: (size: string) => string;
  scan: string;
  scanning: string;
  config: string;
  back: string;
  openRecycleBin: string;
  cancel: string;
  autoCleanToast: (count: number, size: string, permanent: boolean) => string;

  // Apps strip, toolbar and list.
  itemsWord: readonly [string, string];
  activeLabel: string;
  processRunning: string;
  processStopped: string;
  tabAll: string;
  tabWorktrees: string;
  tabSessions: string;
  tabCaches: string;
  tabHistory: string;
  tabLive: string;
  searchPlaceholder: string;
  sortLabel: string;
  sortSizeDesc: string;
  sortAgeDesc: string;
  sortRiskAsc: string;
  riskFilterAll: string;
  presetExpress: string;
  presetExpressTip: string;
  presetRecommended: string;
  presetRecommendedTip: string;
  presetDeep: string;
  presetDeepTip: string;
  presetReview: string;
  presetReviewTip: string;
  presetCrossTabToast: (count: number, size: string) => string;
  presetNoneToast: string;
  clearSelection: (count: number) => string;
  jumpToCleanBtn: string;
  ghOfflineBanner: string;
  scanErrorTitle: string;
  retryScanBtn: string;
  emptyLive: string;
  emptyItems: string;
  scanningMsg: string;
  itemSelectAria: (name: string) => string;
  permanentBranchBadge: string;
  mergedLocal: string;
  unpushedCommits: (count: number) => string;
  dirtyBadge: string;
  dietBadge: (size: string) => string;
  runningBadge: string;
  stoppedPidBadge: string;
  pinProtect: string;
  unpinProtect: string;
  openFolder: string;
  ageLessHour: string;
  ageHours: (hours: number) => string;
  ageDays: (days: number) => string;
  ageMonths: (months: number) => string;
  modeLabel: string;
  modeTrash: string;
  modePermanent: string;
  selectedSummary: (count: number, size: string) => string;
  selectHint: string;
  dietBtn: (size: string) => string;
  cleanBtn: string;
  cleaningBtn: string;

  // Confirmation dialog and X-Ray drawer.
  confirmDeleteTitle: string;
  confirmDietTitle: string;
  confirmDeleteBody: (count: number, size: string, permanent: boolean) => string;
  confirmDietBody: (count: number, size: string) => string;
  dirtyWarning: (count: number) => string;
  confirm: string;
  xrayTitle: string;
  xrayRecommendation: string;
  protectedReasonLabel: string;
  xrayTopContents: string;
  xrayLoading: string;
  xrayFilesDirs: (files: number, folders: number) => string;
  xrayEmpty: string;
  xrayClose: string;

  // Settings view.
  settingsWorkspaces: string;
  settingsWorkspacesDesc: string;
  settingsAddBtn: string;
  settingsBrowseBtn: string;
  /** A typed root that is not an absolute path, refused. */
  rootNotAbsolute: (root: string) => string;
  settingsPinnedTitle: string;
  settingsPrefsTitle: string;
  settingsLangLabel: string;
  settingsScanInterval: string;
  settingsStaleHours: string;
  settingsAlertGb: string;
  settingsAutoDays: string;
  settingsGithubTitle: string;
  settingsGithubDesc: string;
  settingsAutoCleanTitle: string;
  settingsAutoCleanDesc: string;
  settingsTrashTitle: string;
  settingsTrashDesc: string;
  settingsStartupTitle: string;
  settingsStartupDesc: string;
  settingsStartMinTitle: string;
  settingsStartMinDesc: string;
  settingsSave: string;
  /** The Save button while the save and its scan run. */
  settingsSavingBtn: string;
  updateCheckBtn: string;
  updateCheckingBtn: string;
  updateInstallBtn: (version: string) => string;
  updateUpToDate: (version: string) => string;
  updateManagedByStore: string;
  /** The updates row of a build made without an update feed. */
  updateNoFeed: string;
  autoCleanHistoryTitle: string;
  autoCleanHistoryEmpty: string;
  supportCardTitle: string;
  supportCardDesc: string;
  /** The support card of a build made without a support service. */
  supportNoService: string;
  supportKindLabel: string;
  supportKindBug: string;
  supportKindSuggestion: string;
  supportEmailPlaceholder: string;
  supportDescPlaceholder: string;
  supportIncludeDiagLabel: string;
  supportDiagPreviewTitle: string;
  supportSendBtn: string;
  supportSendingBtn: string;
  /** Shows only the first 8 characters of the ticket id. */
  supportSentToast: (ticket: string) => string;
  agentCardTitle: string;
  agentCardDesc: string;
  cliExampleLabel: string;
  copyMcpBtn: string;
  copiedMsg: string;

  errors: Record<ErrorKey, string>;
  riskLabels: Record<RiskLevel, string>;
  stateLabels: Record<SessionState, string>;
  impacts: Record<ImpactKey, string>;
}

/** The ticket id as the sent-ticket toast shows it: its first 8 characters. */
export function shortTicket(ticket: string): string {
  return [...ticket].slice(0, 8).join("");
}
