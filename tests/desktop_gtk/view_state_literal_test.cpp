/*
 * Checks that saved view state reaches the page script only as a re-serialised JSON object, and
 * that other input gives an empty text.
 */
#include <gtest/gtest.h>

#include <string>

#include "desktop/gtk/view_state.h"

namespace quillmere::desktop_gtk {
namespace {

TEST(ViewStateLiteralTest, HandsOnOnlyAJsonObjectAsAsciiScript) {
  struct Case {
    const char* name;
    std::string text;
    std::string literal;
  };
  // Output is compact with sorted keys, so "selected" moves before "tab". U+2028 becomes an ASCII
  // escape, while "</script>" passes unchanged. "{}; alert(1)" fails because the whole text must
  // parse.
  const Case cases[] = {
      {"object", R"({ "tab": "caches", "selected": ["a", "b"] })",
       R"({"selected":["a","b"],"tab":"caches"})"},
      {"empty object", "{}", "{}"},
      {"line separator", "{\"search\":\"a\xE2\x80\xA8z\"}", R"({"search":"a\u2028z"})"},
      {"script end", R"({"search":"</script><b>"})", R"({"search":"</script><b>"})"},
      {"array", "[1,2]", ""},
      {"string", "\"text\"", ""},
      {"null", "null", ""},
      {"broken", "{\"tab\":", ""},
      {"script", "{}; alert(1)", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view_state_literal(c.text), c.literal) << c.name;
  }
}

}  // namespace
}  // namespace quillmere::desktop_gtk
