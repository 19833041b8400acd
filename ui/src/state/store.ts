// A small store around the reducer that React reads and the page's handlers write.
import { reduce, type UiAction } from "./reducer";
import type { UiState } from "./ui_state";

export interface Store {
  getState(): UiState;
  dispatch(action: UiAction): void;
  /** Calls `listener` after every change; returns the function that stops it. */
  subscribe(listener: () => void): () => void;
}

/** A store starting at `initial`. Listeners run only when an action changed the state. */
export function createStore(initial: UiState): Store {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    getState: () => state,
    dispatch(action) {
      const next = reduce(state, action);
      if (next === state) return;
      state = next;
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
