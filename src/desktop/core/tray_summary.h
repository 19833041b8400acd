// The tray icon's tooltip and the tray menu's status line, in the user's language.
#pragma once

#include <string>
#include <string_view>

#include "desktop/core/app_state.h"
#include "desktop/core/desktop_shell.h"
#include "model/scan_records.h"

namespace quillmere {

struct TraySummaryTexts {
  std::string tooltip;
  std::string status;
};

// The report's total, safe and diet reclaimable bytes (format_bytes) in the texts of
// `language`: English for exactly "en", Spanish for exactly "es", Portuguese for anything else
// ("pt-BR", "auto", "EN", "en-US" included). Pure.
TraySummaryTexts tray_summary_texts(const ScanReport& report, std::string_view language);

// Sets the tooltip through `shell`, then the status line stored in `state` while holding its
// lock; a poisoned lock or no stored line leaves the status line as it is. Never fails.
void update_tray_summary(DesktopShell& shell, AppState& state, const ScanReport& report,
                         std::string_view language);

}  // namespace quillmere
