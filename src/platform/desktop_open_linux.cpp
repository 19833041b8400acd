#include "platform/desktop_open.h"

#include <chrono>
#include <vector>

namespace quillmere::platform {
namespace {

constexpr const char* kTrashUri = "trash:///";

// A chooser prints one path; anything past this is not a path.
constexpr std::size_t kMaxChooserOutput = std::size_t{1} << 20;

}  // namespace

std::optional<std::string> open_with_desktop(const std::string& uri) {
  return try_start_detached({"xdg-open", uri});
}

std::optional<std::string> open_trash_view() {
  if (!try_start_detached({"gio", "open", kTrashUri})) return std::nullopt;
  return try_start_detached({"xdg-open", kTrashUri});
}

ChildResult run_folder_chooser(const std::string& title) {
  ChildOptions options;
  // The user may leave the dialog open for as long as they like.
  options.timeout = std::chrono::hours(24);
  options.max_output = kMaxChooserOutput;
  ChildResult zenity =
      run_child({"zenity", "--file-selection", "--directory", "--title=" + title}, options);
  if (zenity.started) return zenity;
  return run_child({"kdialog", "--title", title, "--getexistingdirectory"}, options);
}

}  // namespace quillmere::platform
