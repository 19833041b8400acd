/*
 * Checks bounded reading of small files, where a refusal is an empty optional and never a
 * shortened text, and the search for a line by its prefix. Each file test builds its files in a
 * FakeHome of its own, so names can repeat between tests.
 */
#include "files/small_file.h"

#include <gtest/gtest.h>

#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

// The length 10 is given explicitly because the text holds a zero byte that would otherwise end it
// after eight characters. An empty file reads as an empty string, which is distinct from a
// refusal.
TEST(SmallFileTest, ReadsARegularFileWhole) {
  FakeHome fh;
  std::string file = fh.write_file("a.json", std::string("{\"k\":1}\n\0x", 10));
  EXPECT_EQ(read_small_file(file), std::string("{\"k\":1}\n\0x", 10));
  EXPECT_EQ(read_small_file(fh.write_file("empty", "")), std::string());
}

TEST(SmallFileTest, ReadsUpToTheLimitAndRefusesOneByteMore) {
  FakeHome fh;
  std::string at_limit = fh.write_sized_file("at", kSmallFileLimit);
  std::string over = fh.write_sized_file("over", kSmallFileLimit + 1);
  std::optional<std::string> read = read_small_file(at_limit);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->size(), kSmallFileLimit);
  EXPECT_EQ(read_small_file(over), std::nullopt);
  // Five bytes against a limit of 4 are refused. The next line reads the file written here with a
  // limit of 5, so the order of the two matters.
  EXPECT_EQ(read_small_file(fh.write_file("small", "12345"), 4), std::nullopt);
  EXPECT_EQ(read_small_file(fh.path("small"), 5), "12345");
}

// "\xC3" opens a two-byte character, so it is valid before "\xA9" and invalid at the end of the
// text. The size limit and the regular file rule apply to text reads too.
TEST(SmallFileTest, TextReadsRefuseInvalidUtf8) {
  FakeHome fh;
  EXPECT_EQ(read_small_text_file(fh.write_file("ok", "caf\xC3\xA9")), "caf\xC3\xA9");
  EXPECT_EQ(read_small_text_file(fh.write_file("bad", "caf\xC3")), std::nullopt);
  EXPECT_EQ(read_small_text_file(fh.write_file("limit", "12345"), 4), std::nullopt);
  EXPECT_EQ(read_small_text_file(fh.make_fifo("f")), std::nullopt);
}

// Blanks before the prefix are skipped, including a non-breaking space, and left out of the
// result. Trailing spaces stay, but the "\r" of a "\r\n" line end goes. "#a" does not match
// because the prefix includes the space.
TEST(SmallFileTest, FindsTheFirstLineStartingWithAPrefix) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::string> line;
  };
  const Row rows[] = {
      {"first line", "# a\n# b", "# a"},
      {"later line, blanks before", "x\n \t# b  \r\n# c", "# b  "},
      {"non-breaking space before", "\xC2\xA0# n", "# n"},
      {"CR kept inside the line", "# a\rb\n", "# a\rb"},
      {"prefix must start the line", "x # a\n#a", std::nullopt},
      {"last line without line end", "x\n# z", "# z"},
      {"empty text", "", std::nullopt},
  };
  for (const Row& row : rows) {
    // The result is a view, so it is copied into a string to compare it with the expected
    // optional.
    std::optional<std::string_view> found = first_line_starting_with(row.text, "# ");
    EXPECT_EQ(found ? std::optional<std::string>(*found) : std::nullopt, row.line) << row.name;
  }
}

// Opening a fifo for reading can wait for a writer indefinitely, so the kind of file has to be
// known first. Links are judged by what they lead to.
TEST(SmallFileTest, NeverOpensWhatIsNotARegularFile) {
  FakeHome fh;
  std::string target = fh.write_file("target.json", "{}");
  struct Row {
    const char* name;
    std::string path;
    std::optional<std::string> expected;
  };
  // Rows are initialised in order, so the fifo "x.json" exists before the link to it is made.
  const Row rows[] = {
      {"fifo (would block if opened)", fh.make_fifo("x.json"), std::nullopt},
      {"folder", fh.make_folder("dir.json"), std::nullopt},
      {"missing", fh.path("missing.json"), std::nullopt},
      {"dangling link", fh.make_link("dangling.json", fh.path("nowhere")), std::nullopt},
      {"link to a fifo", fh.make_link("fifo-link.json", fh.path("x.json")), std::nullopt},
      {"link to a file is followed", fh.make_link("link.json", target), "{}"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(read_small_file(row.path), row.expected) << row.name;
  }
}

}  // namespace
}  // namespace quillmere
