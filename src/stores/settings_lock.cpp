#include "stores/settings_lock.h"

#include "platform/atomic_file.h"
#include "platform/known_folders.h"

namespace quillmere {
namespace {

std::mutex& process_settings_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

SettingsLock::SettingsLock(const std::string& config_dir) : thread_lock_(process_settings_mutex()) {
  platform::create_folders(config_dir);
  // The lock file is close-on-exec, so a child started meanwhile cannot keep it locked.
  file_lock_ = platform::lock_file(platform::join_path(config_dir, "settings.lock")).lock;
}

}  // namespace quillmere
