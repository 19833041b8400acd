// The dashboard's support and update commands bound to this build's services.
#pragma once

#include "desktop/core/desktop_core.h"
#include "desktop/ipc/command_hooks.h"

namespace quillmere {

// Hooks for the running program: the duplicate-installation warning this process holds, the
// diagnostics preview and tickets against the built-in support endpoint (logging through
// `core.shell`), the update check and installation against the system's update environment, and
// built_in_services().
CommandHooks system_command_hooks(const DesktopCore& core);

// The services this build was configured with: a support service when its address is set, an
// update feed when both the feed's address and its signing key are set (the updater needs both).
BuildServices built_in_services();

}  // namespace quillmere
