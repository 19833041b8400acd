// Where this user's proposals live and what executing one touches on this machine.
#pragma once

#include <string>
#include <vector>

#include "cleanup/proposal_execution.h"
#include "platform/known_folders.h"

namespace quillmere {

// The proposal folder of this user: proposals_dir(config_dir(folders)). Creates nothing.
std::string proposals_dir(const platform::KnownFolders& folders);

// The context for this machine: removal_context(folders, workspace_roots) (the workspace roots of
// the scan whose items are executed), and freed bytes added to the statistics of the settings
// file in config_dir(folders) (add_freed_bytes; there is no desktop state to refresh).
ExecutionContext execution_context(const platform::KnownFolders& folders,
                                   const std::vector<std::string>& workspace_roots = {});

}  // namespace quillmere
