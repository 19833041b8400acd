// The support form's own state: it lives only while the settings view is shown and starts afresh
// each time the view opens.
/** The diagnostics the back end attaches to a ticket; shown as JSON, never read field by field. */
export type SupportDiagnostics = Record<string, unknown>;

export type SupportKind = "bug" | "sugestao";

export interface SupportForm {
  kind: SupportKind;
  message: string;
  email: string;
  includeDiagnostics: boolean;
  /** What the back end will attach, shown while the box is ticked; null until it arrives. */
  diagnosticsPreview: SupportDiagnostics | null;
  sending: boolean;
}

/** The shortest message, after trimming, that can be sent. */
export const kMinSupportMessageLength = 5;

export function initialSupportForm(): SupportForm {
  return { kind: "bug", message: "", email: "", includeDiagnostics: false, diagnosticsPreview: null, sending: false };
}

/** True when the Send button may be pressed. */
export function canSend(form: SupportForm): boolean {
  return !form.sending && form.message.trim().length >= kMinSupportMessageLength;
}

/** A holder of the form that the view reads and the handlers write. */
export interface FormStore {
  get(): SupportForm;
  update(patch: Partial<SupportForm>): void;
  subscribe(listener: () => void): () => void;
}

/** A form store starting at `initial`. */
export function createFormStore(initial: SupportForm = initialSupportForm()): FormStore {
  let form = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => form,
    update(patch) {
      form = { ...form, ...patch };
      for (const listener of [...listeners]) listener();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}
