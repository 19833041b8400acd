/*
 * Checks path probes, folder listings and an age calculation, mostly against real folders, files,
 * links and fifos that each test makes in its own FakeHome. Most tests fill a table of cases and
 * run one loop over it, with the case's name or path in the failure message. The functions under
 * test differ in how they treat links. Some follow them (path_exists, is_folder, list_folder),
 * some look at the entry itself (entry_kind, is_real_folder), and some refuse links on the way
 * down from a given starting folder (list_real_folder with a subpath, is_real_folder_below,
 * is_real_nested_root).
 */
#include "files/source_fs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

// Slashes at the end are ignored before the last component is taken, so "/src/app//" still gives
// "app". A path with no name of its own, such as "/", "" or one ending in "..", gives an empty
// string.
TEST(SourceFsTest, FileNameTextIsTheLastComponent) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The last case holds the byte FF, which is never valid in UTF-8; it must come back as U+FFFD,
  // the three bytes EF BF BD.
  const Case cases[] = {
      {"/src/app", "app"},
      {"/src/app/", "app"},
      {"/src/app//", "app"},
      {"app", "app"},
      {"/", ""},
      {"", ""},
      {"/src/..", ""},
      {"/src/.hidden", ".hidden"},
      {"/src/a\xFF", "a\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) EXPECT_EQ(file_name_text(c.path), c.name) << c.path;
}

// The three probes answer about a link's target, so a dangling link looks the same as a missing
// path. The fifo shows that a path can exist while being neither a folder nor a regular file.
TEST(SourceFsTest, ProbesFollowLinksAndTellMissingApart) {
  FakeHome fh;
  std::string folder = fh.make_folder("dir");
  std::string file = fh.write_file("file", "x");
  struct Case {
    const char* name;
    std::string path;
    bool exists;
    bool folder;
    bool regular;
  };
  const Case cases[] = {
      {"folder", folder, true, true, false},
      {"file", file, true, false, true},
      {"link to a folder", fh.make_link("to-dir", folder), true, true, false},
      {"link to a file", fh.make_link("to-file", file), true, false, true},
      {"dangling link", fh.make_link("dangling", fh.path("nowhere")), false, false, false},
      {"fifo", fh.make_fifo("fifo"), true, false, false},
      {"missing", fh.path("missing"), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_exists(c.path), c.exists) << c.name;
    EXPECT_EQ(is_folder(c.path), c.folder) << c.name;
    EXPECT_EQ(is_regular_file(c.path), c.regular) << c.name;
  }
  // A missing path has no modification time and gives 0 instead of an error.
  EXPECT_EQ(modified_epoch(fh.path("missing")), 0);
}

// Here a link is reported as a link, whatever it points to and even when its target is gone. Only
// a missing path gives nullopt.
TEST(SourceFsTest, OwnKindsNeverFollowALink) {
  FakeHome fh;
  std::string folder = fh.make_folder("dir");
  std::string file = fh.write_file("file", "x");
  struct Case {
    const char* name;
    std::string path;
    std::optional<EntryKind> kind;
  };
  // The rows make their own links, and braced initializers run in order, so the row for "to-dir/"
  // relies on the row before it. That row matters because POSIX lookup follows a link written with
  // a slash behind it, yet the expected kind is still kLink.
  const Case cases[] = {
      {"folder", folder, EntryKind::kFolder},
      {"folder with a trailing slash", folder + "/", EntryKind::kFolder},
      {"file", file, EntryKind::kFile},
      {"link to a folder", fh.make_link("to-dir", folder), EntryKind::kLink},
      {"link to a folder, trailing slash", fh.path("to-dir/"), EntryKind::kLink},
      {"link to a file", fh.make_link("to-file", file), EntryKind::kLink},
      {"dangling link", fh.make_link("dangling", fh.path("nowhere")), EntryKind::kLink},
      {"fifo", fh.make_fifo("fifo"), EntryKind::kOther},
      {"missing", fh.path("missing"), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(entry_kind(c.path), c.kind) << c.name;
    // A missing path has a kind of nullopt, which compares unequal to kFolder, so is_real_folder
    // must answer false for it.
    EXPECT_EQ(is_real_folder(c.path), c.kind == EntryKind::kFolder) << c.name;
  }
}

TEST(SourceFsTest, ListingsMarkLinksAndARealListingRefusesALinkedFolder) {
  FakeHome fh;
  std::string folder = fh.make_folder("dir");
  fh.make_folder("dir/sub");
  fh.make_link("dir/link", fh.home());
  fh.make_link("alias", folder);
  // The folder is listed by its own path and through a link to it. Both must give the same two
  // entries, with only "link" marked as a link, though it points to a folder just as "sub" is one.
  for (const std::string& listed : {folder, fh.path("alias")}) {
    std::vector<ListedEntry> entries = list_folder(listed);
    ASSERT_EQ(entries.size(), 2u) << listed;
    for (const ListedEntry& e : entries) EXPECT_EQ(e.link, e.name == "link") << e.name;
  }
  // list_real_folder refuses the alias that list_folder accepts. Its empty answer does not tell a
  // refused link from a missing folder.
  EXPECT_EQ(list_real_folder(folder).size(), 2u);
  EXPECT_TRUE(list_real_folder(fh.path("alias")).empty());
  EXPECT_TRUE(list_real_folder(fh.path("missing")).empty());

  // With a second argument, the rule covers the part below the base. "linked/inner" leads to the
  // same folder as "real/inner", which holds one entry, but must list as empty because "linked" is
  // a link. The base itself may be a link, as "base-alias" shows.
  fh.make_folder("base/real/inner/x");
  fh.make_link("base/linked", fh.path("base/real"));
  fh.make_link("base-alias", fh.path("base"));
  EXPECT_EQ(list_real_folder(fh.path("base"), "real/inner").size(), 1u);
  EXPECT_EQ(list_real_folder(fh.path("base-alias"), "real/inner").size(), 1u) << "base may be one";
  EXPECT_TRUE(list_real_folder(fh.path("base"), "linked/inner").empty());
  EXPECT_TRUE(list_real_folder(fh.path("base"), "real/missing").empty());
}

// The trusted root may itself be a link; below it, and from "/" outside it, no link is taken.
TEST(SourceFsTest, ARealFolderBelowItsRootIsReachedWithoutALink) {
  FakeHome fh;
  const std::string home = fh.home();
  // This folder is expected to be real when checked from "/", so fh.root() must itself be a path
  // without links.
  const std::string outside = fh.make_folder(fh.root() + "/elsewhere/repo");
  fh.make_folder("work/repo");
  fh.make_link("lnk", outside);
  fh.make_link(fh.root() + "/home-link", home);
  fh.write_file("file", "x");
  struct Case {
    const char* name;
    std::string path;
    std::string root;
    bool real;
  };
  // The path "lnk/../repo" does lead to a real folder: lnk goes to elsewhere/repo, ".." to
  // elsewhere, then repo. It must still be refused because of the link on the way. The "a dot-dot"
  // case has no link at all and names an existing folder, so ".." alone is enough for a refusal.
  const Case cases[] = {
      {"below the root", home + "/work/repo", home, true},
      {"the root itself", home, home, true},
      {"below a root written with a trailing slash", home + "/work/repo", home + "/", true},
      {"outside the root, from /", outside, home, true},
      {"through a link below the root", home + "/lnk", home, false},
      {"through a link below the root, further down", home + "/lnk/../repo", home, false},
      {"a root that is a link", fh.root() + "/home-link/work/repo", fh.root() + "/home-link", true},
      {"through that link without it as the root", fh.root() + "/home-link/work/repo", home, false},
      {"a dot-dot", home + "/work/../work/repo", home, false},
      {"a file", home + "/file", home, false},
      {"missing", home + "/work/none", home, false},
      {"relative", "work/repo", home, false},
      {"a sibling named like the root", home + "x/repo", home, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_real_folder_below(c.path, c.root), c.real) << c.name;
  }
}

// A root nested in a tool's folder: the tool's folder may be a link, nothing below it may.
TEST(SourceFsTest, ANestedRootIsARealFolderBelowItsToolsFolder) {
  FakeHome fh;
  const std::string home = fh.home();
  // The links below point at folders that exist, so the cases that expect false because of a link
  // cannot pass merely because the target is missing.
  fh.make_folder(fh.root() + "/elsewhere/stores/s1");
  fh.make_folder("real/AgentStores/stores");
  fh.make_link("tool-link", home + "/real");
  fh.make_folder("mid/AgentStores");
  fh.make_link("mid/AgentStores/stores", fh.root() + "/elsewhere/stores");
  fh.make_link("top-link", fh.root() + "/elsewhere");
  fh.make_folder("up");
  fh.make_link("up/AgentStores", fh.root() + "/elsewhere");
  struct Case {
    const char* name;
    std::string root;
    const char* nested;
    bool real;
  };
  // Taking the nested part off the end of the root leaves the tool's folder. For
  // tool-link/AgentStores/stores that leaves tool-link, which may be a link; for
  // up/AgentStores/stores it leaves up, so the link AgentStores lies below it and is refused. The
  // part must be non-empty, match the root's end and leave something above it.
  const Case cases[] = {
      {"real all the way", home + "/real/AgentStores/stores", "AgentStores/stores", true},
      {"the tool's folder is a link", home + "/tool-link/AgentStores/stores", "AgentStores/stores",
       true},
      {"the root is a link", home + "/mid/AgentStores/stores", "AgentStores/stores", false},
      {"a folder on the way is a link", home + "/up/AgentStores/stores", "AgentStores/stores",
       false},
      {"the whole nested part as one link", home + "/top-link/stores", "stores", true},
      {"the root does not end in the part", home + "/real/AgentStores/stores", "Other/stores",
       false},
      {"an empty part", home + "/real/AgentStores/stores", "", false},
      {"nothing above the part", "/stores", "stores", false},
      {"missing", home + "/real/AgentStores/none", "AgentStores/none", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_real_nested_root(c.root, c.nested), c.real) << c.name;
  }
}

TEST(SourceFsTest, ListsEntriesOrTellsThatAFolderCannotBeListed) {
  FakeHome fh;
  std::string folder = fh.make_folder("dir");
  fh.write_file("dir/b\xFF", "");
  fh.make_folder("dir/a");
  std::vector<ListedEntry> entries = list_folder(folder);
  ASSERT_EQ(entries.size(), 2u);
  // The entry is looked up by its raw name, so the test does not depend on the listing's order.
  // The name and path keep the byte FF, without which the path would no longer name the file; only
  // text has it replaced.
  auto raw = std::find_if(entries.begin(), entries.end(),
                          [](const ListedEntry& e) { return e.name == "b\xFF"; });
  ASSERT_NE(raw, entries.end());
  EXPECT_EQ(raw->text, "b\xEF\xBF\xBD");
  EXPECT_EQ(raw->path, folder + "/b\xFF");

  // try_list_folder keeps apart what list_folder merges: nullopt means the folder could not be
  // listed, an empty vector means it holds nothing.
  EXPECT_EQ(try_list_folder(fh.path("missing")), std::nullopt);
  EXPECT_EQ(try_list_folder(fh.write_file("file", "x")), std::nullopt);
  ASSERT_TRUE(try_list_folder(fh.make_folder("empty")).has_value());
  EXPECT_TRUE(try_list_folder(fh.path("empty"))->empty());
  EXPECT_TRUE(list_folder(fh.path("missing")).empty());
}

// The arguments are seconds, the later time first, and the difference is divided by 3600: 5400 -
// 3600 = 1800 gives 0.5. A time in the future, as in 0 - 3600, gives 0 instead of -1.
TEST(SourceFsTest, AgeHoursNeverNegative) {
  EXPECT_DOUBLE_EQ(age_hours(7200, 0), 2.0);
  EXPECT_DOUBLE_EQ(age_hours(0, 3600), 0.0);
  EXPECT_DOUBLE_EQ(age_hours(5400, 3600), 0.5);
}

}  // namespace
}  // namespace quillmere
