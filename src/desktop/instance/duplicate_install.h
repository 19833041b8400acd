// The warning about another installation: its message, its JSON forms, and reporting it once.
#pragma once

#include <string>
#include <string_view>

#include "desktop/core/app_state.h"
#include "desktop/core/desktop_shell.h"
#include "desktop/ipc/ipc_dispatcher.h"

namespace quillmere {

// The title of the duplicate-installation notification.
inline constexpr const char* kDuplicateInstallTitle = "Quillmere — Instalacao duplicada";
// The event that tells the page about a newly reported duplicate.
inline constexpr const char* kDuplicateInstallEvent = "duplicate-install";

// The warning for a duplicate at `duplicate_path` while the installation at `active_path` runs.
// Paths are made valid UTF-8 (bad bytes become U+FFFD); the origin codes are kept as given. Its
// message: "Instalacao duplicada detectada (" + duplicate's label + " em " + duplicate path +
// "). A instancia ativa e " + active's label + " (" + active path + "). " + the advice for the
// duplicate's origin. Pure.
DuplicateInstallWarning duplicate_install_message(std::string_view active_path,
                                                  std::string_view active_origin,
                                                  std::string_view duplicate_path,
                                                  std::string_view duplicate_origin);

// The warning as JSON with the keys in field order: compact for the event and the command's
// answer, pretty (two-space indent, no final line feed) for the file.
std::string duplicate_warning_json(const DuplicateInstallWarning& warning);
std::string write_duplicate_warning(const DuplicateInstallWarning& warning);

// Reports a duplicate: its path_key goes into the state's reported set and the warning replaces
// the stored one (left alone when that lock is poisoned). When the key is new, the pretty
// warning replaces duplicate-warning.json in the instance folder `dir` (created 0700 when
// missing; a failure is ignored) and `shell` shows the notification, written or not. Returns
// whether the key was new; a poisoned reported set counts as not new, and then nothing is
// written or shown. The caller decides about the event. Takes the two locks one after the
// other and does the file and the notification after both are released.
bool report_duplicate_install(AppState& state, const DuplicateInstallWarning& warning,
                              const std::string& dir, DesktopShell& shell);

// The answer of the command get_duplicate_install_warning: the stored warning as compact JSON,
// or "null" when there is none or its lock is poisoned. Always resolves.
IpcReply duplicate_install_warning_reply(AppState& state);

}  // namespace quillmere
