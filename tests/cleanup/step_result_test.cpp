/*
 * Tests that fill_reason puts a reason in place of the first {} in a text, and returns a text
 * without a complete placeholder unchanged, which drops the reason.
 */
#include "cleanup/step_result.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

TEST(StepResultTest, FillReasonReplacesOnlyTheFirstPlaceholder) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"at the end", "Failed to move to Trash: {}", "Failed to move to Trash: why"},
      {"alone", "{}", "why"},
      {"twice", "{} and {}", "why and {}"},
      {"none", "Failed", "Failed"},
      {"empty", "", ""},
      {"half a placeholder", "Failed {", "Failed {"},
  };
  for (const Case& c : cases) EXPECT_EQ(fill_reason(c.text, "why"), c.expected) << c.name;
}

}  // namespace
}  // namespace quillmere
