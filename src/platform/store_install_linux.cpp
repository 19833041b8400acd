/*
 * Decides by marker files alone: is_store_install supplies the running executable's path and the
 * sandbox marker, and is_store_install_at tests them with lstat, sandbox first.
 */
#include "platform/store_install.h"

#include <sys/stat.h>

#include "platform/current_exe.h"
#include "platform/entry_path.h"

namespace quillmere::platform {

bool is_store_install_at(const std::string& exe_path, const std::string& flatpak_info) {
  struct stat info;
  if (!flatpak_info.empty() && ::lstat(flatpak_info.c_str(), &info) == 0) return true;
  std::optional<EntryPath> exe = split_entry_path(exe_path);
  // Without a usable path there is no folder to search for the marker.
  if (!exe) return false;
  std::string marker = exe->parent == "/" ? "/.msix-store" : exe->parent + "/.msix-store";
  return ::lstat(marker.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool is_store_install() {
  ExePath exe = current_exe();
  return is_store_install_at(exe.error.failed() ? std::string() : exe.path, "/.flatpak-info");
}

}  // namespace quillmere::platform
