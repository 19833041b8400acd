/*
 * Looks up a page call in a fixed command table, parses its argument text and runs the handler,
 * either on the calling thread or as a task. Both routes go through run_command, which turns
 * exceptions from a handler into error replies. The context is shared and const, so tasks running
 * at the same time read the same core and hooks.
 */
#include "desktop/ipc/command_dispatcher.h"

#include <exception>
#include <utility>

#include "json/reader.h"

namespace quillmere {
namespace {

// Static storage lets find_ipc_command return pointers into the table that a task can keep after
// dispatch has returned.
constexpr IpcCommand kCommands[] = {
    {"get_settings", CommandRuns::kInline, run_get_settings},
    {"get_last_scan", CommandRuns::kInline, run_get_last_scan},
    {"scan_now", CommandRuns::kTask, run_scan_now},
    {"toggle_pin_path", CommandRuns::kTask, run_toggle_pin_path},
    {"save_app_settings", CommandRuns::kTask, run_save_app_settings},
    {"delete_selected_items", CommandRuns::kTask, run_delete_selected_items},
    {"diet_worktrees", CommandRuns::kTask, run_diet_worktrees},
    {"inspect_item_contents", CommandRuns::kTask, run_inspect_item_contents},
    {"pick_workspace_folder", CommandRuns::kTask, run_pick_workspace_folder},
    {"get_support_diagnostics_preview", CommandRuns::kInline, run_get_support_diagnostics_preview},
    {"open_in_explorer", CommandRuns::kInline, run_open_in_explorer},
    {"open_url_in_browser", CommandRuns::kInline, run_open_url_in_browser},
    {"open_recycle_bin", CommandRuns::kInline, run_open_recycle_bin},
    {"get_auto_clean_history", CommandRuns::kInline, run_get_auto_clean_history},
    {"get_agent_integration_info", CommandRuns::kInline, run_get_agent_integration_info},
    {"get_duplicate_install_warning", CommandRuns::kInline, run_get_duplicate_install_warning},
    {"submit_support_ticket", CommandRuns::kTask, run_submit_support_ticket},
    {"check_for_update", CommandRuns::kTask, run_check_for_update},
    {"install_update", CommandRuns::kTask, run_install_update},
    // What this build can send; the page says so before anything is pressed.
    {"get_build_services", CommandRuns::kInline, run_get_build_services},
};

// Reads the arguments and runs the handler; never throws.
IpcReply run_command(const IpcCommand& command, const CommandContext& context,
                     const nlohmann::json& args) {
  const std::string name = command.name;
  try {
    // The CommandArgs is a temporary that refers to args, so a handler must finish with it before
    // returning its reply.
    return command.handler(context, CommandArgs(name, args));
  } catch (const std::exception& e) {
    return IpcReply::error("Command " + name + " failed: " + e.what());
  } catch (...) {
    return IpcReply::error("Command " + name + " failed");
  }
}

}  // namespace

std::span<const IpcCommand> ipc_commands() {
  return kCommands;
}

const IpcCommand* find_ipc_command(std::string_view name) {
  for (const IpcCommand& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

CommandDispatcher::CommandDispatcher(DesktopCore core, CommandHooks hooks)
    : context_(std::make_shared<const CommandContext>(
          CommandContext{std::move(core), std::move(hooks)})) {}

void CommandDispatcher::dispatch(const std::string& cmd, const std::string& args_json,
                                 IpcDone done) {
  // The name is resolved before the arguments are parsed, so an unknown command with malformed
  // arguments is answered as not found.
  const IpcCommand* command = find_ipc_command(cmd);
  if (!command) {
    done(IpcReply::error(command_not_found_error(cmd)));
    return;
  }
  json::ParsedValue args = json::parse_value(args_json);
  if (!args.ok()) {
    done(IpcReply::error("invalid args for command `" + cmd + "`: " + args.error.text()));
    return;
  }
  // Inline handlers can use the parsed value in place, since it outlives the call; a slow one
  // would hold up the calling thread.
  if (command->runs == CommandRuns::kInline) {
    done(run_command(*command, *context_, *args.value));
    return;
  }
  // `done` is shared so that it can still answer when no thread could take the task.
  auto answer = std::make_shared<IpcDone>(std::move(done));
  // The task owns what it needs: the arguments are moved in and the context pointer is copied,
  // because cmd, args_json and the local args may be gone by the time it runs. After this line
  // args.value is moved from and must not be read.
  const bool started = tasks_.start([command, context = context_, args = std::move(*args.value),
                                     answer] { (*answer)(run_command(*command, *context, args)); });
  // Goes through answer because done has already been moved into it.
  if (!started) (*answer)(IpcReply::error("Command " + cmd + " failed: no thread to run it"));
}

}  // namespace quillmere
