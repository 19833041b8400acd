// The confirmation before a removal or a diet: what goes, how much it frees, dirty worktrees.
import { useLayoutEffect, useRef } from "react";
import * as Dialog from "@radix-ui/react-dialog";
import { LoaderCircle, Scissors, Trash, TriangleExclamationPoint } from "lucide-react";
import { formatBytes } from "../format/format";
import type { Texts } from "../i18n/texts";
import type { ConfirmKind } from "../state/ui_state";
import type { DeleteMode } from "../types";
import type { SelectionFigures } from "./view_list";

interface ConfirmDialogProps {
  kind: ConfirmKind | null;
  figures: SelectionFigures;
  deleteMode: DeleteMode;
  /** The run that Confirm started is under way: both buttons wait for its answer. */
  busy: boolean;
  t: Texts;
  onCancel: () => void;
  onConfirm: () => void;
}

export function ConfirmDialog({ kind, figures, deleteMode, busy, t, onCancel, onConfirm }: ConfirmDialogProps) {
  const diet = kind === "diet";
  // The element that had the focus before the dialog opened gets it back when it closes; the
  // layout effect runs before the dialog moves the focus inside.
  const returnFocus = useRef<HTMLElement | null>(null);
  const open = kind !== null;
  useLayoutEffect(() => {
    if (open) returnFocus.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  }, [open]);
  return (
    <Dialog.Root open={open} onOpenChange={(open) => !open && onCancel()}>
      <Dialog.Portal>
        <Dialog.Overlay className="modal-backdrop" />
        <Dialog.Content
          className="modal"
          onCloseAutoFocus={(event) => {
            event.preventDefault();
            returnFocus.current?.focus();
            returnFocus.current = null;
          }}
        >
          <Dialog.Title id="confirm-modal-title" className="modal-title">
            {diet ? t.confirmDietTitle : t.confirmDeleteTitle}
          </Dialog.Title>
          <Dialog.Description id="confirm-modal-body" className="modal-body">
            {diet
              ? t.confirmDietBody(figures.dietItems.length, formatBytes(figures.dietBytes))
              : t.confirmDeleteBody(figures.items.length, formatBytes(figures.totalBytes), deleteMode === "permanent")}
          </Dialog.Description>
          {!diet && figures.dirtyCount > 0 && (
            <div className="toast toast-err modal-warning" role="alert">
              <TriangleExclamationPoint size={16} aria-hidden="true" />
              <span>{t.dirtyWarning(figures.dirtyCount)}</span>
            </div>
          )}
          <div className="modal-actions">
            <button type="button" className="btn" disabled={busy} onClick={onCancel} data-testid="confirm-cancel">
              {t.cancel}
            </button>
            <button
              type="button"
              className={`btn ${diet ? "btn-diet" : "btn-danger"}`}
              disabled={busy}
              aria-busy={busy}
              onClick={onConfirm}
              data-testid="confirm-ok"
            >
              {busy ? (
                <LoaderCircle size={14} aria-hidden="true" className="spin" />
              ) : diet ? (
                <Scissors size={14} aria-hidden="true" />
              ) : (
                <Trash size={14} aria-hidden="true" />
              )}
              {busy ? t.cleaningBtn : t.confirm}
            </button>
          </div>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
