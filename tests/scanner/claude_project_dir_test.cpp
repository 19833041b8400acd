/*
 * Checks the mapping between a project's path and the single folder name that stands for it, in
 * both directions. Decoding applies a fixed text rule, but encoding turns many characters into the
 * same dash, so a separate search looks on disk for a real folder that the name fits. The text
 * rules are tested with tables; the search tests build folders in a FakeHome and encode their
 * paths for input.
 */
#include "scanner/claude_project_dir.h"

#include <gtest/gtest.h>

#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

TEST(ClaudeProjectDirTest, DecodesByTheFixedRules) {
  struct Row {
    const char* name;
    const char* folder;
    const char* decoded;
  };
  // The third unix row shows the pairing: in "-a---b" the first two of the three dashes become
  // "/." and the last becomes "/". A name in neither the drive form nor the leading-dash form
  // comes back unchanged, as does one with drive letter E.
  const Row rows[] = {
      {"windows path", "C--Users-ana-repo", "C:\\Users\\ana\\repo"},
      {"dot folder", "C--Users-ana--config-app", "C:\\Users\\ana\\.config\\app"},
      {"drive D", "D--work-my-app", "D:\\work\\my\\app"},
      {"drive F", "F--x", "F:\\x"},
      {"bare drive", "C--", "C:\\"},
      {"unix path", "-home-ana-repo", "/home/ana/repo"},
      {"unix dot folder", "-home-ana--config", "/home/ana/.config"},
      {"three dashes pair from the left", "-a---b", "/a/./b"},
      {"other drive letter", "E--work-repo", "E--work-repo"},
      {"lower-case drive", "c--users-ana", "c--users-ana"},
      {"single dash after drive", "C-x", "C-x"},
      {"plain name", "repo", "repo"},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(decode_claude_project_dir(row.folder), row.decoded) << row.name;
  }
}

TEST(ClaudeProjectDirTest, EncodesEveryNonAlphanumericCharacterAsOneDash) {
  struct Row {
    const char* name;
    const char* path;
    const char* encoded;
  };
  // The literals with \x80 and \xFF are split before "b" because a hex escape takes in every hex
  // digit that follows it.
  const Row rows[] = {
      {"plain", "/home/ana/repo", "-home-ana-repo"},
      {"dash dot underscore", "/home/ana/my-app.v2_x", "-home-ana-my-app-v2-x"},
      {"dot folder", "/home/ana/repo/.claude/worktrees/fix-login",
       "-home-ana-repo--claude-worktrees-fix-login"},
      {"two-byte character is one dash", "/a/\xC3\xA9t\xC3\xA9", "-a--t-"},
      {"four-byte character is one dash",
       "/a\xF0\x9F\x98\x80"
       "b",
       "-a-b"},
      {"invalid byte is one dash",
       "/a\xFF"
       "b",
       "-a-b"},
      {"space", "/my docs", "-my-docs"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(encode_claude_project_dir(row.path), row.encoded) << row.name;
  }
}

TEST(ClaudeProjectDirTest, FindsTheRealFolderThatDecodingLoses) {
  FakeHome fh;
  std::string repo = fh.make_folder("work/my-app.v2");
  fh.make_folder("work/my");  // a near miss on the way: holds no "app"
  std::string worktree = fh.make_folder("work/my-app.v2/.claude/worktrees/fix_login-2");

  EXPECT_EQ(find_claude_project_folder(encode_claude_project_dir(repo)), repo);
  EXPECT_EQ(find_claude_project_folder(encode_claude_project_dir(worktree)), worktree);
}

TEST(ClaudeProjectDirTest, FindsNothingForAMissingFolderOrAnUnsearchableName) {
  FakeHome fh;
  std::string repo = fh.make_folder("work/my-app");
  fh.write_file("work/file-x", "not a folder");
  struct Row {
    const char* name;
    std::string encoded;
  };
  const Row rows[] = {
      {"missing child", encode_claude_project_dir(repo + "/gone")},
      {"prefix of a real name only", encode_claude_project_dir(repo).substr(0, 8)},
      {"a file, not a folder", encode_claude_project_dir(fh.path("work/file-x"))},
      {"drive form", "C--Users-ana"},
      {"relative", "work-my-app"},
      {"root only", "-"},
      {"empty", ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(find_claude_project_folder(row.encoded), std::nullopt) << row.name;
  }
}

TEST(ClaudeProjectDirTest, StopsAfterItsListingBudget) {
  FakeHome fh;
  std::string deep = fh.make_folder("a-b/c-d/e-f");
  std::string encoded = encode_claude_project_dir(deep);
  EXPECT_EQ(find_claude_project_folder(encoded), deep);
  // The same name was found a line earlier, so only the limit of 2 listings makes the difference.
  // Running out gives the same empty result as a missing folder.
  EXPECT_EQ(find_claude_project_folder(encoded, 2), std::nullopt);
}

}  // namespace
}  // namespace quillmere
