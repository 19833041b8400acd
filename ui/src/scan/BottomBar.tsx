// The bottom bar: the delete mode, the selection summary, and the Diet and Clean buttons.
import { forwardRef } from "react";
import { LoaderCircle, Scissors, ShieldCheck, Trash } from "lucide-react";
import { formatBytes } from "../format/format";
import type { Texts } from "../i18n/texts";
import type { DeleteMode } from "../types";
import type { SelectionFigures } from "./view_list";

interface BottomBarProps {
  figures: SelectionFigures;
  deleteMode: DeleteMode;
  cleaning: boolean;
  t: Texts;
  onMode: (mode: DeleteMode) => void;
  onDiet: () => void;
  onClean: () => void;
}

export const BottomBar = forwardRef<HTMLButtonElement, BottomBarProps>(function BottomBar(
  { figures, deleteMode, cleaning, t, onMode, onDiet, onClean },
  cleanRef,
) {
  const count = figures.items.length;
  const dietText = t.dietBtn(formatBytes(figures.dietBytes));
  const cleanText = cleaning ? t.cleaningBtn : t.cleanBtn;
  const hint = count > 0 ? t.selectedSummary(count, formatBytes(figures.totalBytes)) : t.selectHint;
  return (
    <footer className="bottom-bar">
      <div className="bottom-left">
        <ShieldCheck size={16} aria-hidden="true" className="icon-emerald" />
        <span className="mode-label">{t.modeLabel}</span>
        <select aria-label={t.modeLabel} value={deleteMode} onChange={(event) => onMode(event.target.value as DeleteMode)}>
          <option value="recycle_bin">{t.modeTrash}</option>
          <option value="permanent">{t.modePermanent}</option>
        </select>
      </div>
      <div className="bottom-right">
        {/* A short window may cut the hint short; the title keeps it whole. */}
        <span className="hint" title={hint} data-testid="selection-hint">
          {hint}
        </span>
        {figures.dietItems.length > 0 && (
          <button type="button" className="btn btn-diet" aria-label={dietText} disabled={cleaning} onClick={onDiet} data-testid="diet-button">
            <Scissors size={14} aria-hidden="true" />
            {dietText}
          </button>
        )}
        <button
          ref={cleanRef}
          type="button"
          className="btn btn-danger"
          aria-label={cleanText}
          disabled={count === 0 || cleaning}
          onClick={onClean}
          data-testid="clean-button"
        >
          {cleaning ? <LoaderCircle size={14} aria-hidden="true" className="spin" /> : <Trash size={14} aria-hidden="true" />}
          {cleanText}
        </button>
      </div>
    </footer>
  );
});
