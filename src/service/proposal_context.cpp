/*
 * Derives the proposals folder from the configuration folder, using the overload that takes text.
 */
#include "service/proposal_context.h"

#include "cleanup/proposals.h"
#include "stores/config_dir.h"

namespace quillmere {

std::string proposals_dir(const platform::KnownFolders& folders) {
  return proposals_dir(config_dir(folders));
}

}  // namespace quillmere
