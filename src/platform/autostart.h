// The XDG autostart entry ($XDG_CONFIG_HOME/autostart/quillmere.desktop) that starts us at log-on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/errors.h"

namespace quillmere::platform {

// `roaming_data` + "/autostart".
std::string autostart_folder(const std::string& roaming_data);

// `roaming_data` + "/autostart/quillmere.desktop".
std::string autostart_entry_path(const std::string& roaming_data);

// True when the file at `entry_path` exists, is a readable regular file and its
// [Desktop Entry] group does not say Hidden=true (blanks around "=" ignored). Whatever its Exec
// names still counts. Never fails: anything unreadable is "not registered".
bool autostart_registered(const std::string& entry_path);

// `arg` as one quoted argument of an Exec value, as the Desktop Entry format wants it
// inside the key file: enclosed in double quotes, with \ " ` $ escaped by a backslash, % written
// as %%, and then the key-file string escapes applied (\ doubled again, line feed, tab and
// carriage return as \n, \t, \r). Nothing is returned for text that a key file cannot carry:
// invalid UTF-8, NUL or another control character.
std::optional<std::string> quote_exec_argument(std::string_view arg);

// The whole entry that starts `exe_path` with --minimized:
//   [Desktop Entry]\nType=Application\nName=Quillmere\nExec=<quoted exe> --minimized\n
//   X-GNOME-Autostart-enabled=true\n
// Nothing when quote_exec_argument refuses the path.
std::optional<std::string> autostart_entry_text(std::string_view exe_path);

// Writes the entry for `exe_path` to `entry_path` (whole, through a temporary file). The folder
// must exist. EILSEQ when the path cannot be written into an entry.
SysError write_autostart_entry(const std::string& entry_path, std::string_view exe_path);

// Removes the entry. A missing entry comes back as a failure whose not_found() is true.
SysError remove_autostart_entry(const std::string& entry_path);

}  // namespace quillmere::platform
