// One row of the scan list: checkbox, name with its badges, path and note, size and age, actions.
import { memo, type KeyboardEvent } from "react";
import { Check, ExternalLink, FolderOpen, GitPullRequest, Pin, TriangleExclamationPoint } from "lucide-react";
import { formatAge, formatBytes, impactText } from "../format/format";
import type { Texts } from "../i18n/texts";
import type { ScanItem } from "../types";
import { AppBadge, prClass, RiskBadge } from "./badges";
import { isLocked } from "./selection";

export interface RowHandlers {
  onOpen: (item: ScanItem, index: number) => void;
  onToggle: (item: ScanItem) => void;
  onFocusRow: (index: number) => void;
  onKey: (event: KeyboardEvent<HTMLDivElement>, item: ScanItem, index: number) => void;
  onPin: (path: string) => void;
  onOpenFolder: (path: string) => void;
  onOpenPr: (url: string) => void;
}

interface ItemRowProps {
  item: ScanItem;
  index: number;
  selected: boolean;
  focusable: boolean;
  inXray: boolean;
  t: Texts;
  handlers: RowHandlers;
}

function ItemRowView({ item, index, selected, focusable, inXray, t, handlers }: ItemRowProps) {
  const locked = isLocked(item);
  const tabIndex = focusable ? 0 : -1;
  const note = impactText(item, t) + (item.activeReason !== null && item.activeReason !== undefined ? ` · ${item.activeReason}` : "");
  const prState = (item.prState ?? "").toUpperCase();
  const classes = ["item-row"];
  if (selected) classes.push("selected");
  if (locked) classes.push("locked");
  if (inXray) classes.push("in-xray");
  const stop = (event: { stopPropagation(): void }) => event.stopPropagation();
  return (
    <div
      className={classes.join(" ")}
      role="button"
      aria-label={item.name}
      aria-pressed={selected}
      tabIndex={tabIndex}
      data-row-index={index}
      data-item-id={item.id}
      onClick={() => handlers.onOpen(item, index)}
      onFocus={() => handlers.onFocusRow(index)}
      onKeyDown={(event) => handlers.onKey(event, item, index)}
    >
      <input
        type="checkbox"
        className="row-check"
        checked={selected}
        disabled={locked}
        tabIndex={tabIndex}
        aria-label={t.itemSelectAria(item.name)}
        onClick={stop}
        onChange={() => handlers.onToggle(item)}
      />
      <div className="row-main">
        <div className="row-title">
          <span className="row-name">{item.name}</span>
          <AppBadge item={item} />
          <RiskBadge item={item} t={t} />
          {item.isPermanentBranch && <span className="badge badge-blue">{t.permanentBranchBadge}</span>}
          {item.branch !== null && item.branch !== undefined && <span className="badge badge-branch mono">{item.branch}</span>}
          {item.prNumber !== null && item.prNumber !== undefined && item.prUrl !== null && item.prUrl !== undefined && (
            <button
              type="button"
              className={`badge badge-button ${prClass(prState)}`}
              tabIndex={tabIndex}
              title={item.prTitle !== null && item.prTitle !== undefined && item.prTitle !== "" ? item.prTitle : "GitHub PR"}
              onClick={(event) => {
                event.stopPropagation();
                handlers.onOpenPr(item.prUrl ?? "");
              }}
            >
              <GitPullRequest size={11} aria-hidden="true" />
              {`PR #${item.prNumber} ${prState}`}
              <ExternalLink size={10} aria-hidden="true" />
            </button>
          )}
          {(item.prNumber === null || item.prNumber === undefined) && item.isMerged === true && (
            <span className="badge badge-green">
              <Check size={11} aria-hidden="true" />
              {t.mergedLocal}
            </span>
          )}
          {item.unpushedCommits !== null && item.unpushedCommits !== undefined && item.unpushedCommits > 0 && (
            <span className="badge badge-yellow">{t.unpushedCommits(item.unpushedCommits)}</span>
          )}
          {item.isDirty === true && (
            <span className="badge badge-yellow">
              <TriangleExclamationPoint size={11} aria-hidden="true" />
              {t.dirtyBadge}
            </span>
          )}
          {item.heavyArtifactsBytes > 0 && <span className="badge badge-diet">{t.dietBadge(formatBytes(item.heavyArtifactsBytes))}</span>}
        </div>
        <div className="row-path mono" title={item.path}>
          {item.path}
        </div>
        <div className="row-note" title={note}>
          {note}
        </div>
      </div>
      <div className="row-size">
        <div className="row-bytes">{formatBytes(item.sizeBytes)}</div>
        <div className="row-age">{formatAge(item.ageHours, t)}</div>
      </div>
      <div className="row-actions">
        <button
          type="button"
          className={`icon-btn${item.isPinned ? " pinned" : ""}`}
          tabIndex={tabIndex}
          aria-label={item.isPinned ? t.unpinProtect : t.pinProtect}
          title={item.isPinned ? t.unpinProtect : t.pinProtect}
          onClick={(event) => {
            event.stopPropagation();
            handlers.onPin(item.path);
          }}
        >
          <Pin size={14} aria-hidden="true" fill={item.isPinned ? "currentColor" : "none"} />
        </button>
        <button
          type="button"
          className="icon-btn"
          tabIndex={tabIndex}
          aria-label={t.openFolder}
          title={t.openFolder}
          onClick={(event) => {
            event.stopPropagation();
            handlers.onOpenFolder(item.path);
          }}
        >
          <FolderOpen size={14} aria-hidden="true" />
        </button>
      </div>
    </div>
  );
}

/** Drawn again only when its own props change, so a toggle redraws two rows, not all of them. */
export const ItemRow = memo(ItemRowView);
