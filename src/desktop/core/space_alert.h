// The notification that says how much space can be reclaimed safely, at most every six hours.
#pragma once

#include <cstdint>
#include <string>

#include "desktop/core/app_state.h"
#include "desktop/core/desktop_clock.h"
#include "desktop/core/desktop_shell.h"

namespace quillmere {

inline constexpr const char* kSpaceAlertTitle = "Quillmere — Espaço Recuperável";

// "{format_bytes(safe_bytes)} em órfãos e caches seguros prontos para limpar."
std::string space_alert_body(std::uint64_t safe_bytes);

// The alert step of a scan cycle. Nothing when the threshold is off (alert_limit_bytes) or
// `safe_bytes` is below the limit. Otherwise reads the clock and, under the last_alert_epoch
// lock, stores the time when at least kAlertSpacingSeconds passed since the stored one (which
// starts at 0); then, after releasing it, shows the notification through `shell`. A poisoned
// lock shows nothing. Returns whether the notification was shown.
bool alert_reclaimable_space(AppState& state, DesktopShell& shell, DesktopClock& clock,
                             double threshold_gb, std::uint64_t safe_bytes);

}  // namespace quillmere
