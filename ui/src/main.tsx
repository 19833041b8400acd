// The dashboard's start page: the settings and the latest scan, kept current by the program's events.
import { StrictMode, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { invoke, listen } from "./bridge";
import "./style.css";

interface ScanSummary {
  scannedAtEpoch: number;
  items: unknown[];
}

function describeScan(scan: ScanSummary | null): string {
  if (scan === null) return "Nenhuma varredura ainda";
  return `${scan.items.length} itens, ${new Date(scan.scannedAtEpoch * 1000).toLocaleString()}`;
}

function App() {
  const [settings, setSettings] = useState<string>("…");
  const [scan, setScan] = useState<string>("…");
  const [scanEvents, setScanEvents] = useState(0);

  useEffect(() => {
    const unlisteners = [
      listen<ScanSummary>("scan-updated", (event) => {
        setScan(describeScan(event.payload));
        setScanEvents((n) => n + 1);
      }),
      listen<unknown>("settings-updated", (event) => setSettings(JSON.stringify(event.payload, null, 2))),
    ];
    invoke<unknown>("get_settings").then(
      (value) => setSettings(JSON.stringify(value, null, 2)),
      (error: string) => setSettings(`Erro: ${error}`),
    );
    invoke<ScanSummary | null>("get_last_scan").then(
      (value) => setScan(describeScan(value)),
      (error: string) => setScan(`Erro: ${error}`),
    );
    return () => {
      for (const unlisten of unlisteners) void unlisten.then((stop) => stop());
    };
  }, []);

  return (
    <main>
      <h1>Quillmere</h1>
      <section>
        <h2>Última varredura</h2>
        <p id="last-scan" data-scan-events={scanEvents}>
          {scan}
        </p>
      </section>
      <section>
        <h2>Configurações</h2>
        <pre id="settings">{settings}</pre>
      </section>
    </main>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
