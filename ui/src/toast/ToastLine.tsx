// The one toast under the top bar: ok or error, an optional Open Trash button and a close button.
import { CircleCheck, TriangleExclamationPoint, X } from "lucide-react";
import type { Texts } from "../i18n/texts";
import type { Toast } from "../state/ui_state";

interface ToastLineProps {
  toast: Toast;
  t: Texts;
  onOpenRecycleBin: () => void;
  onClose: () => void;
}

export function ToastLine({ toast, t, onOpenRecycleBin, onClose }: ToastLineProps) {
  const Icon = toast.kind === "ok" ? CircleCheck : TriangleExclamationPoint;
  return (
    <div
      className={`toast toast-${toast.kind}`}
      role={toast.kind === "err" ? "alert" : "status"}
      aria-live="polite"
      data-testid="toast"
    >
      <Icon size={16} aria-hidden="true" className="toast-icon" />
      <span className="toast-text">{toast.text}</span>
      {toast.showRecycleBin === true && (
        <button type="button" className="btn btn-small" onClick={onOpenRecycleBin}>
          {t.openRecycleBin}
        </button>
      )}
      <button type="button" className="icon-btn" aria-label={t.cancel} title={t.cancel} onClick={onClose}>
        <X size={14} aria-hidden="true" />
      </button>
    </div>
  );
}
