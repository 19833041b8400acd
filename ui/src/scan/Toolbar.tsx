// Tabs with their counts, search, sort, risk filter, presets, review-only and the selection buttons.
import { useRef, type ReactNode } from "react";
import * as Tabs from "@radix-ui/react-tabs";
import { Eye, Layers, Search, Sparkles, X, Zap } from "lucide-react";
import type { Texts } from "../i18n/texts";
import type { SortOrder, Tab, UiState } from "../state/ui_state";
import { kRiskLevels, type RiskLevel } from "../types";
import { usePlaceholderWidth } from "./placeholder_width";
import type { PresetName } from "./presets";
import type { TabCounts } from "./view_list";

const kTabs: readonly Tab[] = ["all", "worktrees", "sessions", "caches", "history", "active"];

function tabLabel(tab: Tab, t: Texts): string {
  switch (tab) {
    case "all":
      return t.tabAll;
    case "worktrees":
      return t.tabWorktrees;
    case "sessions":
      return t.tabSessions;
    case "caches":
      return t.tabCaches;
    case "history":
      return t.tabHistory;
    case "active":
      return t.tabLive;
  }
}

interface ToolbarProps {
  state: UiState;
  t: Texts;
  counts: TabCounts;
  onTab: (tab: Tab) => void;
  onSearch: (search: string) => void;
  onSort: (sort: SortOrder) => void;
  onRisk: (risk: "all" | RiskLevel) => void;
  onPreset: (preset: PresetName) => void;
  onReviewOnly: () => void;
  onClear: () => void;
  onSkipToClean: () => void;
}

export function Toolbar({ state, t, counts, ...on }: ToolbarProps) {
  const searchRef = useRef<HTMLInputElement>(null);
  const searchMinWidth = usePlaceholderWidth(searchRef, t.searchPlaceholder);
  return (
    <div className="toolbar">
      <div className="toolbar-row">
        <Tabs.Root value={state.tab} onValueChange={(value) => on.onTab(value as Tab)} activationMode="manual">
          <Tabs.List className="tabs" aria-label={t.tabAll}>
            {kTabs.map((tab) => (
              <Tabs.Trigger key={tab} value={tab} className="tab" data-tab={tab}>
                {tabLabel(tab, t)}
                <span className="tab-count">{counts[tab]}</span>
              </Tabs.Trigger>
            ))}
          </Tabs.List>
        </Tabs.Root>
        <label className="search" style={searchMinWidth === null ? undefined : { minWidth: searchMinWidth }}>
          <Search size={14} aria-hidden="true" />
          <input
            ref={searchRef}
            type="search"
            value={state.search}
            placeholder={t.searchPlaceholder}
            aria-label={t.searchPlaceholder}
            onChange={(event) => on.onSearch(event.target.value)}
          />
        </label>
      </div>
      {state.tab !== "active" && (
        <div className="toolbar-row toolbar-controls">
          <select aria-label={t.sortLabel} title={t.sortLabel} value={state.sort} onChange={(event) => on.onSort(event.target.value as SortOrder)}>
            <option value="size">{t.sortSizeDesc}</option>
            <option value="age">{t.sortAgeDesc}</option>
            <option value="risk">{t.sortRiskAsc}</option>
          </select>
          <select
            aria-label={t.riskFilterAll}
            value={state.riskFilter}
            onChange={(event) => on.onRisk(event.target.value as "all" | RiskLevel)}
          >
            <option value="all">{t.riskFilterAll}</option>
            {kRiskLevels.map((level) => (
              <option key={level} value={level}>
                {t.riskLabels[level]}
              </option>
            ))}
          </select>
          <PresetButton preset="express" label={t.presetExpress} tip={t.presetExpressTip} onPreset={on.onPreset}>
            <Zap size={13} aria-hidden="true" className="icon-emerald" />
          </PresetButton>
          <PresetButton preset="recommended" label={t.presetRecommended} tip={t.presetRecommendedTip} onPreset={on.onPreset}>
            <Sparkles size={13} aria-hidden="true" />
          </PresetButton>
          <PresetButton preset="deep" label={t.presetDeep} tip={t.presetDeepTip} onPreset={on.onPreset}>
            <Layers size={13} aria-hidden="true" />
          </PresetButton>
          <button
            type="button"
            className={`btn btn-small btn-shortens${state.reviewOnly ? " btn-amber" : ""}`}
            title={`${t.presetReview}: ${t.presetReviewTip}`}
            aria-label={t.presetReview}
            aria-pressed={state.reviewOnly}
            onClick={on.onReviewOnly}
            data-testid="review-only"
          >
            <Eye size={13} aria-hidden="true" />
            <span className="btn-label">{t.presetReview}</span>
          </button>
          {state.selected.size > 0 && (
            <>
              <button type="button" className="btn btn-small" onClick={on.onClear} data-testid="clear-selection">
                <X size={13} aria-hidden="true" />
                {t.clearSelection(state.selected.size)}
              </button>
              <button type="button" className="btn btn-small" onClick={on.onSkipToClean}>
                {`${t.jumpToCleanBtn} ↓`}
              </button>
            </>
          )}
        </div>
      )}
    </div>
  );
}

/**
 * A selection preset. A narrow, short window shows only its icon; the label stays its accessible
 * name and, with the explanation, its tooltip.
 */
function PresetButton(props: { preset: PresetName; label: string; tip: string; onPreset: (preset: PresetName) => void; children: ReactNode }) {
  return (
    <button
      type="button"
      className="btn btn-small btn-shortens"
      title={`${props.label}: ${props.tip}`}
      aria-label={props.label}
      onClick={() => props.onPreset(props.preset)}
      data-preset={props.preset}
    >
      {props.children}
      <span className="btn-label">{props.label}</span>
    </button>
  );
}
