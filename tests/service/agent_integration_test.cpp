/*
 * Checks the texts with which other programs are told how to start this one: a quoted shell path,
 * a JSON client configuration, and the record that combines both. The quoting is tried on a real
 * shell, while the other texts are compared with literals. A store-managed install uses the bare
 * program name, any other its own path.
 */
#include "service/agent_integration.h"

#include <gtest/gtest.h>

#include "platform/child_process.h"

namespace quillmere {
namespace {

TEST(AgentIntegrationTest, ShellReadsTheQuotedPathBackAsOneWord) {
  // The double quote, dollar sign, backquote and backslash stay special inside double quotes; the
  // blank, star and newline only need the quotes.
  const std::string paths[] = {
      "/opt/quillmere/quillmere",   "/home/dev/My Tools/quillmere",
      "/tmp/a\"b/quillmere",        "/tmp/$HOME/$(id)/quillmere",
      "/tmp/`id`/quillmere",        "/tmp/back\\slash\\/quillmere",
      "/tmp/it's here/*/quillmere", "/tmp/new\nline",
  };
  for (const std::string& path : paths) {
    std::string quoted = shell_double_quote(path);
    // The check on $# fails if the path splits into several words. printf '%s' adds no newline, so
    // the output can be compared byte for byte.
    platform::ChildResult run = platform::run_child(
        {"sh", "-c", "set -- " + quoted + "; [ $# -eq 1 ] && printf '%s' \"$1\""});
    ASSERT_TRUE(run.ok()) << path << " quoted as " << quoted;
    EXPECT_EQ(run.out, path) << quoted;
  }
  EXPECT_EQ(shell_double_quote("/usr/bin/quillmere"), "\"/usr/bin/quillmere\"");
}

TEST(AgentIntegrationTest, McpClientConfigNamesTheCommand) {
  nlohmann::json config = mcp_client_config("/opt/q");
  EXPECT_EQ(config, nlohmann::json::parse(
                        R"({"mcpServers":{"quillmere":{"args":["--mcp"],"command":"/opt/q"}}})"));
}

TEST(AgentIntegrationTest, StoreInstallNamesTheProgram) {
  // The path given is ignored here, and the command needs no quotes.
  AgentIntegrationInfo info = agent_integration_info(true, std::string("/opt/q/quillmere"));
  EXPECT_EQ(info.exePath, "quillmere");
  EXPECT_EQ(info.cliSummaryCmd, "quillmere --cli summary");
  EXPECT_TRUE(info.isStoreManaged);
  EXPECT_EQ(info.mcpJson,
            "{\n  \"mcpServers\": {\n    \"quillmere\": {\n      \"args\": [\n        \"--mcp\"\n"
            "      ],\n      \"command\": \"quillmere\"\n    }\n  }\n}");
}

TEST(AgentIntegrationTest, OrdinaryInstallQuotesItsPath) {
  AgentIntegrationInfo info = agent_integration_info(false, std::string("/opt/My Tools/q\\x"));
  EXPECT_EQ(info.exePath, "/opt/My Tools/q\\x");
  // The single backslash is doubled for the shell here and doubled again, independently, as a JSON
  // escape below.
  EXPECT_EQ(info.cliSummaryCmd, "\"/opt/My Tools/q\\\\x\" --cli summary");
  EXPECT_FALSE(info.isStoreManaged);
  EXPECT_NE(info.mcpJson.find("\"command\": \"/opt/My Tools/q\\\\x\""), std::string::npos)
      << info.mcpJson;
}

TEST(AgentIntegrationTest, UnknownPathFallsBackToTheQuotedName) {
  AgentIntegrationInfo info = agent_integration_info(false, std::nullopt);
  EXPECT_EQ(info.exePath, "quillmere");
  // Unlike the store case, the fallback name is quoted.
  EXPECT_EQ(info.cliSummaryCmd, "\"quillmere\" --cli summary");
  EXPECT_FALSE(info.isStoreManaged);
}

TEST(AgentIntegrationTest, CompactAnswerKeepsDeclarationOrder) {
  AgentIntegrationInfo info = agent_integration_info(false, std::string("/opt/q"));
  std::string json = write_agent_integration_info(info);
  // mcpJson is a string inside the answer, so its own quotes and line breaks appear escaped.
  EXPECT_EQ(
      json,
      "{\"exePath\":\"/opt/q\",\"mcpJson\":\"{\\n  \\\"mcpServers\\\": {\\n    "
      "\\\"quillmere\\\": {\\n      \\\"args\\\": [\\n        \\\"--mcp\\\"\\n      ],\\n      "
      "\\\"command\\\": \\\"/opt/q\\\"\\n    }\\n  }\\n}\",\"cliSummaryCmd\":\"\\\"/opt/q\\\" "
      "--cli summary\",\"isStoreManaged\":false}");
}

}  // namespace
}  // namespace quillmere
