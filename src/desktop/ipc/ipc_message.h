// Reads one message that the page posts to the "ipc" handler: {cmd, args}.
#pragma once

#include <string>
#include <string_view>

#include "model/value_or_error.h"

namespace quillmere {

// A command call as the dispatcher takes it.
struct IpcCall {
  std::string cmd;        // the command name, exactly as sent
  std::string args_json;  // the argument object as compact JSON; "{}" when absent or null
};

// Parses the message's JSON text: an object whose "cmd" is a string and whose "args", when
// present and not null, is an object; other keys are ignored. Anything else fails with a text
// starting "invalid IPC message: ". Pure.
ValueOrError<IpcCall> parse_ipc_message(std::string_view json);

}  // namespace quillmere
