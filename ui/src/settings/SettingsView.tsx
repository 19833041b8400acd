// The settings view: edits the page's working copy of the settings and saves it with Save & Scan;
// below the preferences it holds the update row, the auto-clean history, the support form and the
// agent-access card. Every text from the back end is rendered as text.
import { Copy, FolderOpen, LoaderCircle, Save, Send, X } from "lucide-react";
import { useState, useSyncExternalStore, type KeyboardEvent } from "react";
import type { InvokeFn } from "../app/page";
import { usePage } from "../app/page_context";
import type { Texts } from "../i18n/texts";
import type { UiAction } from "../state/reducer";
import type { UiState } from "../state/ui_state";
import type { AppSettings, AutoCleanEntry } from "../types";
import { historyHeadline, historyTime, shownHistory } from "./history_rows";
import {
  browseForRoot,
  checkForUpdate,
  copyMcpJson,
  installUpdate,
  saveSettings,
  sendTicket,
  setIncludeDiagnostics,
} from "./settings_actions";
import {
  addRoot,
  kNumberRules,
  removePin,
  removeRoot,
  withNumberText,
  type NumberField,
  type SwitchField,
} from "./settings_edit";
import { canSend, createFormStore, type FormStore, type SupportKind } from "./support_form";
import "./settings.css";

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

/** An example root for this system: an absolute path, as the scanner needs. */
const kRootPlaceholder = "/home/you/projects";

const kLanguageOptions: ReadonlyArray<readonly [string, string]> = [
  ["auto", "Auto (OS / Browser)"],
  ["pt-BR", "Português (Brasil)"],
  ["en", "English"],
  ["es", "Español"],
];

const kNumberFields: ReadonlyArray<readonly [NumberField, keyof Texts]> = [
  ["scanIntervalMinutes", "settingsScanInterval"],
  ["staleHoursThreshold", "settingsStaleHours"],
  ["alertThresholdGb", "settingsAlertGb"],
  ["autoCleanCacheDays", "settingsAutoDays"],
];

const kSwitches: ReadonlyArray<readonly [SwitchField, keyof Texts, keyof Texts]> = [
  ["githubIntegrationEnabled", "settingsGithubTitle", "settingsGithubDesc"],
  ["autoCleanSafeCaches", "settingsAutoCleanTitle", "settingsAutoCleanDesc"],
  ["useRecycleBin", "settingsTrashTitle", "settingsTrashDesc"],
  ["launchOnStartup", "settingsStartupTitle", "settingsStartupDesc"],
  ["startMinimizedToTray", "settingsStartMinTitle", "settingsStartMinDesc"],
];

/** Writes `text` to the web view's clipboard. */
function writeClipboard(text: string): Promise<void> {
  if (navigator.clipboard === undefined) return Promise.reject(new Error("no clipboard"));
  return navigator.clipboard.writeText(text);
}

export function SettingsView({ state, dispatch, t }: SettingsViewProps) {
  const page = usePage();
  // The support form starts afresh each time the view opens: it lives as long as this view.
  const [form] = useState<FormStore>(() => createFormStore());
  const settings = state.settings;
  if (settings === null) return null;

  const edit = (next: AppSettings) => dispatch({ type: "patch", patch: { settings: next } });
  const add = () => {
    const result = addRoot(settings, state.newRootInput);
    dispatch({ type: "patch", patch: { settings: result.settings, newRootInput: result.input, refusedRoot: result.refused } });
  };
  const services = state.buildServices;
  const onRootKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Enter") {
      event.preventDefault();
      add();
    }
  };

  return (
    <div className="settings-panel" data-testid="settings-view">
      <section className="card settings-card" aria-labelledby="settings-workspaces-title">
        <h2 className="card-title" id="settings-workspaces-title">
          {t.settingsWorkspaces}
        </h2>
        <p className="settings-desc">{t.settingsWorkspacesDesc}</p>
        <PathList paths={settings.workspaceRoots} testId="workspace-roots" removeLabel={(root) => `✕ ${root}`} onRemove={(root) => edit(removeRoot(settings, root))} />
        <div className="settings-add-row">
          <input
            type="text"
            className="settings-input mono"
            placeholder={kRootPlaceholder}
            aria-label={t.settingsWorkspaces}
            aria-invalid={state.refusedRoot !== null}
            aria-describedby={state.refusedRoot !== null ? "settings-root-error" : undefined}
            value={state.newRootInput}
            onChange={(event) => dispatch({ type: "patch", patch: { newRootInput: event.target.value, refusedRoot: null } })}
            onKeyDown={onRootKey}
            data-testid="root-input"
          />
          <button type="button" className="btn" onClick={add} data-testid="root-add">
            {t.settingsAddBtn}
          </button>
          <button
            type="button"
            className="btn btn-primary"
            disabled={state.browsing}
            aria-busy={state.browsing}
            onClick={() => void browseForRoot(page)}
            data-testid="root-browse"
          >
            {state.browsing ? <LoaderCircle size={14} aria-hidden="true" className="spin" /> : <FolderOpen size={14} aria-hidden="true" />}
            {t.settingsBrowseBtn}
          </button>
        </div>
        {state.refusedRoot !== null && (
          <p className="settings-error" role="alert" id="settings-root-error" data-testid="root-error">
            {t.rootNotAbsolute(state.refusedRoot)}
          </p>
        )}
      </section>

      {settings.pinnedPaths.length > 0 && (
        <section className="card settings-card" aria-labelledby="settings-pinned-title">
          <h2 className="card-title" id="settings-pinned-title">
            {t.settingsPinnedTitle}
          </h2>
          <PathList paths={settings.pinnedPaths} testId="pinned-paths" removeLabel={(path) => `${t.unpinProtect}: ${path}`} onRemove={(path) => edit(removePin(settings, path))} />
        </section>
      )}

      <section className="card settings-card" aria-labelledby="settings-prefs-title">
        <h2 className="card-title" id="settings-prefs-title">
          {t.settingsPrefsTitle}
        </h2>
        <div className="settings-grid">
          <div className="settings-field">
            <label htmlFor="settings-language">{t.settingsLangLabel}</label>
            <select id="settings-language" value={settings.language} onChange={(event) => edit({ ...settings, language: event.target.value })}>
              {kLanguageOptions.map(([value, label]) => (
                <option key={value} value={value}>
                  {label}
                </option>
              ))}
            </select>
          </div>
          {kNumberFields.map(([field, label]) => {
            const rule = kNumberRules[field];
            return (
              <div className="settings-field" key={field}>
                <label htmlFor={`settings-${field}`}>{t[label] as string}</label>
                <input
                  id={`settings-${field}`}
                  type="number"
                  min={rule.min}
                  max={rule.max}
                  step={rule.step}
                  value={settings[field]}
                  onChange={(event) => edit(withNumberText(settings, field, event.target.value))}
                  data-field={field}
                />
              </div>
            );
          })}
        </div>
        <div className="settings-switches">
          {kSwitches.map(([field, title, desc]) => (
            <label className="settings-switch" key={field}>
              <span className="settings-switch-text">
                <span className="settings-switch-title">{t[title] as string}</span>
                <span className="settings-switch-desc">{t[desc] as string}</span>
              </span>
              <input type="checkbox" checked={settings[field]} onChange={(event) => edit({ ...settings, [field]: event.target.checked })} data-field={field} />
            </label>
          ))}
        </div>
      </section>

      <UpdateRow
        state={state}
        noFeed={services !== null && !services.updateFeed}
        t={t}
        onCheck={() => void checkForUpdate(page)}
        onInstall={() => void installUpdate(page)}
      />

      <HistoryCard history={state.autoCleanHistory} t={t} />

      <SupportCard
        form={form}
        noService={services !== null && !services.supportService}
        t={t}
        onDiagnostics={(include) => void setIncludeDiagnostics(page, form, include)}
        onSend={() => void sendTicket(page, form)}
      />

      {state.agentInfo !== null && (
        <section className="card settings-card" aria-labelledby="settings-agent-title" data-testid="agent-card">
          <h2 className="card-title" id="settings-agent-title">
            {t.agentCardTitle}
          </h2>
          <p className="settings-desc">{t.agentCardDesc}</p>
          <pre className="settings-code mono" data-testid="agent-mcp-json">
            {state.agentInfo.mcpJson}
          </pre>
          <div className="settings-agent-row">
            <span className="settings-cli">
              {t.cliExampleLabel} <code className="mono" data-testid="agent-cli">{state.agentInfo.cliSummaryCmd}</code>
            </span>
            <button type="button" className="btn btn-primary" onClick={() => void copyMcpJson(page, writeClipboard)} data-testid="copy-mcp">
              <Copy size={14} aria-hidden="true" />
              {t.copyMcpBtn}
            </button>
          </div>
        </section>
      )}

      <div className="settings-actions">
        <button type="button" className="btn" onClick={() => dispatch({ type: "settingsClosed" })} data-testid="settings-cancel">
          {t.cancel}
        </button>
        <button
          type="button"
          className="btn btn-primary"
          disabled={state.savingSettings}
          aria-busy={state.savingSettings}
          onClick={() => void saveSettings(page)}
          data-testid="settings-save"
        >
          {state.savingSettings ? <LoaderCircle size={14} aria-hidden="true" className="spin" /> : <Save size={14} aria-hidden="true" />}
          {state.savingSettings ? t.settingsSavingBtn : t.settingsSave}
        </button>
      </div>
    </div>
  );
}

function PathList(props: { paths: string[]; testId: string; removeLabel: (path: string) => string; onRemove: (path: string) => void }) {
  if (props.paths.length === 0) return null;
  return (
    <ul className="settings-paths" data-testid={props.testId}>
      {props.paths.map((path, index) => (
        <li key={`${index}:${path}`}>
          <span className="mono settings-path">{path}</span>
          <button type="button" className="icon-btn" aria-label={props.removeLabel(path)} title={props.removeLabel(path)} onClick={() => props.onRemove(path)}>
            <X size={14} aria-hidden="true" />
          </button>
        </li>
      ))}
    </ul>
  );
}

function UpdateRow(props: { state: UiState; noFeed: boolean; t: Texts; onCheck: () => void; onInstall: () => void }) {
  const { state, noFeed, t } = props;
  if (state.agentInfo !== null && state.agentInfo.isStoreManaged) {
    return (
      <section className="card settings-card settings-update" data-testid="update-row">
        <span className="settings-desc">{t.updateManagedByStore}</span>
      </section>
    );
  }
  return (
    <section className="card settings-card settings-update" data-testid="update-row">
      <button type="button" className="btn" disabled={state.updateBusy || noFeed} onClick={props.onCheck} data-testid="update-check">
        {state.updateBusy ? t.updateCheckingBtn : t.updateCheckBtn}
      </button>
      {noFeed && (
        <span className="settings-desc" data-testid="update-unavailable">
          {t.updateNoFeed}
        </span>
      )}
      {!noFeed && state.availableUpdateVersion !== null && (
        <button type="button" className="btn btn-primary" disabled={state.updateBusy} onClick={props.onInstall} data-testid="update-install">
          {t.updateInstallBtn(state.availableUpdateVersion)}
        </button>
      )}
    </section>
  );
}

function HistoryCard(props: { history: AutoCleanEntry[]; t: Texts }) {
  const { history, t } = props;
  return (
    <section className="card settings-card" aria-labelledby="settings-history-title" data-testid="history-card">
      <h2 className="card-title" id="settings-history-title">
        {t.autoCleanHistoryTitle}
      </h2>
      {history.length === 0 ? (
        <p className="settings-dim">{t.autoCleanHistoryEmpty}</p>
      ) : (
        <ul className="settings-history">
          {shownHistory(history).map((entry, index) => (
            <li key={`${index}:${entry.timestampEpoch}`} className="settings-history-row">
              <strong>{historyHeadline(entry)}</strong>
              <span className="settings-dim">{historyTime(entry)}</span>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

function SupportCard(props: {
  form: FormStore;
  noService: boolean;
  t: Texts;
  onDiagnostics: (include: boolean) => void;
  onSend: () => void;
}) {
  const { form: store, noService, t } = props;
  const form = useSyncExternalStore(store.subscribe, store.get);
  return (
    <section className="card settings-card" aria-labelledby="settings-support-title" data-testid="support-card">
      <h2 className="card-title" id="settings-support-title">
        {t.supportCardTitle}
      </h2>
      <p className="settings-desc">{t.supportCardDesc}</p>
      {noService && (
        <p className="settings-desc settings-unavailable" data-testid="support-unavailable">
          {t.supportNoService}
        </p>
      )}
      <div className="settings-support-row">
        <label htmlFor="support-kind-select">{t.supportKindLabel}:</label>
        <select id="support-kind-select" value={form.kind} onChange={(event) => store.update({ kind: event.target.value as SupportKind })}>
          <option value="bug">{t.supportKindBug}</option>
          <option value="sugestao">{t.supportKindSuggestion}</option>
        </select>
        <input
          type="email"
          className="settings-input"
          placeholder={t.supportEmailPlaceholder}
          aria-label={t.supportEmailPlaceholder}
          value={form.email}
          onChange={(event) => store.update({ email: event.target.value })}
          data-testid="support-email"
        />
      </div>
      <textarea
        className="settings-textarea"
        placeholder={t.supportDescPlaceholder}
        aria-label={t.supportDescPlaceholder}
        value={form.message}
        onChange={(event) => store.update({ message: event.target.value })}
        data-testid="support-message"
      />
      <label className="settings-check-row">
        <input type="checkbox" checked={form.includeDiagnostics} onChange={(event) => props.onDiagnostics(event.target.checked)} data-testid="support-diagnostics" />
        <span>{t.supportIncludeDiagLabel}</span>
      </label>
      {form.includeDiagnostics && form.diagnosticsPreview !== null && (
        <div data-testid="support-preview">
          <div className="settings-dim">{t.supportDiagPreviewTitle}</div>
          <pre className="settings-code mono">{JSON.stringify(form.diagnosticsPreview, null, 2)}</pre>
        </div>
      )}
      <div className="settings-send-row">
        <button type="button" className="btn btn-primary" disabled={noService || !canSend(form)} onClick={props.onSend} data-testid="support-send">
          <Send size={14} aria-hidden="true" />
          {form.sending ? t.supportSendingBtn : t.supportSendBtn}
        </button>
      </div>
    </section>
  );
}
