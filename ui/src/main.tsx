// Mounts the dashboard on the window's bridge.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App } from "./app/App";
import type { Page } from "./app/page";
import { PageContext } from "./app/page_context";
import { handedViewState, keepViewState, restoredUiState } from "./app/view_state";
import { invoke, listen } from "./bridge";
import { webViewLanguage } from "./i18n/language";
import { createStore } from "./state/store";
import { initialUiState } from "./state/ui_state";
import "./style.css";

const nowSeconds = () => Math.floor(Date.now() / 1000);

// A window shown again after its view was let go starts where the user left it.
const saved = handedViewState();
const initial = initialUiState(nowSeconds());

const page: Page = {
  invoke,
  listen,
  store: createStore(saved === null ? initial : restoredUiState(initial, saved)),
  nowSeconds,
  webLanguage: webViewLanguage,
};

keepViewState(page, saved);

const root = document.getElementById("root");
if (root !== null) {
  createRoot(root).render(
    <StrictMode>
      <PageContext.Provider value={page}>
        <App />
      </PageContext.Provider>
    </StrictMode>,
  );
}
