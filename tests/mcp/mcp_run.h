// Runs the real binary as an MCP server on a fixed input in a temporary home and captures what
// it answers.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/child_process.h"
#include "support/binary_run.h"
#include "support/fake_home.h"

namespace quillmere::test_support {

// How standard input reaches the server.
enum class McpInput {
  kBytes,   // the given bytes, then the end of input
  kClosed,  // no standard input at all (descriptor 0 closed)
};

// How one server run is set up.
struct McpRunOptions {
  // Run in a private PID namespace (private_pids_prefix), where no agent process of this machine
  // is visible. The namespace ends, killing what is left in it, when the server exits.
  bool private_pids = false;
  McpInput how = McpInput::kBytes;
  // When set, standard input stays open after `input` until this file exists (at most 10 s),
  // so that a detached child of the server (the notifier) can finish before the server exits.
  std::string hold_until_file;
  // More NAME=VALUE entries for the server's environment.
  std::vector<std::string> extra_env;
};

// Runs `QUILLMERE_BINARY --mcp` with `input` as its standard input, HOME and the XDG folders in
// `home` and PATH = home/bin and the system folders (so a test may put a fake notify-send or gh
// there). The input is written to a file beside the home; bash only redirects descriptors (the
// arguments reach the program as they are).
inline BinaryRun run_mcp(const FakeHome& home, const std::string& input,
                         const McpRunOptions& run = {}) {
  const std::string input_file = home.root() + "/mcp-input";
  std::ofstream(input_file, std::ios::binary | std::ios::trunc) << input;
  std::string script;
  if (run.how == McpInput::kClosed) {
    script = "exec \"${@:2}\" <&-";
  } else if (!run.hold_until_file.empty()) {
    script =
        "{ cat \"$0\"; i=0; while [ ! -e \"$1\" ] && [ $i -lt 100 ]; do sleep 0.1; "
        "i=$((i+1)); done; } | \"${@:2}\"";
  } else {
    script = "exec \"${@:2}\" <\"$0\"";
  }
  std::vector<std::string> argv = {"bash", "-c", script, input_file, run.hold_until_file};
  if (run.private_pids) {
    const std::vector<std::string>& prefix = private_pids_prefix();
    argv.insert(argv.end(), prefix.begin(), prefix.end());
  }
  argv.push_back(QUILLMERE_BINARY);
  argv.push_back("--mcp");
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.timeout = std::chrono::seconds(120);
  options.extra_env = {"HOME=" + home.home(), "XDG_CONFIG_HOME=" + home.roaming(),
                       "XDG_DATA_HOME=" + home.local(),
                       "PATH=" + home.home() + "/bin:/usr/local/bin:/usr/bin:/bin"};
  options.extra_env.insert(options.extra_env.end(), run.extra_env.begin(), run.extra_env.end());
  platform::ChildResult child = platform::run_child(argv, options);
  return {child.started && !child.timed_out ? child.exit_code : -1, child.out, child.err};
}

// The output split at line feeds (each line without its line feed; text after the last line
// feed, if any, as a last line).
inline std::vector<std::string> output_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    lines.push_back(out.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// One request line: {"id": id, "jsonrpc": "2.0", "method": "tools/call", "params": {"name":
// tool, "arguments": arguments}} and a line feed.
inline std::string tool_call_line(int id, const std::string& tool,
                                  const nlohmann::json& arguments) {
  nlohmann::json params = {{"name", tool}, {"arguments", arguments}};
  nlohmann::json request = {
      {"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/call"}, {"params", params}};
  return request.dump() + "\n";
}

}  // namespace quillmere::test_support
