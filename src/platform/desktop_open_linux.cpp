#include "platform/desktop_open.h"

#include <chrono>
#include <vector>

namespace quillmere::platform {
namespace {

constexpr const char* kTrashUri = "trash:///";

// A chooser prints one path; anything past this is not a path.
constexpr std::size_t kMaxChooserOutput = std::size_t{1} << 20;

}  // namespace

std::optional<StartFailure> open_with_desktop(const std::string& uri) {
  return start_detached_or_why({"xdg-open", uri});
}

std::optional<StartFailure> open_trash_view() {
  std::optional<StartFailure> gio = start_detached_or_why({"gio", "open", kTrashUri});
  if (!gio) return std::nullopt;
  std::optional<StartFailure> xdg_open = start_detached_or_why({"xdg-open", kTrashUri});
  if (!xdg_open) return std::nullopt;
  return gio->missing ? xdg_open : gio;
}

ChildResult run_folder_chooser(const std::string& title) {
  ChildOptions options;
  // The user may leave the dialog open for as long as they like.
  options.timeout = std::chrono::hours(24);
  options.max_output = kMaxChooserOutput;
  ChildResult zenity =
      run_child({"zenity", "--file-selection", "--directory", "--title=" + title}, options);
  if (zenity.started) return zenity;
  ChildResult kdialog = run_child({"kdialog", "--title", title, "--getexistingdirectory"}, options);
  if (kdialog.started || zenity.missing) return kdialog;
  return zenity;
}

}  // namespace quillmere::platform
