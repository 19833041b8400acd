// The main view: apps strip, toolbar, the GitHub banner, the list area with the X-Ray drawer, and
// the bottom bar.
import { useMemo, useRef, useState } from "react";
import { RefreshCw, TriangleExclamationPoint } from "lucide-react";
import { usePage } from "../app/page_context";
import { manualScan } from "../app/page_actions";
import type { Texts } from "../i18n/texts";
import type { UiState } from "../state/ui_state";
import { AppsStrip } from "./AppsStrip";
import { BottomBar } from "./BottomBar";
import { LiveSessions } from "./LiveSessions";
import { ScanList } from "./ScanList";
import { Toolbar } from "./Toolbar";
import { openFolder, openPullRequest, openXray, runPreset, togglePin } from "./scan_actions";
import { filterItems, sortedItems, tabCounts, type SelectionFigures } from "./view_list";
import { XrayDrawer } from "./XrayDrawer";

interface MainViewProps {
  state: UiState;
  t: Texts;
  figures: SelectionFigures;
  /** The settings view lies over it: laid out as ever, but unseen and out of reach. */
  behind: boolean;
}

export function MainView({ state, t, figures, behind }: MainViewProps) {
  const page = usePage();
  const { dispatch } = page.store;
  const { report, tab, appFilter, riskFilter, sort, reviewOnly, search } = state;
  // Sorted once per report and order; a keystroke in the search only filters.
  const ordered = useMemo(() => sortedItems(report, sort), [report, sort]);
  const shown = useMemo(
    () => filterItems(ordered, { tab, appFilter, riskFilter, sort, reviewOnly, search }),
    [ordered, tab, appFilter, riskFilter, sort, reviewOnly, search],
  );
  const counts = useMemo(() => tabCounts(report), [report]);
  const cleanRef = useRef<HTMLButtonElement>(null);
  // Held as state, not as a ref: the list must draw again once its scroll area exists. When the
  // view comes back with the list already in it (after the settings view), the list's first
  // layout runs before the area's ref is set, and a ref would leave it empty until the next
  // change of the list.
  const [area, setArea] = useState<HTMLDivElement | null>(null);

  let listArea;
  if (tab === "active") {
    listArea = <LiveSessions sessions={report?.activeSessions ?? []} t={t} onOpenFolder={(path) => void openFolder(page, path)} />;
  } else if (state.scanError !== null && report === null) {
    listArea = (
      <div className="error-panel" role="alert" data-testid="error-panel">
        <strong className="error-title">{t.scanErrorTitle}</strong>
        <p>{state.scanError}</p>
        <button type="button" className="btn" onClick={() => void manualScan(page)} disabled={state.scanning || state.cleaning}>
          <RefreshCw size={14} aria-hidden="true" />
          {t.retryScanBtn}
        </button>
      </div>
    );
  } else if (shown.length === 0) {
    listArea = (
      <div className="empty" data-testid="empty-list">
        {state.scanning ? t.scanningMsg : t.emptyItems}
      </div>
    );
  } else {
    listArea = (
      <ScanList
        items={shown}
        scrollArea={area}
        selected={state.selected}
        focusedIndex={state.focusedIndex}
        xrayId={state.xrayItem?.id ?? null}
        pinning={state.pinning}
        t={t}
        onOpen={(item) => void openXray(page, item)}
        onToggle={(item) => dispatch({ type: "toggleSelected", item })}
        onFocusRow={(index) => dispatch({ type: "focusRow", index })}
        onPin={(path) => void togglePin(page, path)}
        onOpenFolder={(path) => void openFolder(page, path)}
        onOpenPr={(url) => void openPullRequest(page, url)}
      />
    );
  }

  return (
    <div className={behind ? "main-view behind" : "main-view"} aria-hidden={behind}>
      <AppsStrip apps={report?.apps ?? []} appFilter={appFilter} t={t} onToggle={(app) => dispatch({ type: "toggleAppFilter", app })} />
      <Toolbar
        state={state}
        t={t}
        counts={counts}
        onTab={(next) => dispatch({ type: "setTab", tab: next })}
        onSearch={(next) => dispatch({ type: "setSearch", search: next })}
        onSort={(next) => dispatch({ type: "setSort", sort: next })}
        onRisk={(next) => dispatch({ type: "setRiskFilter", riskFilter: next })}
        onPreset={(preset) => runPreset(page, preset)}
        onReviewOnly={() => dispatch({ type: "toggleReviewOnly" })}
        onClear={() => dispatch({ type: "clearSelection" })}
        onSkipToClean={() => cleanRef.current?.focus()}
      />
      {report !== null && !report.ghAvailable && (
        <div className="banner" role="status">
          <TriangleExclamationPoint size={14} aria-hidden="true" />
          {t.ghOfflineBanner}
        </div>
      )}
      <div className="list-wrap">
        <div className="list-area" ref={setArea}>
          {listArea}
        </div>
        {state.xrayItem !== null && (
          <XrayDrawer
            item={state.xrayItem}
            result={state.xrayResult}
            loading={state.xrayLoading}
            pinBusy={state.pinning.has(state.xrayItem.path)}
            t={t}
            onClose={() => dispatch({ type: "xrayClosed" })}
            onPin={(path) => void togglePin(page, path)}
            onOpenFolder={(path) => void openFolder(page, path)}
          />
        )}
      </div>
      <BottomBar
        ref={cleanRef}
        figures={figures}
        deleteMode={state.deleteMode}
        cleaning={state.cleaning}
        t={t}
        onMode={(mode) => dispatch({ type: "setDeleteMode", mode })}
        onDiet={() => dispatch({ type: "openConfirm", kind: "diet" })}
        onClean={() => dispatch({ type: "openConfirm", kind: "delete" })}
      />
    </div>
  );
}
