// Reading the page's {cmd, args} messages: what passes and what is refused before dispatch.
#include "desktop/ipc/ipc_message.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

// Feeds raw message strings to parse_ipc_message and compares the result with a table of expected
// outcomes. A row with a null cmd expects a refusal, and the other rows expect the command text
// unchanged and the arguments as compact JSON. One loop serves both kinds, so a new case needs
// just a new row.
struct MessageCase {
  const char* name;
  const char* json;
  const char* cmd;   // expected command; null when the message is refused
  const char* args;  // expected compact arguments
};

TEST(IpcMessageTest, ReadsCommandAndArguments) {
  const MessageCase cases[] = {
      {"no args", R"({"cmd":"get_settings"})", "get_settings", "{}"},
      {"null args", R"({"cmd":"get_settings","args":null})", "get_settings", "{}"},
      {"empty args", R"({"cmd":"scan_now","args":{}})", "scan_now", "{}"},
      {"args kept", R"({"cmd":"toggle_pin_path","args":{"path":"/a \"b\""}})", "toggle_pin_path",
       R"({"path":"/a \"b\""})"},
      {"other keys ignored", R"({"extra":1,"cmd":"x","args":{"b":1,"a":[true]}})", "x",
       R"({"a":[true],"b":1})"},
      {"name as sent", R"({"cmd":" Get_Settings "})", " Get_Settings ", "{}"},
      {"not JSON", R"({"cmd":)", nullptr, nullptr},
      {"not an object", R"(["get_settings"])", nullptr, nullptr},
      {"no cmd", R"({"args":{}})", nullptr, nullptr},
      {"cmd not a string", R"({"cmd":7})", nullptr, nullptr},
      {"args an array", R"({"cmd":"x","args":[1]})", nullptr, nullptr},
      {"args a string", R"({"cmd":"x","args":"{}"})", nullptr, nullptr},
  };
  for (const MessageCase& c : cases) {
    ValueOrError<IpcCall> call = parse_ipc_message(c.json);
    if (!c.cmd) {
      ASSERT_FALSE(call.ok()) << c.name;
      // rfind from position 0 can match only at the very start, so this is a prefix test that
      // leaves the rest of the text open.
      EXPECT_EQ(call.error().rfind("invalid IPC message: ", 0), 0u)
          << c.name << ": " << call.error();
      continue;
    }
    ASSERT_TRUE(call.ok()) << c.name << ": " << call.error();
    EXPECT_EQ(call.value().cmd, c.cmd) << c.name;
    // The text compared is re-serialised, not the bytes sent: keys sent as b, a come back as a, b.
    EXPECT_EQ(call.value().args_json, c.args) << c.name;
  }
}

}  // namespace
}  // namespace quillmere
