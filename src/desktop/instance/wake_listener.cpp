/*
 * Receives the messages that later launches send and acts on them in the first process.
 * Constructing the listener binds the socket and publishes its port in a file; a detached thread
 * then accepts one connection at a time, checks its owner and passes the bytes on. Each accepted
 * message shows the window, and a duplicate announcement is also reported and may become an event
 * for the pages.
 */
#include "desktop/instance/wake_listener.h"

#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "desktop/instance/duplicate_install.h"
#include "desktop/instance/instance_files.h"
#include "text/text.h"

namespace quillmere {
namespace {

constexpr std::string_view kDuplicatePrefix = "DUP|";

}  // namespace

std::optional<DuplicateAnnouncement> parse_duplicate_announcement(std::string_view message) {
  // substr shortens its count to the text's length, so a message shorter than the prefix simply
  // compares unequal.
  if (message.substr(0, kDuplicatePrefix.size()) != kDuplicatePrefix) return std::nullopt;
  std::string_view rest = message.substr(kDuplicatePrefix.size());
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return DuplicateAnnouncement{std::string(rest.substr(0, bar)), std::string(rest.substr(bar + 1))};
}

void handle_wake_message(const WakeContext& context, std::string_view bytes) {
  // `message` is a view into this string, which therefore has to live until the announcement has
  // been parsed.
  const std::string valid = text::to_text_lossy(bytes);
  const std::string_view message = text::trim_white_space(valid);
  if (context.show_window) context.show_window();
  std::optional<DuplicateAnnouncement> duplicate = parse_duplicate_announcement(message);
  if (!duplicate) return;
  // This process is passed as the active installation and the announced one as the duplicate;
  // swapping the pairs would reverse the warning.
  DuplicateInstallWarning warning = duplicate_install_message(context.exe_path, context.origin,
                                                              duplicate->path, duplicate->origin);
  if (report_duplicate_install(*context.core.state, warning, context.instance_dir,
                               *context.core.shell)) {
    context.core.shell->emit_event(kDuplicateInstallEvent, duplicate_warning_json(warning));
  }
}

// The socket is bound by the time the body runs, since members are initialised first. The body
// reads `context_` because the parameter has been moved from.
WakeListener::WakeListener(WakeContext context) : context_(std::move(context)) {
  if (!listener_.ok() || listener_.port() == 0) return;
  write_instance_file(context_.instance_dir,
                      wake_port_file_path(context_.instance_dir, context_.desktop_key),
                      std::to_string(listener_.port()));
}

bool WakeListener::serve_one() {
  platform::LoopbackConnection connection = listener_.accept();
  if (!connection.open()) return false;
  // Any local user can connect to a loopback port; only our own may raise the window or plant
  // text in the duplicate warning.
  std::optional<std::uint32_t> owner = connection.peer_uid();
  // Returns true although nothing was read: a connection was taken, so the loop goes on without
  // its pause.
  if (!owner || *owner != platform::current_uid()) return true;
  handle_wake_message(context_,
                      connection.receive_once(kWakeMessageMax, context_.receive_timeout_ms));
  return true;
}

bool start_wake_listener(WakeContext context) {
  // Shared ownership lets the thread's copy keep the listener alive after this function returns.
  auto listener = std::make_shared<WakeListener>(std::move(context));
  if (!listener->listening()) return false;
  try {
    std::thread([listener] {
      for (;;) {
        // Reset for each round, so an exception counts as not served and leads to the 100 ms pause
        // too.
        bool served = false;
        try {
          served = listener->serve_one();
        } catch (...) {
          // One bad connection (out of memory while reading it) must not end the channel.
        }
        // An accept that keeps failing (no descriptors left) must not spin the processor.
        if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

}  // namespace quillmere
