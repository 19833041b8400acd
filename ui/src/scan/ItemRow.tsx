// One row of the scan list: checkbox, name with its badges, path and note, size and age, actions.
import { memo, type KeyboardEvent } from "react";
import { Check, ExternalLink, FolderOpen, GitPullRequest, LoaderCircle, Pin, TriangleExclamationPoint } from "lucide-react";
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
  /** The row's place in the shown list. */
  index: number;
  selected: boolean;
  focusable: boolean;
  inXray: boolean;
  /** The item's pin toggle runs: its pin button waits for the answer. */
  pinBusy: boolean;
  t: Texts;
  handlers: RowHandlers;
}

/**
 * The row itself: its state (selected, locked, in the drawer), its checkbox and its keys. What it
 * shows of the item is drawn by `RowContent`, which a selection or a move of the row leaves alone.
 */
function ItemRowView({ item, index, selected, focusable, inXray, pinBusy, t, handlers }: ItemRowProps) {
  const locked = isLocked(item);
  const tabIndex = focusable ? 0 : -1;
  const classes = ["item-row"];
  if (selected) classes.push("selected");
  if (locked) classes.push("locked");
  if (inXray) classes.push("in-xray");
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
        onClick={stopPropagation}
        onChange={() => handlers.onToggle(item)}
      />
      <RowContent item={item} tabIndex={tabIndex} pinBusy={pinBusy} t={t} handlers={handlers} />
    </div>
  );
}

function stopPropagation(event: { stopPropagation(): void }): void {
  event.stopPropagation();
}

interface RowContentProps {
  item: ScanItem;
  tabIndex: number;
  pinBusy: boolean;
  t: Texts;
  handlers: RowHandlers;
}

/** Name, badges, path, note, size, age and the row's buttons. */
function RowContentView({ item, tabIndex, pinBusy, t, handlers }: RowContentProps) {
  const note = impactText(item, t) + (item.activeReason !== null && item.activeReason !== undefined ? ` · ${item.activeReason}` : "");
  const prState = (item.prState ?? "").toUpperCase();
  return (
    <>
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
          disabled={pinBusy}
          aria-busy={pinBusy}
          aria-label={item.isPinned ? t.unpinProtect : t.pinProtect}
          title={item.isPinned ? t.unpinProtect : t.pinProtect}
          onClick={(event) => {
            event.stopPropagation();
            handlers.onPin(item.path);
          }}
        >
          {pinBusy ? (
            <LoaderCircle size={14} aria-hidden="true" className="spin" />
          ) : (
            <Pin size={14} aria-hidden="true" fill={item.isPinned ? "currentColor" : "none"} />
          )}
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
    </>
  );
}

/** True when two items show the same: a rescan brings new objects for unchanged items. */
export function sameItem(a: ScanItem, b: ScanItem): boolean {
  if (a === b) return true;
  for (const key of Object.keys(a) as (keyof ScanItem)[]) {
    if (a[key] !== b[key]) return false;
  }
  return Object.keys(a).length === Object.keys(b).length;
}

const RowContent = memo(RowContentView, (before, after) =>
  sameItem(before.item, after.item) &&
  before.tabIndex === after.tabIndex &&
  before.pinBusy === after.pinBusy &&
  before.t === after.t &&
  before.handlers === after.handlers,
);

/**
 * Drawn again only when its own props change: a toggle redraws one row, not all of them, and a
 * rescan that left an item as it was does not redraw its row.
 */
export const ItemRow = memo(ItemRowView, (before, after) =>
  sameItem(before.item, after.item) &&
  before.index === after.index &&
  before.selected === after.selected &&
  before.focusable === after.focusable &&
  before.inXray === after.inXray &&
  before.pinBusy === after.pinBusy &&
  before.t === after.t &&
  before.handlers === after.handlers,
);
