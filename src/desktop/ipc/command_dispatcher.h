// The dashboard's command table and the dispatcher that runs a call by it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "desktop/core/desktop_core.h"
#include "desktop/ipc/command_hooks.h"
#include "desktop/ipc/ipc_commands.h"
#include "desktop/ipc/ipc_dispatcher.h"
#include "desktop/ipc/task_runner.h"

namespace quillmere {

// Where a command runs.
enum class CommandRuns {
  kInline,  // on the calling (UI) thread, answered before dispatch returns
  kTask,    // on a task thread of its own; dispatch returns at once
};

struct IpcCommand {
  const char* name;
  CommandRuns runs;
  CommandHandler handler;
};

// The twenty commands, in the order of the dashboard's command table.
std::span<const IpcCommand> ipc_commands();

// The command named exactly `name` (whole text, case-sensitive); null when there is none.
const IpcCommand* find_ipc_command(std::string_view name);

// Runs the page's calls by the table. An unknown name is answered command_not_found_error at
// once and nothing runs. A call whose argument text is not a JSON value is answered "invalid
// args for command `{cmd}`: {why}". Otherwise the handler reads the arguments and runs: inline
// commands on the calling thread, task commands on a thread of their own (TaskRunner), answered
// from there. Calls are not serialised against each other; scans are serialised by the scan
// cycle alone. Each call is answered exactly once; something thrown by a handler is answered
// "Command {cmd} failed: {what}". Destroying the dispatcher waits for the tasks it started.
class CommandDispatcher final : public IpcDispatcher {
 public:
  explicit CommandDispatcher(DesktopCore core, CommandHooks hooks = {});

  void dispatch(const std::string& cmd, const std::string& args_json, IpcDone done) override;

  // How many task calls are still running.
  std::size_t tasks_running() const { return tasks_.running(); }

 private:
  std::shared_ptr<const CommandContext> context_;
  TaskRunner tasks_;  // last: destroyed (waiting for the tasks) before the context goes
};

}  // namespace quillmere
