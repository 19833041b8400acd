// The user's profile, roaming and local application-data folders, resolved once from the
// environment.
#pragma once

#include <string>

namespace quillmere::platform {

struct KnownFolders {
  std::string profile;       // $HOME when absolute, else the password database's home, else "."
  std::string roaming_data;  // $XDG_CONFIG_HOME when absolute, else profile + "/.config"
  std::string local_data;    // $XDG_DATA_HOME when absolute, else profile + "/.local/share"
};

// Reads HOME, XDG_CONFIG_HOME and XDG_DATA_HOME now. Callers resolve once and pass it down.
KnownFolders known_folders();

// `base` + "/" + `name` (no doubled "/" when base already ends with one).
std::string join_path(const std::string& base, const std::string& name);

}  // namespace quillmere::platform
