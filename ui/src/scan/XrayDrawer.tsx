// The X-Ray drawer: what removing the open item means and its largest contents.
import { File, Folder, FolderOpen, Info, LoaderCircle, Pin, X } from "lucide-react";
import { formatBytes, impactText } from "../format/format";
import type { Texts } from "../i18n/texts";
import type { InspectResult, ScanItem } from "../types";
import { AppBadge, RiskBadge, StateBadge } from "./badges";

interface XrayDrawerProps {
  item: ScanItem;
  result: InspectResult | null;
  loading: boolean;
  /** The item's pin toggle runs: the pin button waits for the answer. */
  pinBusy: boolean;
  t: Texts;
  onClose: () => void;
  onPin: (path: string) => void;
  onOpenFolder: (path: string) => void;
}

export function XrayDrawer({ item, result, loading, pinBusy, t, onClose, onPin, onOpenFolder }: XrayDrawerProps) {
  const hasReason = item.activeReason !== null && item.activeReason !== undefined;
  return (
    <aside className="xray" aria-label={t.xrayTitle} data-testid="xray">
      <div className="xray-head">
        <div>
          <div className="xray-kicker">{t.xrayTitle}</div>
          <div className="xray-name">{item.name}</div>
        </div>
        <button type="button" className="icon-btn" aria-label={t.xrayClose} title={t.xrayClose} onClick={onClose}>
          <X size={16} aria-hidden="true" />
        </button>
      </div>
      <div className="xray-badges">
        <AppBadge item={item} />
        <RiskBadge item={item} t={t} />
        <StateBadge item={item} t={t} />
      </div>
      <div className="card xray-card">
        <div className="xray-card-title">
          <Info size={14} aria-hidden="true" />
          {t.xrayRecommendation}
        </div>
        <p>{impactText(item, t)}</p>
        {(hasReason || item.isPermanentBranch) && (
          <p className="xray-reason">
            <strong>{`${t.protectedReasonLabel}:`}</strong> {hasReason ? item.activeReason : t.permanentBranchBadge}
          </p>
        )}
        <div className="mono xray-path">{item.path}</div>
      </div>
      <div className="card xray-card">
        <div className="xray-card-title">{t.xrayTopContents}</div>
        {loading ? (
          <p>{t.xrayLoading}</p>
        ) : result === null ? (
          <p>{t.xrayEmpty}</p>
        ) : (
          <>
            <p>{t.xrayFilesDirs(result.totalFiles, result.totalDirs)}</p>
            {result.topEntries.length === 0 ? (
              <p>{t.xrayEmpty}</p>
            ) : (
              <ul className="xray-entries">
                {result.topEntries.map((entry, index) => (
                  <li key={`${entry.path}-${index}`}>
                    {entry.isDir ? (
                      <Folder size={14} aria-hidden="true" className="icon-folder" />
                    ) : (
                      <File size={14} aria-hidden="true" className="icon-file" />
                    )}
                    <span className="mono xray-entry-name" title={entry.name}>
                      {entry.name}
                    </span>
                    <strong>{formatBytes(entry.sizeBytes)}</strong>
                  </li>
                ))}
              </ul>
            )}
          </>
        )}
      </div>
      <div className="xray-actions">
        <button type="button" className="btn xray-pin" disabled={pinBusy} aria-busy={pinBusy} onClick={() => onPin(item.path)}>
          {pinBusy ? (
            <LoaderCircle size={14} aria-hidden="true" className="spin" />
          ) : (
            <Pin size={14} aria-hidden="true" fill={item.isPinned ? "currentColor" : "none"} />
          )}
          {item.isPinned ? t.unpinProtect : t.pinProtect}
        </button>
        <button type="button" className="btn" aria-label={t.openFolder} title={t.openFolder} onClick={() => onOpenFolder(item.path)}>
          <FolderOpen size={14} aria-hidden="true" />
        </button>
      </div>
    </aside>
  );
}
