/*
 * Checks open_entry_parent, which walks from a trusted folder down to the folder that holds an
 * entry and refuses links met on the way. The fixture builds a fresh tree of folders, links and
 * odd names for each test, and a table pairs paths and trusted folders with the expected outcome.
 * An opened walk yields a folder and its path; the other outcomes yield an error text and no
 * folder.
 */
#include "platform/entry_walk.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/fake_home.h"
#include "text/text.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::write_text;

// Gives outcomes as words so that a failed comparison prints "refused" or "gone"; a value outside
// the enum comes out as "?".
const char* outcome_name(WalkOutcome outcome) {
  switch (outcome) {
    case WalkOutcome::kOpened:
      return "opened";
    case WalkOutcome::kGone:
      return "gone";
    case WalkOutcome::kRefused:
      return "refused";
    case WalkOutcome::kFailed:
      return "failed";
  }
  return "?";
}

class EntryWalkTest : public ::testing::Test {
 protected:
  // linked leads out of the root to outside, while root-link leads to the root itself. names holds
  // two folders that read the same once converted to text, a lone \xff byte and U+FFFD; alone
  // holds only the second, so nothing there can be mistaken for it.
  EntryWalkTest() {
    root_ = scratch_.path("root");
    write_text(root_ + "/a/b/item/x.txt", "x");
    write_text(root_ + "/file.txt", "x");
    write_text(scratch_.path("outside/item/keep.txt"), "precious");
    fs::create_directory_symlink(scratch_.path("outside"), root_ + "/linked");
    fs::create_directory_symlink(root_, scratch_.path("root-link"));
    fs::create_directories(root_ + "/names/\xff");
    fs::create_directories(root_ + "/names/" + kFffd + "/inner");
    fs::create_directories(root_ + "/alone/" + kFffd + "/inner");
  }

  static std::string shown(std::string_view name) { return text::to_text_lossy(name); }

  static constexpr const char* kFffd = "\xef\xbf\xbd";
  FakeHome scratch_;
  std::string root_;
};

TEST_F(EntryWalkTest, OpensTheFolderOnlyWhenNoLinkLiesBelowTheTrustedFolder) {
  const std::string fffd = kFffd;
  const std::string link = scratch_.path("root-link");
  struct Case {
    const char* name;
    std::string path;
    // Left empty, the parent is taken as it is, links included: root/linked/item then opens
    // outside.
    std::string root;
    bool compare_names;
    WalkOutcome outcome;
    std::string folder;  // the expected folder_path when opened
  };
  // The rows separate three ways to fail: gone for a folder on the way that is missing or is a
  // file, refused for a link, a dot-dot or an ambiguous name, failed for a path or trusted folder
  // that is unusable from the start. Being below is judged by whole names: "rootx/item" begins
  // with the text "root" but is not inside it.
  const Case cases[] = {
      {"plain", root_ + "/a/b/item", root_, true, WalkOutcome::kOpened, root_ + "/a/b"},
      {"trusted folder is a link", link + "/a/b/item", link, true, WalkOutcome::kOpened,
       root_ + "/a/b"},
      {"empty and dot components", root_ + "//a/./b/item/", root_, true, WalkOutcome::kOpened,
       root_ + "/a/b"},
      {"the entry itself is a link", root_ + "/linked", root_, true, WalkOutcome::kOpened, root_},
      {"the parent as it is by default", root_ + "/linked/item", "", true, WalkOutcome::kOpened,
       scratch_.path("outside")},
      {"link below the trusted folder", root_ + "/linked/item", root_, true, WalkOutcome::kRefused,
       ""},
      {"link below \"/\"", link + "/a/b/item", "/", true, WalkOutcome::kRefused, ""},
      {"dot-dot on the way", root_ + "/a/../linked/item", root_, true, WalkOutcome::kRefused, ""},
      {"missing folder on the way", root_ + "/none/item", root_, true, WalkOutcome::kGone, ""},
      {"file on the way", root_ + "/file.txt/item", root_, true, WalkOutcome::kGone, ""},
      {"missing trusted folder", scratch_.path("none/x/item"), scratch_.path("none"), true,
       WalkOutcome::kGone, ""},
      {"not below the trusted folder", scratch_.path("outside/item"), root_, true,
       WalkOutcome::kFailed, ""},
      {"a longer name is not below", root_ + "x/item", root_, true, WalkOutcome::kFailed, ""},
      {"the trusted folder itself", root_, root_, true, WalkOutcome::kFailed, ""},
      {"trusted folder holding dot-dot", root_ + "/a/b/item", root_ + "/a/..", true,
       WalkOutcome::kFailed, ""},
      {"relative path", "a/b", "", true, WalkOutcome::kFailed, ""},
      {"last component dot", root_ + "/a/.", root_, true, WalkOutcome::kFailed, ""},
      {"U+FFFD read the same as a name not UTF-8", root_ + "/names/" + fffd, root_, true,
       WalkOutcome::kRefused, ""},
      {"the same on the way", root_ + "/names/" + fffd + "/inner", root_, true,
       WalkOutcome::kRefused, ""},
      {"the same without comparing names", root_ + "/names/" + fffd + "/inner", root_, false,
       WalkOutcome::kOpened, root_ + "/names/" + fffd},
      {"U+FFFD alone in its folder", root_ + "/alone/" + fffd + "/inner", root_, true,
       WalkOutcome::kOpened, root_ + "/alone/" + fffd},
  };
  for (const Case& c : cases) {
    // shown_as stays unset unless the row asks for it, and then names that read alike are not
    // compared, so the U+FFFD folder opens even beside \xff.
    EntryWalk walk{c.root, {}};
    if (c.compare_names) walk.shown_as = &shown;
    EntryParent parent = open_entry_parent(c.path, walk);
    EXPECT_STREQ(outcome_name(parent.outcome), outcome_name(c.outcome))
        << c.name << ": " << parent.error;
    if (c.outcome == WalkOutcome::kOpened) {
      EXPECT_TRUE(parent.folder) << c.name;
      // folder_path is the real location, not the way it was reached: a walk through root-link is
      // expected to report root/a/b.
      EXPECT_EQ(parent.folder_path, c.folder) << c.name;
      EXPECT_TRUE(parent.error.empty()) << c.name;
    } else {
      EXPECT_FALSE(parent.folder) << c.name;
      EXPECT_FALSE(parent.error.empty()) << c.name;
    }
  }
}

TEST_F(EntryWalkTest, NamesTheLinkAndTheEntry) {
  // The walk stops at linked, so the error names that link and not the entry, yet name is still
  // filled in with the last component.
  EntryParent parent = open_entry_parent(root_ + "/linked/item/deeper", EntryWalk{root_, {}});
  EXPECT_EQ(parent.error, root_ + "/linked: is a link below " + root_ + "; not following it");
  EXPECT_EQ(parent.name, "deeper");
}

}  // namespace
}  // namespace quillmere::platform
