/*
 * Checks the MCP message layer in memory, without a process or streams. A request line is parsed,
 * handed to the message handler with a list of tools, and the reply is compared as compact JSON
 * text. Fake tools record the arguments they receive and return, or throw, what the test has set,
 * so a test can see both what reached the tool and how its outcome was wrapped. Parsing and the
 * envelope builders are also tested directly.
 */
#include "mcp/mcp_protocol.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "json/value_writer.h"

namespace quillmere {
namespace {

using Json = nlohmann::json;

// A tool that records the arguments it was called with and answers as told.
struct RecordingTool {
  std::vector<Json> calls;
  McpToolOutcome answer = Json::object();
  bool throws = false;

  // The callback holds a pointer to this recorder, not a copy of its state. Copies of the returned
  // tool therefore share one call list, and changes to the answer or the throw flag take effect on
  // the next call. The recorder must outlive the tool and stay at the same address.
  McpTool tool(const std::string& name) {
    return {name, "d", Json::object(), [this](const Json& arguments) -> McpToolOutcome {
              // Recording comes before the throw, so a failing call is still counted.
              calls.push_back(arguments);
              if (throws) throw std::runtime_error("boom");
              return answer;
            }};
  }
};

// Follows the path of one line from text to reply. The two bracketed results keep a line that did
// not parse apart from a valid message that gets no answer.
std::string reply_text(const std::string& line, const std::vector<McpTool>& tools) {
  std::optional<Json> message = parse_mcp_line(line);
  if (!message) return "(not parsed)";
  std::optional<Json> reply = handle_mcp_message(*message, tools);
  return reply ? json::value_to_json(*reply) : "(no reply)";
}

TEST(McpProtocolTest, EnvelopesKeepTheirKeyOrder) {
  Json value = {{"b", 1}, {"a", Json::array()}, {"c", "\u00e9\t"}};
  // The tool's value is pretty-printed into a string, and that string is then escaped again as
  // part of the envelope. The tab in "c" is first written as a backslash and t, and the second
  // pass doubles the backslash and escapes the quotes around it.
  EXPECT_EQ(json::value_to_json(mcp_tool_result(7, value)),
            "{\"id\":7,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"{\\n  \\\"a\\\": "
            "[],\\n  \\\"b\\\": 1,\\n  \\\"c\\\": \\\"\u00e9\\\\t\\\"\\n}\",\"type\":\"text\"}]}}");
  EXPECT_EQ(json::value_to_json(mcp_tool_error("x", "Bad \"thing\"\n")),
            "{\"id\":\"x\",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"Bad "
            "\\\"thing\\\"\\n\",\"type\":\"text\"}],\"isError\":true}}");
  // A null id is still written out; it is not dropped from the error envelope.
  EXPECT_EQ(json::value_to_json(mcp_method_not_found(nullptr, "a/b")),
            "{\"error\":{\"code\":-32601,\"message\":\"Method not found: a/b\"},\"id\":null,"
            "\"jsonrpc\":\"2.0\"}");
}

TEST(McpProtocolTest, ParsesOneStrictValuePerLine) {
  struct Case {
    const char* name;
    std::string line;
    bool parses;
  };
  // Blanks around the value are accepted, including Unicode ones and a trailing carriage return,
  // but a byte-order mark is not. The nesting limit lies between the last two cases: 127 open
  // arrays parse and 128 do not.
  const Case cases[] = {
      {"object", "{\"id\":1}", true},
      {"carriage return", "{\"id\":1}\r", true},
      {"unicode blanks around", "\u2003 {\"id\":1}\u00a0\u3000", true},
      {"empty", "", false},
      {"blanks only", " \t\r", false},
      {"byte-order mark", "\xEF\xBB\xBF{\"id\":1}", false},
      {"two values", "{\"id\":1} {\"id\":2}", false},
      {"trailing comma", "{\"id\":1,}", false},
      {"lone surrogate escape", "{\"id\":\"\\ud800\"}", false},
      {"127 levels", std::string(127, '[') + std::string(127, ']'), true},
      {"128 levels", std::string(128, '[') + std::string(128, ']'), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_mcp_line(c.line).has_value(), c.parses) << c.name;
  }
  // The kind of number has to survive parsing because the id is echoed in the reply: 1.0 must not
  // come back as 1.
  EXPECT_TRUE(parse_mcp_line("{\"id\":1.0}")->at("id").is_number_float()) << "floats stay floats";
  EXPECT_TRUE(parse_mcp_line("{\"id\":1}")->at("id").is_number_unsigned());
}

TEST(McpProtocolTest, OnlyObjectsWithAnIdAreAnswered) {
  RecordingTool recorder;
  std::vector<McpTool> tools = {recorder.tool("t")};
  struct Case {
    const char* name;
    const char* line;
    const char* reply;
  };
  // A present id that is null still asks for an answer, while an absent id does not. Methods
  // starting with "notifications/" stay silent even with an id; without the slash the name is just
  // an unknown method. A method that is not text is reported as an empty name, and a batch array
  // gets no reply.
  const Case cases[] = {
      {"ping", "{\"id\":1,\"method\":\"ping\",\"params\":{\"x\":1}}",
       "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{}}"},
      {"null id", "{\"id\":null,\"method\":\"ping\"}",
       "{\"id\":null,\"jsonrpc\":\"2.0\",\"result\":{}}"},
      {"no id", "{\"method\":\"tools/call\",\"params\":{\"name\":\"t\"}}", "(no reply)"},
      {"notification with id", "{\"id\":1,\"method\":\"notifications/initialized\"}", "(no reply)"},
      {"prefix without the slash", "{\"id\":1,\"method\":\"notifications\"}",
       "{\"error\":{\"code\":-32601,\"message\":\"Method not found: notifications\"},\"id\":1,"
       "\"jsonrpc\":\"2.0\"}"},
      {"array", "[{\"id\":1,\"method\":\"ping\"}]", "(no reply)"},
      {"number", "1", "(no reply)"},
      {"method not text", "{\"id\":1,\"method\":[\"ping\"]}",
       "{\"error\":{\"code\":-32601,\"message\":\"Method not found: \"},\"id\":1,\"jsonrpc\":"
       "\"2.0\"}"},
      {"capital", "{\"id\":1,\"method\":\"Initialize\"}",
       "{\"error\":{\"code\":-32601,\"message\":\"Method not found: Initialize\"},\"id\":1,"
       "\"jsonrpc\":\"2.0\"}"},
  };
  for (const Case& c : cases) EXPECT_EQ(reply_text(c.line, tools), c.reply) << c.name;
  EXPECT_TRUE(recorder.calls.empty()) << "a request without id runs nothing";
}

TEST(McpProtocolTest, ToolCallsPassArgumentsAsSent) {
  RecordingTool first;
  RecordingTool second;
  std::vector<McpTool> tools = {first.tool("a"), second.tool("b")};
  // The replies are ignored here, since this test looks at what the recorders saw. Two tools are
  // registered so that a call reaching the wrong one would show up.
  reply_text("{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"b\"}}", tools);
  reply_text("{\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":\"b\",\"arguments\":null}}",
             tools);
  reply_text("{\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"b\",\"arguments\":[1]}}",
             tools);
  reply_text(
      "{\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"b\",\"arguments\":{\"k\":2}}}",
      tools);
  EXPECT_TRUE(first.calls.empty());
  // Stops the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(second.calls.size(), 4u);
  EXPECT_EQ(second.calls[0], Json::object()) << "absent arguments are an empty object";
  // An explicit null is passed on as null and an array as an array; the empty object is put in
  // just for absent arguments. Checking the type is left to the tool.
  EXPECT_TRUE(second.calls[1].is_null());
  EXPECT_EQ(second.calls[2], Json::array({1}));
  EXPECT_EQ(second.calls[3], Json({{"k", 2}}));
}

TEST(McpProtocolTest, ToolOutcomesBecomeEnvelopes) {
  RecordingTool tool;
  std::vector<McpTool> tools = {tool.tool("t")};
  const std::string call = "{\"id\":9,\"method\":\"tools/call\",\"params\":{\"name\":\"t\"}}";

  // The tool list was built before this line, yet the new answer is used, because the callback
  // reads the recorder at call time.
  tool.answer = McpToolOutcome(Json({{"n", 1}}));
  EXPECT_EQ(reply_text(call, tools),
            "{\"id\":9,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"{\\n  \\\"n\\\": "
            "1\\n}\",\"type\":\"text\"}]}}");
  tool.answer = McpToolOutcome::failure("it failed");
  EXPECT_EQ(reply_text(call, tools), json::value_to_json(mcp_tool_error(9, "it failed")));
  // The failure answer is still set, but the throw comes first. The exception must not escape the
  // handler: its text becomes an ordinary tool error.
  tool.throws = true;
  EXPECT_EQ(reply_text(call, tools),
            json::value_to_json(mcp_tool_error(9, "Internal error: boom")));

  struct Case {
    const char* name;
    const char* line;
    const char* message;
  };
  // An unknown tool is a tool error inside a result, not a JSON-RPC error as for an unknown
  // method. Parameters or names of the wrong type count as an empty name, and names are matched
  // with their case.
  const Case unknown[] = {
      {"no params", "{\"id\":1,\"method\":\"tools/call\"}", "Unknown tool: "},
      {"params null", "{\"id\":1,\"method\":\"tools/call\",\"params\":null}", "Unknown tool: "},
      {"name not text", "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":[\"t\"]}}",
       "Unknown tool: "},
      {"other case", "{\"id\":1,\"method\":\"tools/call\",\"params\":{\"name\":\"T\"}}",
       "Unknown tool: T"},
  };
  for (const Case& c : unknown) {
    EXPECT_EQ(reply_text(c.line, tools), json::value_to_json(mcp_tool_error(1, c.message)))
        << c.name;
  }
}

TEST(McpProtocolTest, InitializeAndListAreFixed) {
  RecordingTool tool;
  // This is a copy, so the description and schema set below do not touch the recorder, though
  // calls would still reach it.
  McpTool described = tool.tool("t");
  described.description = "What t does.";
  described.input_schema = {{"type", "object"}, {"properties", Json::object()}};
  std::vector<McpTool> tools = {described};
  EXPECT_EQ(reply_text("{\"id\":1,\"method\":\"tools/list\"}", tools),
            "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"tools\":[{\"description\":\"What t "
            "does.\",\"inputSchema\":{\"properties\":{},\"type\":\"object\"},\"name\":\"t\"}]}}");
  const std::string expected =
      "{\"id\":1,\"jsonrpc\":\"2.0\",\"result\":{\"capabilities\":{\"tools\":{}},"
      "\"protocolVersion\":\"2024-11-05\",\"serverInfo\":{\"name\":\"quillmere\",\"version\":"
      "\"0.2.8\"}}}";
  EXPECT_EQ(reply_text("{\"id\":1,\"method\":\"initialize\"}", tools), expected);
  // The version the client asks for does not change the reply: the server states its own one
  // either way.
  EXPECT_EQ(reply_text("{\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
                       "\"2099-01-01\"}}",
                       tools),
            expected);
}

}  // namespace
}  // namespace quillmere
