/*
 * Checks the history of automatic clean-ups, a JSON array in the configuration folder with the
 * newest entry first. Appending loads the list, puts the new entry in front, cuts it to twenty and
 * writes it back, and the caller gets the list even when the write fails. Loading reports no
 * error: a missing, unreadable, oversized or malformed file gives an empty list. Tests that need
 * the reason for a refusal call the parser directly.
 */
#include "stores/auto_clean_history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "store_fixture.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// The counts and the mode are fixed, so entries made here differ just in time and names, and the
// lists below can be told apart by timestamp.
AutoCleanEntry entry(std::int64_t when, std::vector<std::string> names = {"cache"}) {
  AutoCleanEntry e;
  e.timestampEpoch = when;
  e.succeeded = 2;
  e.failed = 1;
  e.totalFreedBytes = 4096;
  e.mode = DeleteMode::kRecycleBin;
  e.itemNames = std::move(names);
  return e;
}

class AutoCleanHistoryTest : public stores_test::StoreTest {
 protected:
  // Initialised from config_, which the base class has set up by the time this member is built.
  std::string history_ = config_ + "/auto_clean_history.json";
};

TEST_F(AutoCleanHistoryTest, WritesTheExactPrettyForm) {
  AutoCleanEntry first = entry(1700000100, {"Claude cache", "C:\\x \"y\""});
  first.mode = DeleteMode::kPermanent;
  // Timestamps are signed while byte counts use the full unsigned range, so this entry carries a
  // negative time and the largest 64-bit count.
  AutoCleanEntry second = entry(-5, {});
  second.totalFreedBytes = 18446744073709551615u;
  // The names are indented one level deeper than the keys, but an empty list stays on one line as
  // [].
  EXPECT_EQ(auto_clean_history_to_pretty_json({first, second}), R"([
  {
    "timestampEpoch": 1700000100,
    "succeeded": 2,
    "failed": 1,
    "totalFreedBytes": 4096,
    "mode": "permanent",
    "itemNames": [
      "Claude cache",
      "C:\\x \"y\""
    ]
  },
  {
    "timestampEpoch": -5,
    "succeeded": 2,
    "failed": 1,
    "totalFreedBytes": 18446744073709551615,
    "mode": "recycle_bin",
    "itemNames": []
  }
])");
  EXPECT_EQ(auto_clean_history_to_pretty_json({}), "[]");
  EXPECT_EQ(auto_clean_entry_to_json(first),
            R"({"timestampEpoch":1700000100,"succeeded":2,"failed":1,"totalFreedBytes":4096,)"
            R"("mode":"permanent","itemNames":["Claude cache","C:\\x \"y\""]})");
}

TEST_F(AutoCleanHistoryTest, AppendCreatesFolderAndFile) {
  // Makes sure that the append below is what creates the folder.
  ASSERT_FALSE(exists(config_));
  std::vector<AutoCleanEntry> list = append_auto_clean_history(folders_, entry(1));
  EXPECT_EQ(list, std::vector<AutoCleanEntry>{entry(1)});
  // The returned list, the bytes on disk and a fresh load must agree.
  EXPECT_EQ(read(history_), auto_clean_history_to_pretty_json(list));
  EXPECT_EQ(load_auto_clean_history(folders_), list);
  EXPECT_EQ(auto_clean_history_path(folders_), history_);
}

// The limit is reached without loss: twenty appends keep entries 20 down to 1. The twenty-first
// goes in front and pushes out entry 1, so the list then runs from 21 to 2.
TEST_F(AutoCleanHistoryTest, KeepsTheNewestTwentyNewestFirst) {
  for (int i = 1; i <= 20; ++i) append_auto_clean_history(folders_, entry(i));
  std::vector<AutoCleanEntry> list = load_auto_clean_history(folders_);
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front().timestampEpoch, 20);
  EXPECT_EQ(list.back().timestampEpoch, 1);

  list = append_auto_clean_history(folders_, entry(21));
  ASSERT_EQ(list.size(), 20u);
  EXPECT_EQ(list.front().timestampEpoch, 21);
  EXPECT_EQ(list.back().timestampEpoch, 2);
  EXPECT_EQ(load_auto_clean_history(folders_), list);
}

TEST_F(AutoCleanHistoryTest, OneMalformedEntryMakesTheWholeFileEmpty) {
  const std::string good =
      R"({"timestampEpoch": 1, "succeeded": 0, "failed": 0, "totalFreedBytes": 0,)"
      R"( "mode": "permanent", "itemNames": []})";
  struct Row {
    const char* name;
    std::string bad;  // the second element of a two-element array
  };
  // An entry has no defaults, unlike the settings record: a missing key or a short array is an
  // error. Mode names are matched with case, so "Permanent" is unknown.
  const Row rows[] = {
      {"missing mode", R"({"timestampEpoch": 2, "succeeded": 0, "failed": 0, "totalFreedBytes": 0,)"
                       R"( "itemNames": []})"},
      {"unknown mode", R"({"timestampEpoch": 2, "succeeded": 0, "failed": 0,)"
                       R"( "totalFreedBytes": 0, "mode": "Permanent", "itemNames": []})"},
      {"negative count", R"({"timestampEpoch": 2, "succeeded": -1, "failed": 0,)"
                         R"( "totalFreedBytes": 0, "mode": "permanent", "itemNames": []})"},
      {"null names", R"({"timestampEpoch": 2, "succeeded": 0, "failed": 0,)"
                     R"( "totalFreedBytes": 0, "mode": "permanent", "itemNames": null})"},
      {"duplicate key", R"({"timestampEpoch": 2, "timestampEpoch": 3, "succeeded": 0,)"
                        R"( "failed": 0, "totalFreedBytes": 0, "mode": "permanent",)"
                        R"( "itemNames": []})"},
      {"five-element array", R"([2, 0, 0, 0, "permanent"])"},
      {"a string", R"("entry")"},
  };
  for (const Row& row : rows) {
    // The valid entry comes first, so an empty result shows that entries read before the bad one
    // are dropped as well.
    home_.write_file(history_, "[" + good + ", " + row.bad + "]");
    EXPECT_TRUE(load_auto_clean_history(folders_).empty()) << row.name;
  }
  // The valid entry loads by itself, which rules it out as the cause of the empty lists above.
  home_.write_file(history_, "[" + good + "]");
  EXPECT_EQ(load_auto_clean_history(folders_).size(), 1u);

  home_.write_file(history_, "[" + good + ", " + rows[0].bad + "]");
  // The damaged file loads as an empty list, so the append replaces it with the new entry alone,
  // and the valid old entry is gone from disk too.
  std::vector<AutoCleanEntry> list = append_auto_clean_history(folders_, entry(9));
  EXPECT_EQ(list, std::vector<AutoCleanEntry>{entry(9)});
  EXPECT_EQ(read(history_), auto_clean_history_to_pretty_json(list));
}

TEST_F(AutoCleanHistoryTest, ReadErrorsCarryExactTextAndPosition) {
  struct Row {
    const char* name;
    std::string text;
    std::string error;
  };
  // A repeated key is reported at its closing quote, here column 37. A missing key can be known
  // only when the object ends, so that error is at the closing brace, column 21, and names the
  // first missing field in declaration order.
  const Row rows[] = {
      {"duplicate key", R"([{"timestampEpoch":1,"timestampEpoch":2}])",
       "duplicate field `timestampEpoch` at line 1 column 37"},
      {"missing key", R"([{"timestampEpoch":1}])", "missing field `succeeded` at line 1 column 21"},
      {"five elements", R"([[1,0,0,0,"permanent"]])",
       "invalid length 5, expected struct AutoCleanEntry with 6 elements at line 1 column 22"},
      {"a string", R"(["x"])",
       "invalid type: string \"x\", expected struct AutoCleanEntry at line 1 column 4"},
      {"unknown mode", R"([{"mode":"bin"}])",
       "unknown variant `bin`, expected `recycle_bin` or `permanent` at line 1 column 14"},
      {"null names", R"([{"itemNames":null}])",
       "invalid type: null, expected a sequence at line 1 column 18"},
      {"negative count", R"([{"failed":-1}])",
       "invalid value: integer `-1`, expected u64 at line 1 column 13"},
      {"not an array", "{}", "invalid type: map, expected a sequence at line 1 column 2"},
  };
  for (const Row& row : rows) {
    // Calls the parser because load_auto_clean_history turns each of these errors into an empty
    // list.
    ValueOrError<std::vector<AutoCleanEntry>> read = parse_auto_clean_history(row.text);
    ASSERT_FALSE(read.ok()) << row.name;
    EXPECT_EQ(read.error(), row.error) << row.name;
  }
}

TEST_F(AutoCleanHistoryTest, ReadsTheOtherAcceptedForms) {
  struct Row {
    const char* name;
    std::string text;
    AutoCleanEntry expected;
  };
  AutoCleanEntry e = entry(-7, {"a"});
  AutoCleanEntry permanent = e;
  permanent.mode = DeleteMode::kPermanent;
  // An entry may also be an array of its six values in order, and the mode may be an object whose
  // single key is the mode name with a null value.
  const Row rows[] = {
      {"array form", R"([[-7, 2, 1, 4096, "recycle_bin", ["a"]]])", e},
      {"unknown key skipped",
       R"([{"x": {"y": 1}, "timestampEpoch": -7, "succeeded": 2, "failed": 1,)"
       R"( "totalFreedBytes": 4096, "mode": "recycle_bin", "itemNames": ["a"]}])",
       e},
      {"mode as one-key object",
       R"([{"timestampEpoch": -7, "succeeded": 2, "failed": 1, "totalFreedBytes": 4096,)"
       R"( "mode": {"permanent": null}, "itemNames": ["a"]}])",
       permanent},
  };
  for (const Row& row : rows) {
    home_.write_file(history_, row.text);
    EXPECT_EQ(load_auto_clean_history(folders_), std::vector<AutoCleanEntry>{row.expected})
        << row.name;
  }
}

TEST_F(AutoCleanHistoryTest, UnreadableOrMissingFileIsEmpty) {
  EXPECT_TRUE(load_auto_clean_history(folders_).empty());
  // A folder at the file's path exists but cannot be read as a file, which must look the same to
  // the caller as no file.
  home_.make_folder(history_);
  EXPECT_TRUE(load_auto_clean_history(folders_).empty());
}

TEST_F(AutoCleanHistoryTest, OversizedFileIsEmpty) {
  std::string huge = "[";
  // The long name makes each entry over a thousand bytes, so fewer rounds are needed to reach the
  // limit.
  const std::string one = auto_clean_entry_to_json(entry(1, {std::string(1000, 'n')}));
  while (huge.size() < kMaxHistoryFileBytes) huge += one + ",";
  // The loop stops at or just above the limit, so one more entry puts the text over it. This last
  // entry has no comma after it, which keeps the array valid.
  huge += one + "]";
  // The text parses, so the empty list below comes from the size check and not from a syntax
  // error.
  ASSERT_EQ(parse_auto_clean_history(huge).ok(), true);
  home_.write_file(history_, huge);
  EXPECT_TRUE(load_auto_clean_history(folders_).empty());
}

TEST_F(AutoCleanHistoryTest, AppendThatCannotWriteStillReturnsTheList) {
  // Writing a file below history_ turns that path into a folder with content, so the load finds
  // nothing and the write cannot put a file there.
  home_.write_file(history_ + "/keep", "a folder in its place");
  std::vector<AutoCleanEntry> list = append_auto_clean_history(folders_, entry(5));
  EXPECT_EQ(list, std::vector<AutoCleanEntry>{entry(5)});
  EXPECT_TRUE(fs::is_directory(history_));
}

}  // namespace
}  // namespace quillmere
