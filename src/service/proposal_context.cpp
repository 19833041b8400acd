#include "service/proposal_context.h"

#include <cstdint>

#include "cleanup/proposals.h"
#include "cleanup/removal_funnel.h"
#include "stores/config_dir.h"
#include "stores/freed_space.h"

namespace quillmere {

std::string proposals_dir(const platform::KnownFolders& folders) {
  return proposals_dir(config_dir(folders));
}

ExecutionContext execution_context(const platform::KnownFolders& folders,
                                   const std::vector<std::string>& workspace_roots) {
  ExecutionContext context;
  context.removal = removal_context(folders, workspace_roots);
  context.record_freed = [folders](std::uint64_t bytes, DeleteMode mode) {
    add_freed_bytes(folders, bytes, mode);
  };
  return context;
}

}  // namespace quillmere
