/*
 * Checks the shape of a posted message and splits it into a command name and argument text. The
 * arguments are written back to JSON text, because dispatch takes text and parses it itself.
 */
#include "desktop/ipc/ipc_message.h"

#include <nlohmann/json.hpp>

#include "json/value_writer.h"

namespace quillmere {
namespace {

ValueOrError<IpcCall> invalid(const std::string& why) {
  return ValueOrError<IpcCall>::failure("invalid IPC message: " + why);
}

}  // namespace

ValueOrError<IpcCall> parse_ipc_message(std::string_view json) {
  // With exceptions off, malformed text yields a discarded value, which the next line tests.
  nlohmann::json message = nlohmann::json::parse(json, nullptr, /*allow_exceptions=*/false);
  if (message.is_discarded()) return invalid("not JSON");
  if (!message.is_object()) return invalid("not an object");
  auto cmd = message.find("cmd");
  if (cmd == message.end() || !cmd->is_string()) return invalid("`cmd` must be a string");
  // The "{}" stays when args is absent or null.
  IpcCall call{cmd->get<std::string>(), "{}"};
  auto args = message.find("args");
  if (args != message.end() && !args->is_null()) {
    if (!args->is_object()) return invalid("`args` must be an object");
    call.args_json = json::value_to_json(*args);
  }
  return call;
}

}  // namespace quillmere
