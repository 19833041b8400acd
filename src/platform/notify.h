// Desktop notifications ("toasts") from Quillmere, shown without waiting for them.
#pragma once

#include <string>
#include <vector>

namespace quillmere::platform {

// The notifier's argument vector for one notification: notify-send with the application name
// "Quillmere", then "--" so a title or body that begins with "-" is never read as an option.
std::vector<std::string> toast_command(const std::string& title, const std::string& body);

// Shows a notification with `title` and `body` and returns as soon as the notifier has been
// started: `toast_command` run detached, its standard input, output and error on /dev/null, so
// it can never read or write the caller's standard handles (which may carry a protocol). A
// missing notifier, no session bus or a refused notification end silently: nothing is reported.
// Each call starts its own short-lived process. Safe from any thread.
void show_toast(const std::string& title, const std::string& body);

}  // namespace quillmere::platform
