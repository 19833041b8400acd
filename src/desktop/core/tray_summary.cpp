/*
 * Turns a scan report into two short texts and puts them on the tray. Building the texts needs no
 * lock; only the status line, which other threads may reach through the state, is touched under
 * one.
 */
#include "desktop/core/tray_summary.h"

#include <memory>

#include "desktop/core/format_bytes.h"

namespace quillmere {

TraySummaryTexts tray_summary_texts(const ScanReport& report, std::string_view language) {
  const std::string total = format_bytes(report.totalReclaimableBytes);
  const std::string safe = format_bytes(report.safeReclaimableBytes);
  const std::string diet = format_bytes(report.dietReclaimableBytes);
  // Each amount is formatted once above and shared by both texts, so tooltip and status line
  // cannot disagree.
  if (language == "en") {
    return {"Quillmere — " + total + " reclaimable (" + safe + " safe · " + diet + " diet)",
            "Safe: " + safe + " · Diet: " + diet};
  }
  if (language == "es") {
    return {"Quillmere — " + total + " recuperables (" + safe + " seguros · " + diet + " dieta)",
            "Seguros: " + safe + " · Dieta: " + diet};
  }
  return {"Quillmere — " + total + " recuperáveis (" + safe + " seguros · " + diet + " em dieta)",
          "Seguros: " + safe + " · Dieta: " + diet};
}

void update_tray_summary(DesktopShell& shell, AppState& state, const ScanReport& report,
                         std::string_view language) {
  TraySummaryTexts texts = tray_summary_texts(report, language);
  // The tooltip is set before the lock is tried, so it is updated even when the status line cannot
  // be.
  shell.set_tray_tooltip(texts.tooltip);
  state.tray_status_item.with_lock([&](std::shared_ptr<TrayStatusLine>& line) {
    if (line) line->set_text(texts.status);
  });
}

}  // namespace quillmere
