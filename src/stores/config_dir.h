// The program's configuration folder, which holds settings.json, the history and proposals.
#pragma once

#include <string>

#include "platform/known_folders.h"

namespace quillmere {

// The roaming application-data folder joined with "Quillmere" (the platform layer already
// falls back to the profile, and to "." without one). Finding it creates nothing.
std::string config_dir(const platform::KnownFolders& folders);

}  // namespace quillmere
