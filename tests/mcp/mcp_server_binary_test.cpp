// Black-box tests of `quillmere --mcp`: raw lines in, exact reply lines out.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mcp/mcp_run.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::BinaryRun;
using test_support::FakeHome;
using test_support::McpInput;
using test_support::McpRunOptions;
using test_support::run_mcp;

// The id is pasted in as raw JSON, so a text id must be given with its quotes, as in
// pong("\"a\"").
std::string pong(const std::string& id) {
  return "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"result\":{}}\n";
}

std::string not_found(const std::string& id, const std::string& method) {
  return "{\"error\":{\"code\":-32601,\"message\":\"Method not found: " + method +
         "\"},\"id\":" + id + ",\"jsonrpc\":\"2.0\"}\n";
}

// The message is inserted unescaped, so callers must pass text that is already valid inside a JSON
// string.
std::string tool_error(const std::string& id, const std::string& message) {
  return "{\"id\":" + id + ",\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"" + message +
         "\",\"type\":\"text\"}],\"isError\":true}}\n";
}

// Every test starts with its own home. The settings file serves as evidence in both directions: a
// scan writes it, so its absence after a run shows that no tool did any work.
class McpServerBinaryTest : public ::testing::Test {
 protected:
  std::string settings_file() const { return home_.roaming() + "/Quillmere/settings.json"; }

  FakeHome home_;
};

TEST_F(McpServerBinaryTest, AnswersRequestsAndEchoesIdsAsRead) {
  const std::string input =
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n"
      "{\"id\":0,\"method\":\"ping\"}\n"
      "{\"id\":\"a\",\"method\":\"ping\"}\n"
      "{\"id\":null,\"method\":\"ping\"}\n"
      "{\"id\":[1],\"method\":\"ping\"}\n"
      "{\"method\":\"ping\",\"id\":{\"z\":1,\"a\":[]}}\n"
      "{\"id\":-7,\"method\":\"ping\",\"jsonrpc\":\"1.0\"}\n"
      "{\"id\":2.5,\"method\":\"ping\"}\n"
      "{\"id\":18446744073709551615,\"method\":\"ping\"}\n"
      // Notifications and id-less requests: no reply, nothing run (no scan, so no settings).
      "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
      "{\"id\":3,\"method\":\"notifications/cancelled\"}\n"
      "{\"method\":\"tools/call\",\"params\":{\"name\":\"quillmere_summary\"}}\n"
      "{\"method\":\"ping\"}\n"
      // Methods are matched exactly.
      "{\"id\":4,\"method\":\"Ping\"}\n"
      "{\"id\":5,\"method\":\"tools/List\"}\n"
      "{\"id\":6}\n"
      "{\"id\":7,\"method\":42}\n"
      "{\"id\":8,\"method\":\"notification/x\"}\n";
  BinaryRun r = run_mcp(home_, input);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // Replies come in request order and the silent messages leave no gap or blank line. Ids keep
  // their type and value, up to the largest unsigned 64-bit number, but an object id comes back
  // with sorted keys, so "z" before "a" on input is "a" before "z" here.
  EXPECT_EQ(r.out, pong("1") + pong("0") + pong("\"a\"") + pong("null") + pong("[1]") +
                       pong("{\"a\":[],\"z\":1}") + pong("-7") + pong("2.5") +
                       pong("18446744073709551615") + not_found("4", "Ping") +
                       not_found("5", "tools/List") + not_found("6", "") + not_found("7", "") +
                       not_found("8", "notification/x"));
  EXPECT_FALSE(fs::exists(settings_file())) << "no tool ran";
}

TEST_F(McpServerBinaryTest, FramesLinesStrictly) {
  // The request object is itself one level, so 126 arrays inside it make 127 levels in total, the
  // deepest that still parses.
  std::string deep_127 = "{\"id\":10,\"method\":\"ping\",\"params\":" + std::string(126, '[') +
                         std::string(126, ']') + "}\n";
  // One array more gives 128 levels, and the line is dropped without a reply.
  std::string deep_128 = "{\"id\":11,\"method\":\"ping\",\"params\":" + std::string(127, '[') +
                         std::string(127, ']') + "}\n";
  const std::string input =
      "\xEF\xBB\xBF{\"id\":1,\"method\":\"ping\"}\n"  // a byte-order mark does not parse
      "{\"id\":2,\"method\":\"ping\"}\r\n"
      " \t{\"id\":3,\"method\":\"ping\"}\t \n"
      "\n"
      "   \r\n"
      "[{\"id\":4,\"method\":\"ping\"}]\n"
      "{\"id\":5,\"method\":\"ping\"}{\"id\":6,\"method\":\"ping\"}\n"
      "{\"id\":7,\"method\":\"ping\"} x\n"
      "{\"id\":8,\"method\":\"ping\",}\n"
      "{\"id\":9,\"method\":\"ping\"}\r\r\n" +
      deep_127 + deep_128 + "{\"id\":12,\"method\":\"ping\"}";  // no final line feed
  BinaryRun r = run_mcp(home_, input);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // Ids 2, 3 and 9 show that blanks and carriage returns around a value do no harm, and 12 that a
  // last line without a line feed is still handled. Lines that fail to parse get no error reply,
  // and neither does the batch array. Two values on one line are dropped together, so 5 and 6 are
  // both missing.
  EXPECT_EQ(r.out, pong("2") + pong("3") + pong("9") + pong("10") + pong("12"));
}

// Broken encoding is treated more strictly than broken JSON. A line that merely fails to parse is
// skipped and reading goes on, but after a byte that is not UTF-8 the valid request 3 is not
// answered either. The exit code is still 0 and nothing is reported.
TEST_F(McpServerBinaryTest, InvalidUtf8EndsTheRun) {
  const std::string input =
      "{\"id\":1,\"method\":\"ping\"}\n"
      "{\"id\":2,\"method\":\"ping\",\"params\":\"\xFF\"}\n"
      "{\"id\":3,\"method\":\"ping\"}\n";
  BinaryRun r = run_mcp(home_, input);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, pong("1"));
}

TEST_F(McpServerBinaryTest, SkipsALineOverSixteenMebibytes) {
  // 16 << 20 is 16,777,216 bytes. The parameter text alone has one byte more, so the line is over
  // the limit whatever surrounds it. The next request must still be read from its own start, not
  // from somewhere inside the long line.
  std::string huge = "{\"id\":1,\"method\":\"ping\",\"params\":\"" +
                     std::string((std::size_t{16} << 20) + 1, 'x') + "\"}\n";
  BinaryRun r = run_mcp(home_, huge + "{\"id\":2,\"method\":\"ping\"}\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, pong("2"));
}

TEST_F(McpServerBinaryTest, InitializeAndToolsListMatchTheGoldenReplies) {
  // The requests share id 1 because the stored replies are compared as whole lines, id included.
  // Parameters vary from full to absent to the wrong type, and must make no difference.
  const std::string input =
      "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
      "\"2025-06-18\",\"capabilities\":{\"roots\":{}},\"clientInfo\":{\"name\":\"t\",\"version\":"
      "\"1\"}}}\n"
      "{\"id\":1,\"method\":\"initialize\"}\n"
      "{\"id\":1,\"method\":\"initialize\",\"params\":[1,2]}\n"
      "{\"id\":1,\"method\":\"tools/list\",\"params\":{\"cursor\":\"next\"}}\n"
      "{\"id\":1,\"method\":\"tools/list\"}\n";
  BinaryRun r = run_mcp(home_, input);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  const std::string initialize = test_support::golden("mcp", "mcp_initialize.jsonl");
  const std::string tools = test_support::golden("mcp", "mcp_tools_list.jsonl");
  // An empty stored reply would let an empty output pass the comparison below, so it stops the
  // test first.
  ASSERT_FALSE(initialize.empty());
  ASSERT_FALSE(tools.empty());
  EXPECT_EQ(r.out, initialize + initialize + initialize + tools + tools);
}

TEST_F(McpServerBinaryTest, ToolCallEnvelopes) {
  const std::string input =
      "{\"id\":1,\"method\":\"tools/call\"}\n"
      "{\"id\":2,\"method\":\"tools/call\",\"params\":{\"name\":5}}\n"
      "{\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"Quillmere_summary\"}}\n"
      "{\"id\":4,\"method\":\"tools/call\",\"params\":\"quillmere_summary\"}\n"
      "{\"id\":5,\"method\":\"tools/call\",\"params\":{\"name\":\"quillmere_summary\","
      "\"arguments\":[1]}}\n";
  BinaryRun r = run_mcp(home_, input);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // The four errors can be compared in full. The summary's content is larger, so it is checked by
  // its beginning and by chosen fields.
  std::vector<std::string> lines = test_support::output_lines(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  EXPECT_EQ(lines[0] + "\n", tool_error("1", "Unknown tool: "));
  EXPECT_EQ(lines[1] + "\n", tool_error("2", "Unknown tool: "));
  EXPECT_EQ(lines[2] + "\n", tool_error("3", "Unknown tool: Quillmere_summary"));
  EXPECT_EQ(lines[3] + "\n", tool_error("4", "Unknown tool: "));

  // A success: one text item holding the pretty value, no isError.
  nlohmann::json reply = nlohmann::json::parse(lines[4]);
  // Searching backwards from position 0 can match just at the start, so the result is 0 for a
  // matching prefix and npos otherwise. This is done on the raw line because key order and line
  // breaks are lost once it is parsed.
  EXPECT_EQ(
      lines[4].rfind("{\"id\":5,\"jsonrpc\":\"2.0\",\"result\":{\"content\":[{\"text\":\"{\\n  "
                     "\\\"activeSessions\\\": [],\\n",
                     0),
      0u)
      << lines[4];
  EXPECT_FALSE(reply["result"].contains("isError"));
  ASSERT_EQ(reply["result"]["content"].size(), 1u);
  EXPECT_EQ(reply["result"]["content"][0]["type"], "text");
  std::string text = reply["result"]["content"][0]["text"];
  EXPECT_NE(text.back(), '\n');
  // The text is JSON inside a JSON string, so it needs a second parse after the envelope's own.
  nlohmann::json summary = nlohmann::json::parse(text);
  EXPECT_EQ(summary["totalItemsCount"], 0);
  EXPECT_FALSE(summary.contains("truncated")) << "the agent form";
  EXPECT_TRUE(fs::exists(settings_file())) << "the summary read the settings";
}

TEST_F(McpServerBinaryTest, NoStandardInputReturnsAtOnce) {
  McpRunOptions options;
  options.how = McpInput::kClosed;
  // With descriptor 0 closed, a read fails instead of reporting the end of input. Both this run
  // and the one below with empty input must end quietly with code 0.
  BinaryRun r = run_mcp(home_, "", options);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  BinaryRun empty = run_mcp(home_, "");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");
}

TEST_F(McpServerBinaryTest, NonBlockingStandardStreamsAreWaitedFor) {
  // Some clients hand over pipes whose descriptions are non-blocking. An empty pipe then reads
  // as "try again", not as the end of input, and a full one refuses writes for a moment: the
  // server must wait in both cases. perl (an essential Debian package) sets the flag; the
  // request comes after a pause, so the server's first read finds the pipe empty, and the
  // replies are read only after a second pause, so its writes fill the pipe first.
  const std::string script = R"(
use Fcntl;
$SIG{PIPE} = 'IGNORE';
pipe(my $in_r, my $in_w) or die; pipe(my $out_r, my $out_w) or die;
for my $fh ($in_r, $out_w) {
  my $flags = fcntl($fh, F_GETFL, 0); fcntl($fh, F_SETFL, $flags | O_NONBLOCK) or die;
}
my $pid = fork();
if (!$pid) {
  close $in_w; close $out_r;
  open(STDIN, '<&', $in_r) or die; open(STDOUT, '>&', $out_w) or die;
  exec @ARGV or die;
}
close $in_r; close $out_w;
select((select($in_w), $| = 1)[0]);
sleep 1;
for my $i (1 .. 2000) { print $in_w "{\"id\":$i,\"method\":\"ping\"}\n"; }
close $in_w;
sleep 1;
my $lines = 0; $lines++ while <$out_r>;
waitpid($pid, 0);
print "$lines ", $? >> 8, "\n";
)";
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.extra_env = {"HOME=" + home_.home(), "XDG_CONFIG_HOME=" + home_.roaming(),
                       "XDG_DATA_HOME=" + home_.local()};
  // The server is started through perl, not run_mcp, because the test needs control over the pipe
  // flags and over when each end is read or written.
  platform::ChildResult r =
      platform::run_child({"perl", "-e", script, QUILLMERE_BINARY, "--mcp"}, options);
  ASSERT_TRUE(r.ok()) << r.error << r.out << r.err;
  // The replies add up to 78,893 bytes, more than the usual 65,536 of a Linux pipe, so the server
  // does meet a full one. The requests take 54,893 bytes and fit, so perl can finish writing
  // before it starts to read. A reply lost on a refused write would lower the count.
  EXPECT_EQ(r.out, "2000 0\n") << "every ping answered, exit 0";
  EXPECT_EQ(r.err, "");
}

TEST_F(McpServerBinaryTest, AClientThatStopsReadingDoesNotStopTheServer) {
  // More replies than a pipe holds go to a reader that has closed its end, so writes fail with
  // EPIPE; the server must go on to the last request, whose scan writes the settings file.
  std::string input;
  // These replies come to 118,890 bytes. Output that fitted into the pipe could be written before
  // the reader closes and would prove nothing.
  for (int i = 0; i < 3000; ++i)
    input += "{\"id\":" + std::to_string(i) + ",\"method\":\"ping\"}\n";
  input +=
      "{\"id\":\"last\",\"method\":\"tools/call\",\"params\":{\"name\":\"quillmere_summary\"}}\n";
  std::string input_file = home_.root() + "/pings";
  std::ofstream(input_file, std::ios::binary) << input;
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.extra_env = {"HOME=" + home_.home(), "XDG_CONFIG_HOME=" + home_.roaming(),
                       "XDG_DATA_HOME=" + home_.local()};
  // The pipeline's own status would be that of the reader, so the script prints the server's
  // status from PIPESTATUS. Standard error goes to a file, which keeps it apart from what bash
  // itself might say.
  platform::ChildResult r = platform::run_child(
      {"bash", "-c",
       "\"$0\" --mcp <\"$1\" 2>\"$1.err\" | { exec 0<&-; }; echo \"${PIPESTATUS[0]}\"",
       QUILLMERE_BINARY, input_file},
      options);
  ASSERT_TRUE(r.ok()) << r.error << r.err;
  EXPECT_EQ(r.out, "0\n");
  // The last reply is lost with the others, so the settings file is the sign that the request was
  // carried out.
  EXPECT_TRUE(fs::exists(settings_file()));
  std::ifstream err(input_file + ".err");
  EXPECT_EQ(err.peek(), std::ifstream::traits_type::eof()) << "nothing on standard error";
}

}  // namespace
}  // namespace quillmere
