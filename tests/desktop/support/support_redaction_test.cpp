// redact_for_support: tokens at Unicode white space, which tokens count as paths, the join and
// the 400-character cut.
#include "desktop/support/support_redaction.h"

#include <gtest/gtest.h>

#include <string>

#include "text/text.h"

namespace quillmere {
namespace {

// These tables pair an input with the exact text redact_for_support must return. The function
// splits the input at white space, replaces a token that begins like a listed path with [path],
// joins the tokens with single spaces and then cuts the result. The tests follow that order: first
// the path rule, then the separators, then the cut, and last the repair of invalid UTF-8.
struct RedactionCase {
  const char* name;
  std::string input;
  std::string expected;
};

TEST(SupportRedactionTest, ReplacesPathTokensAndKeepsTheRest) {
  const RedactionCase cases[] = {
      {"drive path", "scan_join_error: task 7 panicked at C:\\Work\\repo\\x",
       "scan_join_error: task 7 panicked at [path]"},
      {"drive letter with slash", "D:/x", "[path]"},
      {"lower-case drive with backslash", "d:\\y", "[path]"},
      {"drive, colon and backslash alone", "C:\\", "[path]"},
      {"network path", "\\\\server\\share", "[path]"},
      {"two backslashes alone", "\\\\", "[path]"},
      {"users folder in upper case", "/Users/a", "[path]"},
      {"tmp alone in upper case", "/TMP/", "[path]"},
      {"home folder", "open /home/ana/.claude failed", "open [path] failed"},
      {"var, srv and volumes", "/var/x /srv/y /VOLUMES/z", "[path] [path] [path]"},
      {"digit before the colon", "1:\\x", "1:\\x"},
      {"drive letter and colon alone", "C:", "C:"},
      {"home without a slash after it", "/home", "/home"},
      {"tilde path", "~/x", "~/x"},
      {"file URL", "file:///tmp/x", "file:///tmp/x"},
      {"drive path behind a parenthesis", "(C:\\x)", "(C:\\x)"},
      {"other absolute path", "/opt/quillmere", "/opt/quillmere"},
      {"mixed case prefix", "/hOmE/x", "[path]"},
      {"prefix inside a longer folder name", "/homes/x", "/homes/x"},
      {"keeps its own case", "Erro GRAVE", "Erro GRAVE"},
  };
  // The path rule looks at the start of a token and ignores letter case, so /hOmE/x is replaced
  // while (C:\x) stays, its drive letter not being first. The slash after the folder name is part
  // of the prefix, which is why /home and /homes/x stay as they are.
  for (const RedactionCase& c : cases) {
    EXPECT_EQ(redact_for_support(c.input), c.expected) << c.name;
  }
}

TEST(SupportRedactionTest, SplitsAtEveryUnicodeWhiteSpaceCharacter) {
  const RedactionCase cases[] = {
      {"line breaks and tabs", "a\nb\r\n\tc", "a b c"},
      {"ends yield no token", "  \t a  b \n", "a b"},
      {"no-break space", "a\u00A0b", "a b"},
      {"next line (U+0085)", "a\u0085b", "a b"},
      {"ogham space mark", "a\u1680b", "a b"},
      {"en quad and hair space", "a\u2000b\u200Ac", "a b c"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a b c"},
      {"narrow no-break and math space", "a\u202Fb\u205Fc", "a b c"},
      {"ideographic space", "a\u3000b", "a b"},
      {"vertical tab and form feed", "a\vb\fc", "a b c"},
      {"path after a no-break space", "at\u00A0/home/x", "at [path]"},
      // Not White_Space, though some libraries treat them as blanks.
      {"zero width space stays", "a\u200Bb", "a\u200Bb"},
      {"mongolian vowel separator stays", "a\u180Eb", "a\u180Eb"},
      {"byte order mark stays", "a\uFEFFb", "a\uFEFFb"},
      {"empty", "", ""},
      {"only white space", " \t\u3000\n", ""},
  };
  for (const RedactionCase& c : cases) {
    EXPECT_EQ(redact_for_support(c.input), c.expected) << c.name;
  }
}

TEST(SupportRedactionTest, KeepsTheFirst400CharactersAfterJoining) {
  const std::string word(399, 'a');
  // 399 + the joining space = 400: the second word is cut off entirely.
  EXPECT_EQ(redact_for_support(word + "\n\n\nzzz"), word + " ");

  // A character outside the Basic Multilingual Plane counts once, and is never split.
  std::string emoji;
  // Each of these characters takes 4 bytes in UTF-8, so 401 of them are 1604 bytes and the 400
  // that are kept are 1600. A cut counted in bytes or in UTF-16 units would give another size.
  for (int i = 0; i < 401; ++i) emoji += "\U0001F600";
  const std::string cut = redact_for_support(emoji);
  EXPECT_EQ(text::count_scalars(cut), 400u);
  EXPECT_EQ(cut.size(), 1600u);
  EXPECT_TRUE(text::is_valid_utf8(cut));

  // The path starts beyond character 400, so neither it nor its replacement shows in the result.
  const std::string paths = std::string(500, 'b') + " /tmp/x";
  EXPECT_EQ(redact_for_support(paths), std::string(400, 'b'));
}

TEST(SupportRedactionTest, MakesInvalidUtf8Valid) {
  // The byte 0xFF cannot occur in UTF-8 and becomes U+FFFD. The space in the literal also ends the
  // hex escape, since a b directly after it would be read as one more hex digit.
  EXPECT_EQ(redact_for_support("a\xFF b"), "a\uFFFD b");
}

}  // namespace
}  // namespace quillmere
