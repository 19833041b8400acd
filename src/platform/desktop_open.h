// Hands places to the desktop session's own programs: the default opener, the Trash view and a
// folder chooser, each started without a shell and with stdin from /dev/null.
#pragma once

#include <optional>
#include <string>

#include "platform/child_process.h"

namespace quillmere::platform {

// Starts `xdg-open` with `uri` as its only argument and returns at once; the child is reaped in
// the background and what it does afterwards is not observed. Nothing when it started, else why
// not (`missing` when there is no xdg-open). Hand it a URI ("file:///...", "https://..."), never a
// bare path, so that nothing it is given can read as an option.
std::optional<StartFailure> open_with_desktop(const std::string& uri);

// Shows the Trash in the file manager: `gio open trash:///`, or `xdg-open trash:///` when gio
// cannot be started. Returns at once as open_with_desktop does. When neither starts: `missing`
// when neither is installed, else the failure of the first one that is there.
std::optional<StartFailure> open_trash_view();

// Lets the user choose a folder and waits until the dialog closes: `zenity --file-selection
// --directory --title=<title>`, or, when zenity cannot be started, `kdialog --title <title>
// --getexistingdirectory`. Standard error is read and dropped. The run of the program that
// started; when neither could be started, a run with `started` false that is `missing` when
// neither is installed, else the failed start of the first one that is there. Its exit status
// says nothing, a cancelled dialog prints nothing. No time limit short of a day.
ChildResult run_folder_chooser(const std::string& title);

}  // namespace quillmere::platform
