#include "platform/notify.h"

#include "platform/child_process.h"

namespace quillmere::platform {

std::vector<std::string> toast_command(const std::string& title, const std::string& body) {
  return {"notify-send", "-a", "Quillmere", "--", title, body};
}

void show_toast(const std::string& title, const std::string& body) {
  // A notifier that cannot be started (libnotify-bin not installed) is not worth reporting.
  static_cast<void>(start_detached(toast_command(title, body)));
}

}  // namespace quillmere::platform
