/*
 * Hands folders, web addresses and the Trash to the desktop's own programs and lets the user
 * choose a folder. Opening a path runs in steps: the path is classified on disk, reduced to a
 * folder, encoded as a URI, and only that URI reaches the opener. For the three openers an empty
 * optional means success and a filled one holds the error text. The folder chooser returns a
 * ValueOrError instead, because its success may carry no folder.
 */
#include "desktop/ipc/shell_actions.h"

#include <filesystem>
#include <system_error>

#include "platform/desktop_open.h"
#include "platform/entry_path.h"
#include "text/text.h"

namespace quillmere {
namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~' || c == '/';
}

// The error_code overload reports a failed lookup without throwing. A path that does not exist and
// one that cannot be examined both end as kUnreadable.
PathKind path_kind(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error || !std::filesystem::exists(status)) return PathKind::kUnreadable;
  return std::filesystem::is_directory(status) ? PathKind::kFolder : PathKind::kOther;
}

}  // namespace

std::optional<std::string> folder_to_show(std::string_view path, PathKind kind) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  if (kind == PathKind::kFolder) return std::string(path);
  std::optional<platform::EntryPath> split = platform::split_entry_path(path);
  if (!split) return std::nullopt;
  return split->parent;
}

std::string file_uri(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (char c : path) {
    // Without the cast, a byte from 0x80 up could be negative where char is signed, and the shift
    // below would index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    if (is_unreserved(byte)) {
      uri += c;
    } else {
      uri += '%';
      // High half first, then low: a space (0x20) becomes "%20", and the two bytes of "é" (0xC3
      // 0xA9) become "%C3%A9".
      uri += kHex[byte >> 4];
      uri += kHex[byte & 0x0F];
    }
  }
  return uri;
}

bool is_web_url(std::string_view url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

std::optional<std::string> folder_dialog_choice(std::string_view output) {
  const std::string decoded = text::to_text_lossy(output);
  const std::string_view chosen = text::trim_white_space(decoded);
  if (chosen.empty()) return std::nullopt;
  // The trimmed view points into the local `decoded`, so the result has to be a copy.
  return std::string(chosen);
}

std::optional<std::string> open_in_explorer(const std::string& path) {
  const PathKind kind = path_kind(path);
  std::optional<std::string> folder = folder_to_show(path, kind);
  if (!folder) return std::string(kPathNotFoundError);
  std::string uri = file_uri(*folder);
  // The URI ends in "/", so it names a folder only: should the target be a file after all (a
  // parent taken from the text, or a folder swapped for a file meanwhile), the opener fails
  // instead of opening or running that file.
  if (!uri.ends_with('/')) uri += '/';
  if (std::optional<platform::StartFailure> failed = platform::open_with_desktop(uri)) {
    if (failed->missing) return std::string(kNoFileOpenerError);
    return kOpenFolderFailedPrefix + failed->text;
  }
  return std::nullopt;
}

std::optional<std::string> launch_url(const std::string& url) {
  // Tested before the opener is called, since the opener takes other kinds of address too, such as
  // the file URIs of open_in_explorer.
  if (!is_web_url(url)) return std::string(kInvalidUrlError);
  if (std::optional<platform::StartFailure> failed = platform::open_with_desktop(url)) {
    if (failed->missing) return std::string(kNoBrowserOpenerError);
    return kOpenBrowserFailedPrefix + failed->text;
  }
  return std::nullopt;
}

std::optional<std::string> open_recycle_bin() {
  if (std::optional<platform::StartFailure> failed = platform::open_trash_view()) {
    if (failed->missing) return std::string(kNoTrashOpenerError);
    return kOpenTrashFailedPrefix + failed->text;
  }
  return std::nullopt;
}

ValueOrError<std::optional<std::string>> pick_folder_dialog() {
  platform::ChildResult run = platform::run_folder_chooser(kFolderDialogTitle);
  if (!run.started) {
    if (run.missing) return ValueOrError<std::optional<std::string>>::failure(kNoFolderDialogError);
    return ValueOrError<std::optional<std::string>>::failure(kFolderDialogErrorPrefix + run.error);
  }
  // Only the output decides here: a dialog that ran but printed nothing, or only blanks, is a
  // success without a folder and not an error.
  return folder_dialog_choice(run.out);
}

}  // namespace quillmere
