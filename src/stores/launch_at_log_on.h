// The launch-at-log-on value: our XDG autostart entry, probed and brought in line with a setting.
#pragma once

#include "platform/known_folders.h"
#include "stores/save_result.h"

namespace quillmere {

// Whether roaming/autostart/quillmere.desktop exists, is readable and is not marked
// Hidden=true. An entry naming another program or another copy of this one still counts.
// Never fails: anything unreadable counts as absent.
bool is_startup_registered(const platform::KnownFolders& folders);

// Brings the autostart entry in line with `launch_on_startup`:
// 1. Creates roaming/autostart with its missing ancestors, whatever the setting;
//    failure: "Startup registry error: {}".
// 2. false: removes the entry. An entry that is not there is success; any other failure:
//    "Startup registry error: {}".
// 3. true: writes the entry for the running executable (quoted, followed by --minimized),
//    replacing an earlier one. No executable path: "Failed to get current exe: {}"; the write
//    (or a path no entry can carry): "Failed to write startup key: {}".
// The placeholder holds the system's error text. The first failure ends the work.
SaveResult apply_launch_on_startup(const platform::KnownFolders& folders, bool launch_on_startup);

}  // namespace quillmere
