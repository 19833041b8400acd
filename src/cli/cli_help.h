// The help texts of the JSON command line, each ended by a line feed on every line.
#pragma once

#include <string>

namespace quillmere {

// The command line's general help ("quillmere --cli <subcommand> [OPTIONS]" ...).
const std::string& cli_general_help();
// The help of `summary`.
const std::string& summary_help();
// The help of `scan`.
const std::string& scan_help();
// The help of `inspect`.
const std::string& inspect_help();
// The help of `propose`.
const std::string& propose_help();
// The help of `execute`.
const std::string& execute_help();
// The help of `mcp-config`.
const std::string& mcp_config_help();

}  // namespace quillmere
