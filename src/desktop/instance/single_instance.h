// One desktop process per display: who this launch is, claiming the desktop, and a second
// launch's hand-off to the first.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/core/app_state.h"
#include "desktop/instance/instance_files.h"
#include "platform/known_folders.h"
#include "platform/lock_file.h"
#include "platform/session_env.h"

namespace quillmere {

// What start-up knows about this launch before it looks for a running process.
struct LaunchIdentity {
  bool store = false;        // a store package or sandbox (platform::is_store_install)
  std::string exe_path;      // the running executable; "quillmere" when it cannot be read
  std::string origin;        // install_origin_of(exe_path, store)
  std::string desktop_key;   // desktop_key_for(the session's display)
  std::string instance_dir;  // instance_dir(folders), not created
  std::string lock_path;     // instance_lock_path(runtime folder, instance_dir, key)
};

// The executable path used when the running one cannot be read.
inline constexpr const char* kFallbackExePath = "quillmere";

// Reads the running executable's path and the store test now and derives the rest.
LaunchIdentity identify_launch(const platform::KnownFolders& folders,
                               const platform::SessionEnv& session);

// Tries to become the one desktop process for the launch's desktop: an exclusive lock on its
// lock file (folder created 0700 when missing), close-on-exec so that no child keeps it after
// this process ends. Returns the held lock when this launch is the first; a lock that is not
// held when another process holds it. Any other failure (no folder, not a file) lets this
// launch run as the first one anyway: `first` is true with no lock held.
struct InstanceClaim {
  bool first = true;
  platform::FileLock lock;
};
InstanceClaim claim_single_instance(const LaunchIdentity& launch);

// The first process records itself: its pid, executable and origin into the instance file, in
// a folder created 0700 when missing. False when that failed (which start-up ignores).
bool record_active_instance(const LaunchIdentity& launch, std::uint32_t pid);

// The wake message a second launch sends: "SHOW" when there is no readable record or the record
// names the same installation (path_key of exePath equal to that of `exe_path` and the origin
// equal exactly), else "DUP|" + origin + "|" + exe_path. Pure.
std::string choose_wake_message(const std::optional<ActiveInstanceRecord>& record,
                                std::string_view exe_path, std::string_view origin);

// What a second launch did.
struct HandOff {
  std::string message;     // the wake message chosen
  bool delivered = false;  // a connection to the wake port was made
  // Set for a "DUP|" message: the warning as the first process sees it (active = the record's
  // installation, duplicate = this launch). The caller writes its message and a line feed to
  // standard error, and shows its notification itself when the message was not delivered.
  std::optional<DuplicateInstallWarning> duplicate;
};

// The second launch's hand-off: reads the instance record and the wake port, sends the wake
// message when there is a port, and reports what it did. Writes no file and prints nothing.
HandOff hand_off_to_first_instance(const LaunchIdentity& launch);

}  // namespace quillmere
