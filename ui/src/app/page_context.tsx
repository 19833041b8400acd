// Hands the page (bridge, store, clock, language tag) to the views, and reads the state for React.
import { createContext, useContext, useSyncExternalStore } from "react";
import type { Texts } from "../i18n/texts";
import { currentTexts, type UiState } from "../state/ui_state";
import type { Page } from "./page";

export const PageContext = createContext<Page | null>(null);

/** The page given to the views; a view outside the provider is a programming error. */
export function usePage(): Page {
  const page = useContext(PageContext);
  if (page === null) throw new Error("usePage outside PageContext");
  return page;
}

/** The current state; the view draws again whenever it changes. */
export function useUiState(): UiState {
  const { store } = usePage();
  return useSyncExternalStore(store.subscribe, store.getState);
}

/** The current language's texts for `state`. */
export function useTexts(state: UiState): Texts {
  const page = usePage();
  return currentTexts(state, page.webLanguage());
}
