// The dashboard's cleanup and inspection commands.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cleanup/delete_items.h"
#include "cleanup/inspect.h"
#include "desktop/core/app_state.h"
#include "desktop/core/scan_cycle.h"
#include "desktop/ipc/ipc_commands.h"
#include "desktop/ipc/shell_actions.h"
#include "json/value_writer.h"
#include "model/cleanup_json.h"
#include "service/removal_service.h"

namespace quillmere {
namespace {

// What tells a removal from a diet.
struct RemovalKind {
  const char* no_selection;  // the answer when no item is named
  const char* log_prefix;    // the standard-error line of a failed job
  RemovalAction action;
};

constexpr RemovalKind kDelete = {kNoSelectionError, "[clean] task error: ", RemovalAction::kDelete};
constexpr RemovalKind kDiet = {kNoDietSelectionError, "[diet] task error: ", RemovalAction::kDiet};

// The named items copied out of the stored report, with what the scan that found them knew.
struct Selection {
  std::vector<ScanItem> items;
  RemovalScope scope;
};

std::string describe(const char* what) {
  return what && *what ? std::string(what) : std::string("the job failed without a description");
}

IpcReply run_removal(const CommandContext& context, const CommandArgs& args,
                     const RemovalKind& kind) {
  ValueOrError<std::vector<std::string>> ids = args.text_list("itemIds");
  if (!ids.ok()) return IpcReply::error(ids.error());
  ValueOrError<DeleteMode> mode = args.mode();
  if (!mode.ok()) return IpcReply::error(mode.error());

  const DesktopCore& core = context.core;
  // The report lock is held only while the selection is copied.
  std::optional<std::optional<Selection>> picked =
      core.state->last_scan.with_lock([&](std::optional<ScanReport>& stored) {
        std::optional<Selection> selection;
        if (stored) {
          selection =
              Selection{select_items_by_id(stored->items, ids.value()), removal_scope(*stored)};
        }
        return selection;
      });
  if (!picked) return IpcReply::error(kSettingsLockError);
  if (!*picked) return IpcReply::error(kNoScanError);
  const Selection& selection = **picked;
  if (selection.items.empty()) return IpcReply::error(kind.no_selection);

  // The one removal service call: it removes, then records the freed bytes (refreshing the
  // settings copy) before the rescan, so the page's get_settings after this answer shows them.
  RemovalOrder order;
  order.action = kind.action;
  order.items = selection.items;
  order.mode = mode.value();
  order.scope = selection.scope;
  order.record_freed = [&core](std::uint64_t bytes, DeleteMode freed_mode) {
    core.backend->record_freed_bytes(core.state->settings, bytes, freed_mode);
  };
  CleanupResult result;
  try {
    result = core.backend->remove_items(order);
  } catch (const std::exception& e) {
    core.shell->log_line(kind.log_prefix + describe(e.what()));
    return IpcReply::error(kCleanFailedError);
  } catch (...) {
    core.shell->log_line(kind.log_prefix + describe(nullptr));
    return IpcReply::error(kCleanFailedError);
  }
  static_cast<void>(run_scan_cycle(core));
  return IpcReply::value(cleanup_result_to_json(result));
}

}  // namespace

IpcReply run_delete_selected_items(const CommandContext& context, const CommandArgs& args) {
  return run_removal(context, args, kDelete);
}

IpcReply run_diet_worktrees(const CommandContext& context, const CommandArgs& args) {
  return run_removal(context, args, kDiet);
}

IpcReply run_inspect_item_contents(const CommandContext& /*context*/, const CommandArgs& args) {
  ValueOrError<std::string> path = args.text("path");
  if (!path.ok()) return IpcReply::error(path.error());
  try {
    ValueOrError<InspectResult> inspected = inspect_path(path.value());
    if (!inspected.ok()) return IpcReply::error(inspected.error());
    return IpcReply::value(inspect_result_to_json(inspected.value()));
  } catch (const std::exception& e) {
    return IpcReply::error(kInspectFailedPrefix + describe(e.what()));
  } catch (...) {
    return IpcReply::error(kInspectFailedPrefix + describe(nullptr));
  }
}

IpcReply run_pick_workspace_folder(const CommandContext& /*context*/, const CommandArgs& /*args*/) {
  try {
    ValueOrError<std::optional<std::string>> chosen = pick_folder_dialog();
    if (!chosen.ok()) return IpcReply::error(chosen.error());
    if (!chosen.value()) return IpcReply::value("null");
    return IpcReply::value(json::value_to_json(nlohmann::json(*chosen.value())));
  } catch (const std::exception& e) {
    return IpcReply::error(kFolderPickerFailedPrefix + describe(e.what()));
  } catch (...) {
    return IpcReply::error(kFolderPickerFailedPrefix + describe(nullptr));
  }
}

}  // namespace quillmere
