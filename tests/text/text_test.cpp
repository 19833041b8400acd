/*
 * Checks the text helpers against fixed byte strings: repair and validation of UTF-8,
 * lower-casing, white space, and counting or cutting by scalar. Inputs and results are mostly
 * spelled as hex escapes, so the expected bytes do not depend on the source file's encoding.
 */
#include "text/text.h"

#include <gtest/gtest.h>

namespace quillmere::text {
namespace {

struct LossyCase {
  const char* name;
  std::string in;
  std::string want;
};

TEST(TextTest, ToTextLossyReplacesEachIllFormedSubpart) {
  // One U+FFFD (ef bf bd) stands for each maximal ill-formed part. e2 82 is a valid beginning, so
  // it yields one; a0 cannot follow ed, so ed a0 80 yields three.
  const LossyCase cases[] = {
      {"ascii", "abc", "abc"},
      {"valid two-byte", "caf\xc3\xa9", "caf\xc3\xa9"},
      {"lone 0xFF",
       "a\xff"
       "b",
       "a\xef\xbf\xbd"
       "b"},
      {"truncated three-byte", "\xe2\x82", "\xef\xbf\xbd"},
      {"overlong", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
      {"surrogate", "\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_text_lossy(c.in), c.want) << c.name;
    // Valid input must come back unchanged, so comparing the two columns also gives the expected
    // validity.
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.want) << c.name;
  }
}

TEST(TextTest, LowerCaseIsFullUnicodeMapping) {
  EXPECT_EQ(to_lower("C:\\Users\\ME"), "c:\\users\\me");
  EXPECT_EQ(to_lower("\xc3\x84rger"), "\xc3\xa4rger");     // Ärger
  EXPECT_EQ(to_lower("\xc4\xb0"), "i\xcc\x87");            // İ -> i + combining dot
  EXPECT_EQ(to_lower("\xce\x9f\xce\x94\xce\x9f\xce\xa3"),  // ΟΔΟΣ -> οδος (final sigma)
            "\xce\xbf\xce\xb4\xce\xbf\xcf\x82");
}

TEST(TextTest, WhiteSpaceAndScalarCuts) {
  EXPECT_TRUE(is_white_space(U'\u00a0'));
  EXPECT_TRUE(is_white_space(U'\u3000'));
  EXPECT_FALSE(is_white_space(U'\u200b'));
  EXPECT_EQ(trim_white_space(" \t\xe3\x80\x80x y\n"), "x y");
  EXPECT_TRUE(is_blank(" \xc2\xa0 "));
  EXPECT_FALSE(is_blank(" a "));
  // Seven bytes, but three scalars of one, two and four bytes.
  EXPECT_EQ(count_scalars("a\xc3\xa9\xf0\x9f\x98\x80"), 3u);
  EXPECT_EQ(truncate_scalars("\xc3\xa9\xc3\xa9\xc3\xa9", 2), "\xc3\xa9\xc3\xa9");
  EXPECT_EQ(truncate_scalars("ab", 5), "ab");
}

}  // namespace
}  // namespace quillmere::text
