// The page's one top-level view: top bar, toast, then the settings view or the main view, and the
// confirmation dialog above them; it starts the page and runs the clock and the page-wide keys.
import { useEffect, useMemo } from "react";
import { kTextTables } from "../i18n/language";
import { ConfirmDialog } from "../scan/ConfirmDialog";
import { MainView } from "../scan/MainView";
import { focusRowElement } from "../scan/ScanList";
import { oneClickDiet, runCleanup } from "../scan/scan_actions";
import { selectionFigures } from "../scan/view_list";
import { SettingsView } from "../settings/SettingsView";
import { currentLanguage } from "../state/ui_state";
import { ToastLine } from "../toast/ToastLine";
import { TopBar } from "../topbar/TopBar";
import { manualScan, openRecycleBin, switchLanguage } from "./page_actions";
import { usePage, useUiState } from "./page_context";
import { startPage, type FocusSource } from "./startup";

/** How often the page clock moves, in milliseconds. */
export const kClockIntervalMs = 30_000;

const kWindowFocus: FocusSource = {
  addFocusListener: (listener) => window.addEventListener("focus", listener),
  removeFocusListener: (listener) => window.removeEventListener("focus", listener),
};

export function App() {
  const page = usePage();
  const state = useUiState();
  const language = currentLanguage(state, page.webLanguage());
  const t = kTextTables[language];
  const figures = useMemo(() => selectionFigures(state.report, state.selected), [state.report, state.selected]);

  useEffect(() => startPage(page, kWindowFocus).teardown, [page]);

  useEffect(() => {
    const timer = window.setInterval(() => page.store.dispatch({ type: "clockTick", now: page.nowSeconds() }), kClockIntervalMs);
    return () => window.clearInterval(timer);
  }, [page]);

  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      const current = page.store.getState();
      // A dialog that handled Escape has already marked the key as used.
      if (event.key === "Escape" && !event.defaultPrevented) {
        if (current.confirm === null && current.showSettings) {
          page.store.dispatch({ type: "settingsClosed" });
        } else if (current.confirm === null && current.xrayItem !== null) {
          page.store.dispatch({ type: "xrayClosed" });
          focusRowElement(document.querySelector<HTMLElement>("[data-testid=item-list]"), current.focusedIndex);
        }
      } else if (event.key === "Enter" && (event.ctrlKey || event.metaKey)) {
        if (!current.showSettings && current.confirm === null && !current.cleaning && current.selected.size > 0) {
          event.preventDefault();
          page.store.dispatch({ type: "openConfirm", kind: "delete" });
        }
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [page]);

  const dispatch = page.store.dispatch;
  const settingsShown = state.showSettings && state.settings !== null;
  return (
    <div className="app-shell">
      <TopBar
        state={state}
        t={t}
        language={language}
        onScan={() => void manualScan(page)}
        onToggleSettings={() => dispatch({ type: "toggleSettings" })}
        onLanguage={(code) => void switchLanguage(page, code)}
        onOneClickDiet={() => oneClickDiet(page)}
      />
      {state.toast !== null && (
        <ToastLine
          toast={state.toast}
          t={t}
          onOpenRecycleBin={() => void openRecycleBin(page)}
          onClose={() => dispatch({ type: "toast", toast: null })}
        />
      )}
      {/* The main view stays built under the settings view, unseen: going back shows it as it was
          (its rows, its scroll place) without building the list again. */}
      <div className="view-area">
        <MainView state={state} t={t} figures={figures} behind={settingsShown} />
        {settingsShown && (
          <div className="settings-layer">
            <SettingsView state={state} dispatch={dispatch} invoke={page.invoke} t={t} />
          </div>
        )}
      </div>
      <ConfirmDialog
        kind={state.confirm}
        figures={figures}
        deleteMode={state.deleteMode}
        busy={state.cleaning}
        t={t}
        onCancel={() => dispatch({ type: "closeConfirm" })}
        onConfirm={() => void runCleanup(page)}
      />
    </div>
  );
}
