/*
 * Builds the error text for a command name without a match.
 */
#include "desktop/ipc/ipc_dispatcher.h"

namespace quillmere {

std::string command_not_found_error(const std::string& cmd) {
  return "Command " + cmd + " not found";
}

}  // namespace quillmere
