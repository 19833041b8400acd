/*
 * Settles whether this launch owns its desktop and, if it does not, passes it on to the process
 * that does. The identity is worked out once and handed to the other functions, so claiming,
 * recording and handing off agree on the key and folder. A first launch keeps the lock from its
 * claim and records itself; a later one compares itself with that record, then sends its message
 * to the recorded wake port.
 */
#include "desktop/instance/single_instance.h"

#include <cerrno>

#include "desktop/instance/duplicate_install.h"
#include "desktop/instance/install_origin.h"
#include "files/path_key.h"
#include "platform/atomic_file.h"
#include "platform/current_exe.h"
#include "platform/entry_path.h"
#include "platform/loopback.h"
#include "platform/store_install.h"
#include "text/text.h"

namespace quillmere {

// The order matters: the origin needs the store flag and path, and the lock path needs the key and
// folder. The path is made valid UTF-8 because it ends up in the JSON record.
LaunchIdentity identify_launch(const platform::KnownFolders& folders,
                               const platform::SessionEnv& session) {
  LaunchIdentity launch;
  launch.store = platform::is_store_install();
  platform::ExePath exe = platform::current_exe();
  launch.exe_path = exe.error.failed() || exe.path.empty() ? std::string(kFallbackExePath)
                                                           : text::to_text_lossy(exe.path);
  launch.origin = install_origin_of(launch.exe_path, launch.store);
  launch.desktop_key = desktop_key_for(session.display);
  launch.instance_dir = instance_dir(folders);
  launch.lock_path =
      instance_lock_path(session.runtime_dir, launch.instance_dir, launch.desktop_key);
  return launch;
}

InstanceClaim claim_single_instance(const LaunchIdentity& launch) {
  InstanceClaim claim;
  std::optional<platform::EntryPath> entry = platform::split_entry_path(launch.lock_path);
  // The result is ignored because a missing folder shows up as a failed lock just below.
  if (entry) platform::create_private_folders(entry->parent);
  platform::LockResult result = platform::try_lock_file(launch.lock_path);
  if (result.lock.held()) {
    claim.lock = std::move(result.lock);
  } else if (result.error.code == EWOULDBLOCK || result.error.code == EAGAIN) {
    // Only these two codes mean that another process holds the lock; any other error leaves
    // `first` true.
    claim.first = false;
  }
  return claim;
}

bool record_active_instance(const LaunchIdentity& launch, std::uint32_t pid) {
  ActiveInstanceRecord record{pid, launch.exe_path, launch.origin};
  return write_instance_file(launch.instance_dir,
                             instance_file_path(launch.instance_dir, launch.desktop_key),
                             active_instance_record_json(record));
}

std::string choose_wake_message(const std::optional<ActiveInstanceRecord>& record,
                                std::string_view exe_path, std::string_view origin) {
  if (!record || (path_key(record->exePath) == path_key(exe_path) && record->origin == origin)) {
    return "SHOW";
  }
  // The path goes last because it may contain "|" itself, while the receiver splits at the first
  // one after the prefix: "DUP|npm|/a|b" still yields the path "/a|b".
  return "DUP|" + std::string(origin) + "|" + std::string(exe_path);
}

HandOff hand_off_to_first_instance(const LaunchIdentity& launch) {
  HandOff hand_off;
  std::optional<ActiveInstanceRecord> record =
      read_active_instance_file(instance_file_path(launch.instance_dir, launch.desktop_key));
  hand_off.message = choose_wake_message(record, launch.exe_path, launch.origin);
  std::optional<std::uint16_t> port =
      read_wake_port(wake_port_file_path(launch.instance_dir, launch.desktop_key));
  if (port) hand_off.delivered = platform::send_loopback_message(*port, hand_off.message);
  // Filled in whether or not the message was delivered. A message other than "SHOW" implies a
  // record, so the first test guards the dereferences.
  if (record && hand_off.message != "SHOW") {
    hand_off.duplicate =
        duplicate_install_message(record->exePath, record->origin, launch.exe_path, launch.origin);
  }
  return hand_off;
}

}  // namespace quillmere
