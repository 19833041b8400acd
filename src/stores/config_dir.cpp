/*
 * Builds the configuration folder's path below roaming_data; callers create the folder.
 */
#include "stores/config_dir.h"

namespace quillmere {

std::string config_dir(const platform::KnownFolders& folders) {
  return platform::join_path(folders.roaming_data, "Quillmere");
}

}  // namespace quillmere
