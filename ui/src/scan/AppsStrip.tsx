// One card per tool of the report: its reclaimable size and items; a click filters the list by it.
import { formatBytes } from "../format/format";
import type { Texts } from "../i18n/texts";
import type { AppKind, AppSummary } from "../types";

interface AppsStripProps {
  apps: readonly AppSummary[];
  appFilter: AppKind | null;
  t: Texts;
  onToggle: (app: AppKind) => void;
}

export function AppsStrip({ apps, appFilter, t, onToggle }: AppsStripProps) {
  return (
    <div className="apps-strip">
      {apps.map((app) => (
        <button
          key={app.app}
          type="button"
          className={`app-card${appFilter === app.app ? " chosen" : ""}`}
          aria-pressed={appFilter === app.app}
          title={app.detectedPaths.join("\n")}
          onClick={() => onToggle(app.app)}
        >
          <div className="app-card-head">
            <span className="app-card-label">{app.label}</span>
            <span
              className={`dot${app.processRunning ? " dot-on" : ""}`}
              title={app.processRunning ? t.processRunning : t.processStopped}
            />
          </div>
          <div className="app-card-bytes">{formatBytes(app.reclaimableBytes)}</div>
          <div className="app-card-line">
            {`${app.totalItems} ${app.totalItems === 1 ? t.itemsWord[0] : t.itemsWord[1]}`}
            {app.activeSessionsCount > 0 && ` · ${app.activeSessionsCount} ${t.activeLabel}`}
          </div>
        </button>
      ))}
    </div>
  );
}
