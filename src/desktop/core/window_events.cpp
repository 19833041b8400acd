/*
 * Answers a focus change by reloading the settings and pushing them to the page as JSON.
 */
#include "desktop/core/window_events.h"

#include "stores/app_settings.h"

namespace quillmere {

void reload_settings_on_focus(const DesktopCore& core) {
  ValueOrError<AppSettings> settings = get_settings(*core.state, *core.backend);
  if (!settings.ok()) return;
  core.shell->emit_event(kSettingsUpdatedEvent, app_settings_to_json(settings.value()));
}

}  // namespace quillmere
