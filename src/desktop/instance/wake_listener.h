// The first desktop process's end of the wake channel: a loopback listener that raises the
// window for every later launch and reports the duplicates they announce.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/core/desktop_core.h"
#include "platform/loopback.h"

namespace quillmere {

// At most this many bytes of a connection are looked at.
inline constexpr std::size_t kWakeMessageMax = 1024;
// How long one connection may keep the listener waiting for its message.
inline constexpr int kWakeReceiveTimeoutMs = 3000;

// What the listener needs from the set-up hook.
struct WakeContext {
  std::string desktop_key;
  std::string instance_dir;  // where the port file and duplicate-warning.json go
  std::string exe_path;      // this process's executable, valid UTF-8
  std::string origin;        // its installation origin code
  DesktopCore core;          // state and shell (notification, event)
  // Brings the main window to the front; called from the listener's thread, so it must carry
  // the work over to the UI thread itself.
  std::function<void()> show_window;
  // How long one connection may keep the listener waiting for its message; default
  // kWakeReceiveTimeoutMs. Tests shorten it so an idle connection is given up on quickly.
  int receive_timeout_ms = kWakeReceiveTimeoutMs;
};

// A "DUP|" message taken apart: the text after "DUP|" split at its first "|". None for any
// other text and for a "DUP|" without a second "|". Pure.
struct DuplicateAnnouncement {
  std::string origin;
  std::string path;  // may itself contain "|"
};
std::optional<DuplicateAnnouncement> parse_duplicate_announcement(std::string_view message);

// Acts on one message from a connection of this user: the bytes are made valid UTF-8 and
// trimmed; the window is shown whatever they say; a well-formed "DUP|" message is reported
// (report_duplicate_install) and, when new in this process, sent to the pages as the event
// "duplicate-install" with the warning as compact JSON.
void handle_wake_message(const WakeContext& context, std::string_view bytes);

// The listening socket and the loop that serves it.
class WakeListener {
 public:
  // Binds 127.0.0.1 on a free port and, when its port is known, writes it as decimal digits to
  // the wake-port file (folder created 0700 when missing; a failure is ignored).
  explicit WakeListener(WakeContext context);

  // False when the socket could not be bound: this process has no wake channel.
  bool listening() const { return listener_.ok(); }
  std::uint16_t port() const { return listener_.port(); }

  // Accepts the next connection and serves it: a connection whose peer socket does not belong
  // to this process's user (or whose owner cannot be found) is closed unread; otherwise one
  // receive of at most kWakeMessageMax bytes, waiting at most receive_timeout_ms (nothing
  // received reads as an empty message), goes to handle_wake_message. A failed accept is
  // skipped: returns false then, true once a connection was taken.
  bool serve_one();

 private:
  WakeContext context_;
  platform::LoopbackListener listener_;
};

// Starts the listener on a detached thread that serves connections one at a time for the rest
// of the process. False when the socket could not be bound (no thread is started then) or the
// thread could not be made.
bool start_wake_listener(WakeContext context);

}  // namespace quillmere
