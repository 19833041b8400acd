// The top bar: brand with the scan line, the four figures, the language buttons, Scan and Settings.
import type { ReactNode } from "react";
import { ArrowLeft, Feather, RefreshCw, Scissors, Settings } from "lucide-react";
import { formatBytes, formatLastScan } from "../format/format";
import { StableLabel } from "../app/StableLabel";
import { kLanguages, kTextTables, type Language } from "../i18n/language";
import type { Texts } from "../i18n/texts";
import type { UiState } from "../state/ui_state";

const kLanguageButtons: Readonly<Record<Language, string>> = { "pt-BR": "PT", en: "EN", es: "ES" };

// What the Scan and settings buttons may read in any language: each keeps the width of the widest,
// so that the language buttons beside them stay in place when the language or the scan changes.
const kScanTexts = kLanguages.flatMap((code) => [kTextTables[code].scan, kTextTables[code].scanning]);
const kSettingsTexts = kLanguages.flatMap((code) => [kTextTables[code].config, kTextTables[code].back]);

interface TopBarProps {
  state: UiState;
  t: Texts;
  language: Language;
  onScan: () => void;
  onToggleSettings: () => void;
  onLanguage: (language: Language) => void;
  onOneClickDiet: () => void;
}

export function TopBar({ state, t, language, onScan, onToggleSettings, onLanguage, onOneClickDiet }: TopBarProps) {
  const { report } = state;
  const running = report === null ? 0 : report.activeSessions.filter((session) => session.isRunning).length;
  return (
    <header className="topbar">
      <div className="brand">
        <div className="brand-mark" aria-hidden="true">
          <Feather size={20} />
        </div>
        <div className="brand-text">
          <h1 className="brand-title">Quillmere</h1>
          <div className="brand-sub">
            <span className="pill">
              <span className="dot dot-on" aria-hidden="true" />
              {t.systemTray}
            </span>
            {report !== null && report.ghAvailable && (
              <span className="pill">{`GitHub: ${report.ghUser !== null && report.ghUser !== "" ? report.ghUser : "OK"}`}</span>
            )}
          </div>
          {report !== null && (
            <div className="scan-line" data-testid="scan-line">
              {`${report.durationMs} ms · ${formatLastScan(report.scannedAtEpoch, state.now, t)} · ${t.activeCount(running)}`}
            </div>
          )}
        </div>
      </div>

      <div className="metrics">
        <Metric label={t.reclaimable} className="metric-accent" value={report === null ? "—" : formatBytes(report.totalReclaimableBytes)} />
        <Metric label={t.safeOrphans} className="metric-emerald" value={report === null ? "—" : formatBytes(report.safeReclaimableBytes)} />
        <Metric label={t.dietPossible} className="metric-amber" value={report === null ? "—" : formatBytes(report.dietReclaimableBytes)}>
          {report !== null && report.dietReclaimableBytes > 0 && (
            <button
              type="button"
              className="btn btn-diet btn-small"
              title={t.dietBtn(formatBytes(report.dietReclaimableBytes))}
              aria-label={`${t.dietPossible}: ${t.dietOneClickBtn}`}
              onClick={onOneClickDiet}
              data-testid="one-click-diet"
            >
              <Scissors size={12} aria-hidden="true" />
              {t.dietOneClickBtn}
            </button>
          )}
        </Metric>
        <StatisticsMetric state={state} t={t} />
      </div>

      <div className="topbar-actions">
        <div className="lang-group" role="group" title={t.settingsLangLabel} aria-label={t.settingsLangLabel}>
          {kLanguages.map((code) => (
            <button
              key={code}
              type="button"
              className={`lang-btn${code === language ? " active" : ""}`}
              aria-pressed={code === language}
              onClick={() => onLanguage(code)}
            >
              {kLanguageButtons[code]}
            </button>
          ))}
        </div>
        <button
          type="button"
          className="btn btn-primary"
          disabled={state.scanning || state.cleaning}
          onClick={onScan}
          data-testid="scan-button"
        >
          <RefreshCw size={14} aria-hidden="true" className={state.scanning ? "spin" : undefined} />
          <StableLabel text={state.scanning ? t.scanning : t.scan} texts={kScanTexts} />
        </button>
        <button type="button" className="btn" onClick={onToggleSettings} data-testid="settings-button">
          {state.showSettings ? <ArrowLeft size={14} aria-hidden="true" /> : <Settings size={14} aria-hidden="true" />}
          <StableLabel text={state.showSettings ? t.back : t.config} texts={kSettingsTexts} />
        </button>
      </div>
    </header>
  );
}

interface MetricProps {
  label: string;
  value: string;
  className: string;
  sub?: string;
  children?: ReactNode;
}

function Metric({ label, value, className, sub, children }: MetricProps) {
  return (
    <div className="metric">
      <div className="metric-label">{label}</div>
      <div className="metric-row">
        <span className={`metric-value ${className}`}>{value}</span>
        {children}
      </div>
      {sub !== undefined && <div className="metric-sub">{sub}</div>}
    </div>
  );
}

/** Trashed or freed totals, led by whichever the Trash setting makes the usual one. */
function StatisticsMetric({ state, t }: { state: UiState; t: Texts }) {
  const { settings } = state;
  const trashed = formatBytes(settings?.totalTrashedBytes ?? 0);
  const freed = formatBytes(settings?.totalFreedDiskBytes ?? 0);
  if (settings === null || settings.useRecycleBin !== false) {
    return <Metric label={t.totalTrashedPrimaryLabel} className="metric-violet" value={trashed} sub={t.totalFreedDiskSub(freed)} />;
  }
  return <Metric label={t.totalFreedDiskLabel} className="metric-violet" value={freed} sub={t.totalTrashedSub(trashed)} />;
}
