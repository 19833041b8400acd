// The page's start: the focus listener, the start-up load (settings, side data, the stored report
// or one scan) and the subscriptions to the four back-end events.
import type { UnlistenFn } from "../bridge";
import type {
  AgentIntegrationInfo,
  AppSettings,
  AutoCleanEntry,
  BuildServices,
  DuplicateInstallWarning,
  ScanReport,
} from "../types";
import { subscribeToEvents } from "./events";
import { errorTextOf, type Page } from "./page";
import { reloadSettings } from "./page_actions";

/** Where the page hears that its window gained the focus. */
export interface FocusSource {
  addFocusListener(listener: () => void): void;
  removeFocusListener(listener: () => void): void;
}

/**
 * Starts the page: every focus reloads the settings; the start-up load runs (not awaited here);
 * the four events are subscribed at once. Returns the teardown, which removes the focus listener
 * and every subscription, also those that arrive after it. `loaded` settles when the load ends.
 */
export function startPage(page: Page, focus: FocusSource): { teardown: () => void; loaded: Promise<void> } {
  const onFocus = () => void reloadSettings(page);
  focus.addFocusListener(onFocus);
  const loaded = loadAtStart(page);
  const unlisteners: UnlistenFn[] = [];
  let tornDown = false;
  for (const subscription of subscribeToEvents(page)) {
    subscription.then(
      (unlisten) => {
        if (tornDown) unlisten();
        else unlisteners.push(unlisten);
      },
      () => undefined,
    );
  }
  return {
    loaded,
    teardown: () => {
      tornDown = true;
      focus.removeFocusListener(onFocus);
      for (const unlisten of unlisteners.splice(0)) unlisten();
    },
  };
}

/**
 * The start-up load: settings (and the delete mode from them), then without waiting the agent
 * info, the build's services, the history and the duplicate warning, then the stored report, or one scan when there is
 * none. A failure of the settings, the report or the scan skips the rest and shows the error.
 */
export async function loadAtStart(page: Page): Promise<void> {
  const { store } = page;
  try {
    const settings = await page.invoke<AppSettings>("get_settings");
    store.dispatch({ type: "startupSettingsLoaded", settings });
    void loadSideData(page);
    const stored = await page.invoke<ScanReport | null>("get_last_scan");
    if (stored !== null && stored !== undefined) {
      store.dispatch({ type: "storedReportLoaded", report: stored });
      return;
    }
    store.dispatch({ type: "startupScanStarted" });
    const report = await page.invoke<ScanReport>("scan_now");
    store.dispatch({ type: "startupScanFinished", report });
  } catch (err) {
    store.dispatch({ type: "scanFailed", text: errorTextOf(page, err) });
  }
}

/**
 * The agent info, the build's services, the cleaning history and the duplicate warning; each
 * failure is silent (a back end that does not know get_build_services leaves the buttons on).
 */
function loadSideData(page: Page): Promise<unknown> {
  const { store } = page;
  const quietly = <T>(command: string, use: (value: T) => void) =>
    page.invoke<T>(command).then(use, () => undefined);
  return Promise.all([
    quietly<AgentIntegrationInfo>("get_agent_integration_info", (info) => {
      if (info !== null && info !== undefined) store.dispatch({ type: "agentInfoLoaded", info });
    }),
    quietly<BuildServices>("get_build_services", (services) => {
      if (services !== null && typeof services === "object") {
        store.dispatch({
          type: "buildServicesLoaded",
          services: { supportService: services.supportService === true, updateFeed: services.updateFeed === true },
        });
      }
    }),
    quietly<AutoCleanEntry[]>("get_auto_clean_history", (history) => {
      if (Array.isArray(history)) store.dispatch({ type: "historyLoaded", history });
    }),
    quietly<DuplicateInstallWarning | null>("get_duplicate_install_warning", (warning) => {
      if (warning !== null && warning !== undefined && typeof warning.message === "string" && warning.message !== "") {
        store.dispatch({ type: "toast", toast: { kind: "err", text: warning.message } });
      }
    }),
  ]);
}
