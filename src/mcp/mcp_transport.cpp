#include "mcp/mcp_transport.h"

#include <istream>
#include <ostream>
#include <streambuf>

#include "json/value_writer.h"
#include "text/text.h"

namespace quillmere {

McpLineReader::Read McpLineReader::next(std::string& line) {
  line.clear();
  std::streambuf* buffer = in_.rdbuf();
  if (buffer == nullptr) return Read::kEnd;
  bool any = false;
  bool too_long = false;
  try {
    for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
      any = true;
      if (c == '\n') return too_long ? Read::kTooLong : Read::kLine;
      if (too_long) continue;
      if (line.size() == max_bytes_) {
        // Keep consuming up to the line feed, but hold none of it.
        too_long = true;
        std::string().swap(line);
        continue;
      }
      line.push_back(static_cast<char>(c));
    }
  } catch (...) {
    // A stream set to throw on failure counts as unreadable.
    return Read::kEnd;
  }
  if (!any) return Read::kEnd;
  return too_long ? Read::kTooLong : Read::kLine;
}

void serve_mcp(std::istream& in, std::ostream& out, const std::vector<McpTool>& tools,
               std::size_t max_line_bytes) {
  McpLineReader reader(in, max_line_bytes);
  std::string line;
  for (;;) {
    McpLineReader::Read read = reader.next(line);
    if (read == McpLineReader::Read::kEnd) return;
    if (read == McpLineReader::Read::kTooLong) continue;
    if (!text::is_valid_utf8(line)) return;
    std::string text;
    try {
      std::optional<nlohmann::json> message = parse_mcp_line(line);
      if (!message) continue;
      std::optional<nlohmann::json> reply = handle_mcp_message(*message, tools);
      if (!reply) continue;
      text = json::value_to_json(*reply);
    } catch (...) {
      // A fault outside every tool (memory exhausted, say) costs this one request, not the
      // server: it stays unanswered like a line that does not parse.
      continue;
    }
    text.push_back('\n');
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // A reader that went away must not stop the server: forget the failure and go on.
    out.clear();
  }
}

}  // namespace quillmere
