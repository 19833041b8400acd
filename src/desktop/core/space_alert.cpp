/*
 * Decides whether a scan's safe bytes deserve a notification: first the size limit, then the
 * spacing since the last alert.
 */
#include "desktop/core/space_alert.h"

#include <optional>

#include "desktop/core/cycle_limits.h"
#include "desktop/core/format_bytes.h"

namespace quillmere {

std::string space_alert_body(std::uint64_t safe_bytes) {
  return format_bytes(safe_bytes) + " em órfãos e caches seguros prontos para limpar.";
}

bool alert_reclaimable_space(AppState& state, DesktopShell& shell, DesktopClock& clock,
                             double threshold_gb, std::uint64_t safe_bytes) {
  const std::optional<std::uint64_t> limit = alert_limit_bytes(threshold_gb);
  if (!limit || safe_bytes < *limit) return false;
  const std::int64_t now = clock.now_epoch();
  // Test and update share one lock, so two callers at the same moment cannot both find the alert
  // due.
  std::optional<bool> due = state.last_alert_epoch.with_lock([&](std::int64_t& last) {
    if (elapsed_seconds(last, now) < kAlertSpacingSeconds) return false;
    last = now;
    return true;
  });
  // An empty result means the lock was poisoned and counts as not due.
  if (!due.value_or(false)) return false;
  shell.show_notification(kSpaceAlertTitle, space_alert_body(safe_bytes));
  return true;
}

}  // namespace quillmere
