// The small coloured labels of the list and the drawer: tool, risk and state.
import type { Texts } from "../i18n/texts";
import type { ScanItem } from "../types";

const kAppClasses: Readonly<Record<string, string>> = {
  claude: "badge-app-claude",
  cursor: "badge-app-cursor",
  antigravity: "badge-app-antigravity",
  codex_chat_gpt: "badge-app-codex",
  hermes: "badge-app-hermes",
  git_workspace: "badge-app-git",
};

const kRiskClasses: Readonly<Record<string, string>> = {
  safe_zero_loss: "badge-risk-safe",
  history_old: "badge-risk-history",
  caution_backup: "badge-risk-caution",
};

export function AppBadge({ item }: { item: Pick<ScanItem, "app" | "appLabel"> }) {
  return <span className={`badge ${kAppClasses[item.app] ?? "badge-app-other"}`}>{item.appLabel}</span>;
}

export function RiskBadge({ item, t }: { item: Pick<ScanItem, "riskLevel">; t: Texts }) {
  const labels: Readonly<Record<string, string>> = t.riskLabels;
  return <span className={`badge ${kRiskClasses[item.riskLevel] ?? "badge-risk-other"}`}>{labels[item.riskLevel] ?? item.riskLevel}</span>;
}

export function StateBadge({ item, t }: { item: Pick<ScanItem, "sessionState">; t: Texts }) {
  const labels: Readonly<Record<string, string>> = t.stateLabels;
  return <span className="badge badge-state">{labels[item.sessionState] ?? item.sessionState}</span>;
}

/** The class of a pull-request badge by its upper-case state. */
export function prClass(state: string): string {
  if (state === "MERGED") return "badge-pr-merged";
  if (state === "OPEN") return "badge-pr-open";
  return "badge-pr-other";
}
