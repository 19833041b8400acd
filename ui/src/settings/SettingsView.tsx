// The settings view: edits the page's working copy of the settings and saves it. Not built yet;
// this placeholder fixes what the view receives.
import type { InvokeFn } from "../app/page";
import type { Texts } from "../i18n/texts";
import type { UiAction } from "../state/reducer";
import type { UiState } from "../state/ui_state";

export interface SettingsViewProps {
  /** The whole page state; `state.settings` is never null while the view is shown. */
  state: UiState;
  /** Changes the page state (the working copy through `{ type: "patch", patch: { settings } }`). */
  dispatch: (action: UiAction) => void;
  /** Calls back-end commands (`save_app_settings`, `pick_workspace_folder`, ...). */
  invoke: InvokeFn;
  /** The current language's texts. */
  t: Texts;
}

export function SettingsView({ t }: SettingsViewProps) {
  return (
    <div className="settings-panel">
      <section className="card">
        <h2 className="card-title">{t.settingsPrefsTitle}</h2>
      </section>
    </div>
  );
}
