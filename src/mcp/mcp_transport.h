// The MCP server's framing: one message per input line, one compact reply line per request.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "mcp/mcp_protocol.h"

namespace quillmere {

// Input lines longer than this (line feed excluded) are skipped unread, so a client cannot make
// the server grow without bound.
inline constexpr std::size_t kMaxMcpLineBytes = std::size_t{16} << 20;

// Splits a byte stream into lines at line feeds.
class McpLineReader {
 public:
  enum class Read {
    kLine,     // `line` holds the next line without its line feed
    kTooLong,  // a line longer than the limit was consumed up to its line feed and dropped
    kEnd,      // end of input, or the stream could not be read
  };

  // Reads from `in`, which must outlive the reader; `max_bytes` is the longest line kept.
  explicit McpLineReader(std::istream& in, std::size_t max_bytes = kMaxMcpLineBytes)
      : in_(in), max_bytes_(max_bytes) {}

  // The next line. A last line without a line feed is still a line; an empty input after the
  // last line feed is the end.
  Read next(std::string& line);

 private:
  std::istream& in_;
  std::size_t max_bytes_;
};

// Serves `tools` until `in` ends: each line is handled in order (parse_mcp_line, then
// handle_mcp_message) and every reply is written to `out` as compact JSON and a line feed, then
// flushed; a failed write or flush is ignored and the next line is read. A line that is not
// valid UTF-8 ends the run like the end of input (nothing is written for it); overlong lines
// are skipped. A fault outside the tools while handling one line leaves that line unanswered.
// Writes nothing but replies.
void serve_mcp(std::istream& in, std::ostream& out, const std::vector<McpTool>& tools,
               std::size_t max_line_bytes = kMaxMcpLineBytes);

}  // namespace quillmere
