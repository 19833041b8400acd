// The dashboard's hand-overs to the desktop: show a folder, open a web address, show the Trash,
// choose a folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/value_or_error.h"

namespace quillmere {

// Error texts; a "...: " prefix is followed by the system's text for the failure.
inline constexpr const char* kPathNotFoundError = "Path not found on disk";
inline constexpr const char* kOpenFolderFailedPrefix = "Failed to open the file manager: ";
inline constexpr const char* kInvalidUrlError = "Invalid URL";
inline constexpr const char* kOpenBrowserFailedPrefix = "Failed to open browser: ";
inline constexpr const char* kOpenTrashFailedPrefix = "Failed to open the Trash: ";
inline constexpr const char* kFolderDialogErrorPrefix = "Folder dialog error: ";

// Error codes for a program that is not installed at all; the page names the program and what to
// do instead, in its language. No xdg-open to open a folder, or a web address with; neither gio
// nor xdg-open for the Trash; neither zenity nor kdialog for the folder dialog.
inline constexpr const char* kNoFileOpenerError = "ERR_NO_FILE_OPENER";
inline constexpr const char* kNoBrowserOpenerError = "ERR_NO_BROWSER_OPENER";
inline constexpr const char* kNoTrashOpenerError = "ERR_NO_TRASH_OPENER";
inline constexpr const char* kNoFolderDialogError = "ERR_NO_FOLDER_DIALOG";

// The folder chooser's title.
inline constexpr const char* kFolderDialogTitle = "Select a workspace or projects folder";

// What `path` looks like on disk now, links followed.
enum class PathKind { kFolder, kOther, kUnreadable };

// The folder that "open folder" shows for `path`: the path itself when it is a folder; else (a
// file, a link to one, a path that is gone or cannot be read) the folder holding it, taken from
// the text alone and not tested. Nothing for a path that is not absolute or has no parent ("",
// "/", "a/b", "/a/.."). Pure.
std::optional<std::string> folder_to_show(std::string_view path, PathKind kind);

// "file://" followed by absolute `path` with every byte outside A-Z a-z 0-9 "-._~/" written as
// %XX (upper-case hex), so the URI names exactly those bytes. Pure.
std::string file_uri(std::string_view path);

// True when `url` starts with "http://" or "https://", byte for byte and case-sensitively:
// leading blanks, capitals and every other scheme are refused. Pure.
bool is_web_url(std::string_view url);

// The chooser's standard output as the chosen folder: decoded as UTF-8 (invalid sequences
// become U+FFFD) and trimmed of white space at both ends; nothing when that leaves "". Pure.
std::optional<std::string> folder_dialog_choice(std::string_view output);

// open_in_explorer: shows folder_to_show(path) in the file manager (xdg-open with its file URI,
// ending in "/" so that only a folder opens) and returns at once. Never opens or runs the file
// itself. Errors: kPathNotFoundError when there is no folder to show, kNoFileOpenerError when
// there is no opener, kOpenFolderFailedPrefix + the system's text when it cannot be started.
std::optional<std::string> open_in_explorer(const std::string& path);

// launch_url: opens `url` in the default browser (xdg-open, the address as one argument) and
// returns at once. Errors: kInvalidUrlError unless is_web_url, kNoBrowserOpenerError when there
// is no opener, kOpenBrowserFailedPrefix + the system's text when it cannot be started.
std::optional<std::string> launch_url(const std::string& url);

// open_recycle_bin: shows the Trash in the file manager and returns at once. Errors:
// kNoTrashOpenerError when no program for it is installed, kOpenTrashFailedPrefix + the system's
// text when none can be started.
std::optional<std::string> open_recycle_bin();

// pick_folder_dialog: lets the user choose a folder and waits for the answer: the folder, or
// nothing when the dialog was cancelled. Errors: kNoFolderDialogError when no chooser is
// installed, kFolderDialogErrorPrefix + the system's text when none can be started. Blocking
// for as long as the dialog is open.
ValueOrError<std::optional<std::string>> pick_folder_dialog();

}  // namespace quillmere
