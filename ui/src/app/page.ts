// What the page's handlers work with: the back end's bridge, the state store, the clock and the
// web view's language tag. The real page passes the window's; tests pass fakes.
import type { BridgeEvent, UnlistenFn } from "../bridge";
import type { Texts } from "../i18n/texts";
import { formatError } from "../format/format_error";
import type { Store } from "../state/store";
import { currentTexts } from "../state/ui_state";

/** Calls a back-end command; resolves with its JSON result, rejects with its error string. */
export type InvokeFn = <T>(command: string, args?: Record<string, unknown>) => Promise<T>;

/** Subscribes to a back-end event; resolves with the function that unsubscribes. */
export type ListenFn = <T>(event: string, handler: (event: BridgeEvent<T>) => void) => Promise<UnlistenFn>;

export interface Page {
  invoke: InvokeFn;
  listen: ListenFn;
  store: Store;
  /** The current time in whole Unix seconds. */
  nowSeconds(): number;
  /** The web view's language tag ("en" when there is none). */
  webLanguage(): string;
}

/** The current language's texts. */
export function textsOf(page: Page): Texts {
  return currentTexts(page.store.getState(), page.webLanguage());
}

/** `formatError` of `err` in the language in force now. */
export function errorTextOf(page: Page, err: unknown): string {
  return formatError(err, textsOf(page));
}

/** Shows an error toast with `formatError` of `err`. */
export function showErrorToast(page: Page, err: unknown): void {
  page.store.dispatch({ type: "toast", toast: { kind: "err", text: errorTextOf(page, err) } });
}
