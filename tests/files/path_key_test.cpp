/*
 * Checks the text key under which differently written paths count as one place: lower case,
 * backslashes as separators and none at the end. It works on the text alone and resolves no dots.
 */
#include "files/path_key.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

TEST(PathKeyTest, Table) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string path;
    std::string key;
  };
  // Lowercasing follows Unicode and can change the length: "İ" takes two bytes and becomes "i"
  // plus a two-byte combining dot. Sigma depends on its position in the word. A truncated sequence
  // yields one replacement character, even when two bytes of it are present.
  const Case cases[] = {
      {"separators", "/home/ana/.claude/cache", "\\home\\ana\\.claude\\cache"},
      {"trailing separator", "/Home/Ana/", "\\home\\ana"},
      {"many trailing separators", "/repo///", "\\repo"},
      {"root", "/", ""},
      {"only separators", "///", ""},
      {"empty", "", ""},
      {"dots and doubled separators stay", "/A/./B//C/..", "\\a\\.\\b\\\\c\\.."},
      {"backslash already", "C:\\Work\\\\", "c:\\work"},
      {"spaces stay", "/My Files/ X", "\\my files\\ x"},
      {"umlaut", "/Ärger", "\\ärger"},
      {"dotted capital I grows", "/İ", "\\i\xCC\x87"},
      {"final sigma", "/ΟΔΟΣ", "\\οδος"},
      {"inner sigma", "/ΣΑ", "\\σα"},
      {"invalid utf-8",
       "/a\xFF"
       "b",
       "\\a\xEF\xBF\xBD"
       "b"},
      {"truncated sequence at end", "/x\xE2\x82", "\\x\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(path_key(c.path), c.key) << c.name;
}

TEST(PathKeyTest, SamePlaceInAnyCaseGivesOneKey) {
  EXPECT_EQ(path_key("/Tools/Cache/"), path_key("/tools/cache"));
  EXPECT_EQ(path_key("/ÄRGER"), path_key("/ärger"));
  EXPECT_NE(path_key("/tools/cache"), path_key("/tools/cache2"));
  EXPECT_NE(path_key("/tools/cache"), path_key("/tools/./cache"));
}

}  // namespace
}  // namespace quillmere
