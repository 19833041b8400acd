// The MCP server: newline-delimited JSON-RPC 2.0 on standard input and output for AI agents.
#pragma once

namespace quillmere {

// Serves MCP requests from standard input until it ends or cannot be read (a line that is not
// UTF-8 counts as unreadable), answering on standard output only, one compact line per reply,
// flushed; nothing is ever written to standard error. Non-blocking standard streams are waited
// out: an empty pipe is not the end of input, and a full one delays a reply without cutting it.
// Tools run with the known folders resolved once at the start. The caller ignores SIGPIPE first, so
// a client that closes its end of standard output cannot stop the server. Returns the process exit
// code, always 0.
int run_mcp_server();

}  // namespace quillmere
