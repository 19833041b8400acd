// The seam between the window's IPC bridge and the program's commands, free of any toolkit.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace quillmere {

// One command's answer to the page.
struct IpcReply {
  bool ok = false;   // true: the call resolves; false: it is rejected
  std::string text;  // the result as compact JSON when ok, else the error string as it is

  static IpcReply value(std::string json) { return {true, std::move(json)}; }
  static IpcReply error(std::string message) { return {false, std::move(message)}; }
};

// Receives the answer of one call. Callable from any thread; the bridge carries the answer over
// to the UI thread itself.
using IpcDone = std::function<void(IpcReply)>;

// Runs the page's commands. The window's bridge calls dispatch on the UI thread for every
// message the page posts.
class IpcDispatcher {
 public:
  virtual ~IpcDispatcher() = default;

  // Runs command `cmd` with `args_json`, the page's argument object as compact JSON text ("{}"
  // when the page sent none), and calls `done` exactly once: before returning for a command
  // that runs inline, later and from any thread for one that runs as a task. An unknown name
  // is answered with command_not_found_error(cmd). Never throws; a command that fails answers
  // its error string.
  virtual void dispatch(const std::string& cmd, const std::string& args_json, IpcDone done) = 0;
};

// "Command {cmd} not found", the name inserted as sent.
std::string command_not_found_error(const std::string& cmd);

}  // namespace quillmere
