/*
 * Runs the line reader and the serving loop over in-memory streams. Reader tests compare the list
 * of reads; serving tests feed one JSON request per line and judge by the output or by how often a
 * counting tool ran. Together they fix what ends a run, namely invalid UTF-8 or an unreadable
 * stream, and what it survives: garbage, overlong lines and failed writes.
 */
#include "mcp/mcp_transport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

namespace quillmere {
namespace {

using Json = nlohmann::json;
using Read = McpLineReader::Read;

// Every line the reader gives, with what kind of read it was.
std::vector<std::pair<Read, std::string>> read_all(const std::string& input, std::size_t max) {
  std::istringstream in(input);
  McpLineReader reader(in, max);
  std::vector<std::pair<Read, std::string>> reads;
  std::string line;
  for (Read r = reader.next(line); r != Read::kEnd; r = reader.next(line)) {
    // A fixed text stands in for a skipped line, so no test depends on what the reader leaves in
    // the buffer.
    reads.emplace_back(r, r == Read::kLine ? line : std::string("(skipped)"));
  }
  return reads;
}

// A stream buffer whose every write fails, like a pipe whose reader has gone.
class BrokenSink : public std::streambuf {
 protected:
  // The sink has no buffer of its own, so each write fails at once and the ostream sets its
  // badbit.
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

// A tool that counts its calls.
McpTool counting_tool(int& calls) {
  // Holds the counter by reference, so the counter must outlive the tool.
  return {"t", "d", Json::object(), [&calls](const Json&) -> McpToolOutcome {
            ++calls;
            return Json::object();
          }};
}

TEST(McpTransportTest, SplitsAtLineFeedsAndSkipsOverlongLines) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::pair<Read, std::string>> reads;
  };
  // The limit is 5 bytes without the line feed, so "12345" passes and "123456" is dropped up to
  // its line feed, leaving "ok" to be read next. The explicit lengths keep the NUL from cutting
  // the strings short.
  const Case cases[] = {
      {"nothing", "", {}},
      {"one empty line", "\n", {{Read::kLine, ""}}},
      {"carriage return kept for the parser", "ab\r\n", {{Read::kLine, "ab\r"}}},
      {"last line without line feed", "ab\ncd", {{Read::kLine, "ab"}, {Read::kLine, "cd"}}},
      {"exactly the limit", "12345\n", {{Read::kLine, "12345"}}},
      {"one over the limit", "123456\nok\n", {{Read::kTooLong, "(skipped)"}, {Read::kLine, "ok"}}},
      {"overlong last line",
       "ok\n1234567890",
       {{Read::kLine, "ok"}, {Read::kTooLong, "(skipped)"}}},
      {"nul bytes are bytes", std::string("a\0b\n", 4), {{Read::kLine, std::string("a\0b", 3)}}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.input, 5), c.reads) << c.name;
}

TEST(McpTransportTest, WritesOneFlushedLinePerRequest) {
  int calls = 0;
  std::vector<McpTool> tools = {counting_tool(calls)};
  // Garbage gets no reply, and the call without an id is neither answered nor run. That leaves two
  // replies and one tool call, from the last line, which is served without a line feed.
  std::istringstream in(
      "{\"id\":1,\"method\":\"ping\"}\r\n"
      "garbage\n"
      "{\"method\":\"tools/call\",\"params\":{\"name\":\"t\"}}\n"
      "{\"id\":\"x\",\"method\":\"tools/call\",\"params\":{\"name\":\"t\"}}");
  std::ostringstream out;
  serve_mcp(in, out, tools);
  EXPECT_EQ(out.str(),
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}\n"
            "{\"id\":\"x\",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"{}\","
            "\"type\":\"text\"}]}}\n");
  EXPECT_EQ(calls, 1);
}

TEST(McpTransportTest, InvalidUtf8EndsTheRunAndOverlongLinesDoNot) {
  int calls = 0;
  std::vector<McpTool> tools = {counting_tool(calls)};
  const std::string call = "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"t\"}}\n";
  // The first line exceeds the limit of 100 and is dropped before its 0xFF matters, so the first
  // call runs. The bytes C0 80 then stop the loop before the second.
  std::istringstream in(std::string(200, ' ') + "\xFF\n" + call + "{\"id\":\"\xC0\x80\"}\n" + call);
  std::ostringstream out;
  serve_mcp(in, out, tools, 100);
  EXPECT_EQ(calls, 1)
      << "an overlong line is skipped whatever it holds; an overlong UTF-8 form ends the run";
  std::istringstream empty_line_then_bad("\n\xED\xA0\x80\n" + call);
  serve_mcp(empty_line_then_bad, out, tools);
  EXPECT_EQ(calls, 1) << "a surrogate encoded in UTF-8 is not UTF-8";
}

TEST(McpTransportTest, FailedWritesDoNotStopTheServer) {
  int calls = 0;
  std::vector<McpTool> tools = {counting_tool(calls)};
  const std::string call = "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"t\"}}\n";
  std::istringstream in(call + call + call);
  BrokenSink sink;
  std::ostream out(&sink);
  serve_mcp(in, out, tools);
  EXPECT_EQ(calls, 3);
}

TEST(McpTransportTest, AnUnreadableStreamEndsTheRun) {
  int calls = 0;
  std::vector<McpTool> tools = {counting_tool(calls)};
  // A null buffer sets badbit at construction, so the first read already fails.
  std::istream in(nullptr);
  std::ostringstream out;
  serve_mcp(in, out, tools);
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace quillmere
