// The dashboard's support and update commands bound to this build's services.
#pragma once

#include "desktop/command_hooks.h"
#include "desktop/desktop_core.h"

namespace quillmere {

// Hooks for the running program: the diagnostics preview and tickets against the built-in
// support endpoint (logging through `core.shell`), the update check and installation against
// the system's update environment. The duplicate-installation warning is left unset here; the
// start-up that knows the instance folder fills it.
CommandHooks system_command_hooks(const DesktopCore& core);

}  // namespace quillmere
