// The dashboard's commands: what each handler reaches, the handlers by group, and the pure
// steps they share.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/core/desktop_core.h"
#include "desktop/ipc/command_args.h"
#include "desktop/ipc/command_hooks.h"
#include "desktop/ipc/ipc_dispatcher.h"
#include "stores/app_settings.h"

namespace quillmere {

// What every command handler reaches. Shared by the dispatcher and its task threads.
struct CommandContext {
  DesktopCore core;
  CommandHooks hooks;
};

// A handler reads its arguments with `args` in its declared order (the first failure is its
// answer, and then nothing else happens), runs its body and returns its one answer. Task
// handlers block their thread for as long as the body needs (a scan, a removal, a dialog).
// Handlers never throw for an expected failure; the dispatcher answers anything they throw.
using CommandHandler = IpcReply (*)(const CommandContext& context, const CommandArgs& args);

// Error texts of the cleanup and inspection commands.
inline constexpr const char* kNoScanError = "ERR_NO_SCAN";
inline constexpr const char* kNoSelectionError = "ERR_NO_SELECTION";
inline constexpr const char* kNoDietSelectionError = "ERR_NO_DIET_SELECTION";
inline constexpr const char* kCleanFailedError = "ERR_CLEAN_FAILED";
inline constexpr const char* kInspectFailedPrefix = "Falha ao inspecionar pasta: ";
inline constexpr const char* kFolderPickerFailedPrefix = "Folder picker failed: ";
// Error text of a settings save that brings a workspace root the scanner would skip.
inline constexpr const char* kRelativeRootPrefix = "Workspace root is not an absolute path: ";
// Answers of hooks that this build does not provide.
inline constexpr const char* kSupportUnavailableError = "Support is not available in this build";
inline constexpr const char* kSupportNetworkError = "ERR_SUPPORT_NETWORK";
inline constexpr const char* kUpdaterUnavailableError =
    "Updater init failed: updates are not configured in this build";

// Settings and scan (settings_commands.cpp).
// get_settings: reloads the file into the state and answers it; kSettingsLockError when the copy
// is poisoned.
IpcReply run_get_settings(const CommandContext& context, const CommandArgs& args);
// get_last_scan: the stored report, or null before the first; kLastScanReadError when poisoned.
IpcReply run_get_last_scan(const CommandContext& context, const CommandArgs& args);
// scan_now: one scan cycle (or the report of the cycle it waited for); the cycle's error text.
IpcReply run_scan_now(const CommandContext& context, const CommandArgs& args);
// toggle_pin_path(path): toggle_pinned_path on the file's record under the settings lock, then
// the state's copy (skipped when poisoned), then a scan cycle whose outcome is dropped; answers
// the saved record, or the save's error text (then nothing else happens).
IpcReply run_toggle_pin_path(const CommandContext& context, const CommandArgs& args);
// save_app_settings(settings): refused with kRelativeRootPrefix + the root when
// new_relative_root finds one (the record is then saved as the file had it); otherwise
// merge_page_settings into the file's record under the settings lock and save it; then the state's
// copy (kSettingsLockError when poisoned, after saving), the tray texts from the stored report in
// the new language, a scan cycle whose outcome is dropped; answers the saved record. The page's
// freed-space counters and legacyMigrated are never read.
IpcReply run_save_app_settings(const CommandContext& context, const CommandArgs& args);

// Cleanup and inspection (cleanup_commands.cpp).
// delete_selected_items(itemIds, mode) and diet_worktrees(itemIds, mode): the items of the
// stored report named by itemIds, removed (or dieted) through the backend; the freed bytes
// recorded; a scan cycle whose outcome is dropped; the CleanupResult. Errors: kSettingsLockError
// (poisoned report), kNoScanError, kNoSelectionError / kNoDietSelectionError, kCleanFailedError
// (the removal itself threw; logged "[clean] task error: {}" / "[diet] task error: {}").
IpcReply run_delete_selected_items(const CommandContext& context, const CommandArgs& args);
IpcReply run_diet_worktrees(const CommandContext& context, const CommandArgs& args);
// inspect_item_contents(path): inspect_path on any path, unrestricted; its error text, or
// kInspectFailedPrefix + why when the inspection threw.
IpcReply run_inspect_item_contents(const CommandContext& context, const CommandArgs& args);
// pick_workspace_folder: the folder chosen in the dialog as a string, null when cancelled;
// pick_folder_dialog's error, or kFolderPickerFailedPrefix + why when it threw.
IpcReply run_pick_workspace_folder(const CommandContext& context, const CommandArgs& args);

// Hand-overs to the desktop (shell_commands.cpp); null, or the action's error text.
IpcReply run_open_in_explorer(const CommandContext& context, const CommandArgs& args);
IpcReply run_open_url_in_browser(const CommandContext& context, const CommandArgs& args);
IpcReply run_open_recycle_bin(const CommandContext& context, const CommandArgs& args);

// Information for the page (info_commands.cpp).
// get_auto_clean_history: the history file's entries, newest first, as an array.
IpcReply run_get_auto_clean_history(const CommandContext& context, const CommandArgs& args);
// get_agent_integration_info: the record for this installation.
IpcReply run_get_agent_integration_info(const CommandContext& context, const CommandArgs& args);
// The hooks' commands, their arguments read here; an unset hook answers as command_hooks.h says.
IpcReply run_get_duplicate_install_warning(const CommandContext& context, const CommandArgs& args);
IpcReply run_get_support_diagnostics_preview(const CommandContext& context,
                                             const CommandArgs& args);
// submit_support_ticket(kind, message, email, includeDiagnostics).
IpcReply run_submit_support_ticket(const CommandContext& context, const CommandArgs& args);
IpcReply run_check_for_update(const CommandContext& context, const CommandArgs& args);
// get_build_services: write_build_services of the hooks' services.
IpcReply run_get_build_services(const CommandContext& context, const CommandArgs& args);
IpcReply run_install_update(const CommandContext& context, const CommandArgs& args);

// {"supportService":bool,"updateFeed":bool}, compact, keys in this order.
std::string write_build_services(const BuildServices& services);

// `pins` with the first entry whose path_key equals that of `path` removed (later entries with
// the same key stay); when none matches, `path` appended exactly as given. Pure.
std::vector<std::string> toggle_pinned_path(std::vector<std::string> pins, const std::string& path);

// The record a dashboard save writes: every field from `page` except the freed-space counters
// (totalSavedBytes, totalFreedDiskBytes, totalTrashedBytes) and legacyMigrated, which stay as
// `file` has them, so that bytes counted meanwhile by another writer are never lost. Pure.
AppSettings merge_page_settings(const AppSettings& page, const AppSettings& file);

// The first workspace root of `page` that is not an absolute path (does not start with "/") and
// that `file` does not hold already (exact comparison); none when there is none. A root stored
// before this rule stays as it is: saving the settings never drops it. Pure.
std::optional<std::string> new_relative_root(const AppSettings& page, const AppSettings& file);

// The page's `settings` value with the counters and legacyMigrated made readable whatever the
// page sent for them (a counter above 2^53 comes back from the page rounded, as a float): the
// object form loses those keys, the array form gets 0 / false in their places. Other values are
// returned unchanged. Pure.
nlohmann::json without_page_counters(nlohmann::json settings);

}  // namespace quillmere
