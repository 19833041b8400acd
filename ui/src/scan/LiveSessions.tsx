// The "Live" tab: one row per agent session the scan saw, running or not.
import { FolderOpen } from "lucide-react";
import type { Texts } from "../i18n/texts";
import type { ActiveSession } from "../types";
import { AppBadge } from "./badges";

interface LiveSessionsProps {
  sessions: readonly ActiveSession[];
  t: Texts;
  onOpenFolder: (path: string) => void;
}

export function LiveSessions({ sessions, t, onOpenFolder }: LiveSessionsProps) {
  if (sessions.length === 0) return <div className="empty">{t.emptyLive}</div>;
  return (
    <div className="live-list">
      {sessions.map((session, index) => (
        <div key={`${session.sessionId}-${index}`} className="live-row">
          <span className={`dot${session.isRunning ? " dot-on" : ""}`} aria-hidden="true" />
          <div className="row-main">
            <div className="row-title">
              <span className="row-name">{session.name !== null && session.name !== undefined && session.name !== "" ? session.name : session.sessionId}</span>
              <AppBadge item={session} />
              {session.pid !== null && session.pid !== undefined && <span className="badge badge-branch">{`PID ${session.pid}`}</span>}
              <span className={`badge ${session.isRunning ? "badge-live-running" : "badge-live-stopped"}`}>
                {session.isRunning ? t.runningBadge : t.stoppedPidBadge}
              </span>
            </div>
            {session.cwd !== null && session.cwd !== undefined && <div className="row-path mono">{session.cwd}</div>}
            <div className="row-note">{`ID: ${session.sessionId} · ${session.status}`}</div>
          </div>
          {session.cwd !== null && session.cwd !== undefined && (
            <button
              type="button"
              className="icon-btn"
              aria-label={t.openFolder}
              title={t.openFolder}
              onClick={() => onOpenFolder(session.cwd ?? "")}
            >
              <FolderOpen size={14} aria-hidden="true" />
            </button>
          )}
        </div>
      ))}
    </div>
  );
}
