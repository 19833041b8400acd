#include "mcp/mcp_server.h"

#include <istream>
#include <ostream>

#include "mcp/mcp_tools.h"
#include "mcp/mcp_transport.h"
#include "platform/known_folders.h"
#include "platform/std_streams.h"

namespace quillmere {

int run_mcp_server() {
  // Not std::cin and std::cout: a client may hand over non-blocking pipes, and their "try
  // again" must neither end the run nor drop part of a reply.
  platform::StdinBuffer input_buffer;
  platform::StdoutBuffer output_buffer;
  std::istream input(&input_buffer);
  std::ostream output(&output_buffer);
  McpContext context = system_mcp_context(platform::known_folders());
  std::vector<McpTool> tools = mcp_tools(context);
  serve_mcp(input, output, tools);
  return 0;
}

}  // namespace quillmere
