// Where this user's proposals live.
#pragma once

#include <string>

#include "platform/known_folders.h"

namespace quillmere {

// The proposal folder of this user: proposals_dir(config_dir(folders)). Creates nothing.
std::string proposals_dir(const platform::KnownFolders& folders);

}  // namespace quillmere
