#include "agent_bridge/mcp_server.h"

#include <iostream>

#include "agent_bridge/mcp_tools.h"
#include "agent_bridge/mcp_transport.h"
#include "platform/known_folders.h"

namespace quillmere {

int run_mcp_server() {
  // Buffered reads of the standard streams: the server reads nothing through C stdio.
  std::ios::sync_with_stdio(false);
  McpContext context = system_mcp_context(platform::known_folders());
  std::vector<McpTool> tools = mcp_tools(context);
  serve_mcp(std::cin, std::cout, tools);
  return 0;
}

}  // namespace quillmere
