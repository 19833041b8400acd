/*
 * Probes, writes or removes the autostart entry; both functions derive its path from
 * folders.roaming_data, so the probe looks at the same entry that the other function changes.
 */
#include "stores/launch_at_log_on.h"

#include "platform/atomic_file.h"
#include "platform/autostart.h"
#include "platform/current_exe.h"

namespace quillmere {

bool is_startup_registered(const platform::KnownFolders& folders) {
  return platform::autostart_registered(platform::autostart_entry_path(folders.roaming_data));
}

SaveResult apply_launch_on_startup(const platform::KnownFolders& folders, bool launch_on_startup) {
  platform::SysError made =
      platform::create_folders(platform::autostart_folder(folders.roaming_data));
  if (made.failed()) return SaveResult::failure("Startup registry error: " + made.message);
  std::string entry = platform::autostart_entry_path(folders.roaming_data);
  if (!launch_on_startup) {
    platform::SysError removed = platform::remove_autostart_entry(entry);
    // An entry that is already gone is the state asked for, so switching off twice succeeds both
    // times.
    if (removed.failed() && !removed.not_found())
      return SaveResult::failure("Startup registry error: " + removed.message);
    return SaveResult::success();
  }
  // Looked up only when switching on, so an unknown executable path cannot stop the entry from
  // being removed.
  platform::ExePath exe = platform::current_exe();
  if (exe.error.failed())
    return SaveResult::failure("Failed to get current exe: " + exe.error.message);
  platform::SysError written = platform::write_autostart_entry(entry, exe.path);
  if (written.failed())
    return SaveResult::failure("Failed to write startup key: " + written.message);
  return SaveResult::success();
}

}  // namespace quillmere
