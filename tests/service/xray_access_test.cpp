/*
 * Checks which paths may be inspected: those at or below a scanned item or an agent folder of the
 * home, judged by where they really lead. The tests lay out real files and links in a fake home,
 * then call check_inspect_path with a path, the items and the home. A path that does not exist is
 * reported as gone, and one that exists outside the allowed roots as denied. inspect_roots gives
 * the roots themselves, and path_within is the comparison that keeps a neighbour with a similar
 * name out.
 */
#include "service/xray_access.h"

#include <gtest/gtest.h>

#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

// Sets just the id and the path, so the tests reach their verdicts without any tool, category or
// state on the item.
ScanItem item_at(const std::string& path) {
  ScanItem item;
  item.id = "test::" + path;
  item.path = path;
  return item;
}

TEST(PathWithinTest, ComparesWholeComponents) {
  struct Case {
    const char* path;
    const char* root;
    bool within;
  };
  // A bare prefix is not enough: "/x/wt-10" and "/x/wt-1.bak" both start with "/x/wt-1" but are
  // other folders. A slash at the end of the root changes nothing, "/" holds everything, and upper
  // and lower case differ.
  const Case cases[] = {
      {"/x/wt-1", "/x/wt-1", true},   {"/x/wt-1/src", "/x/wt-1", true},
      {"/x/wt-10", "/x/wt-1", false}, {"/x/wt-1.bak", "/x/wt-1", false},
      {"/x", "/x/wt-1", false},       {"/x/wt-1/src", "/x/wt-1/", true},
      {"/anything", "/", true},       {"/X/wt-1", "/x/wt-1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_within(c.path, c.root), c.within) << c.path << " under " << c.root;
  }
}

class InspectScopeTest : public ::testing::Test {
 protected:
  FakeHome home_;
};

TEST_F(InspectScopeTest, AllowsItemsAndWhatLiesBelowThem) {
  std::string wt = home_.make_folder("work/wt-1");
  home_.write_file("work/wt-1/src/a.txt", "abc");
  std::vector<ScanItem> items = {item_at(wt)};
  // The last path goes up and down again through "..", yet ends inside the worktree and is
  // allowed. The result still carries the path as it was written, not its resolved form.
  for (const std::string& path : {wt, wt + "/src", wt + "/src/a.txt", wt + "/src/../src"}) {
    ValueOrError<InspectResult> result = check_inspect_path(path, items, home_.home());
    ASSERT_TRUE(result.ok()) << path << ": " << result.error();
    EXPECT_EQ(result.value().path, path) << "inspected as given";
  }
}

TEST_F(InspectScopeTest, RefusesNeighboursOutsideEveryRoot) {
  std::string wt = home_.make_folder("work/wt-1");
  home_.make_folder("work/wt-10");
  home_.make_folder("work/wt-1.bak");
  std::vector<ScanItem> items = {item_at(wt)};
  // The first two are neighbours whose names begin like the item's. The others lie above it, and
  // an allowed item must not open the folders that contain it.
  for (const std::string& path : {home_.path("work/wt-10"), home_.path("work/wt-1.bak"),
                                  home_.path("work"), home_.home(), std::string("/")}) {
    ValueOrError<InspectResult> result = check_inspect_path(path, items, home_.home());
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error(), kInspectAccessDenied) << path;
  }
}

TEST_F(InspectScopeTest, MissingPathIsGoneEvenOutsideRoots) {
  std::string wt = home_.make_folder("work/wt-1");
  std::vector<ScanItem> items = {item_at(wt)};
  // All of these are reported as gone, the one outside the roots and the empty path included, so
  // whether a path exists is settled before whether it is allowed.
  for (const std::string& path : {wt + "/nope", home_.path("elsewhere/nope"), std::string()}) {
    ValueOrError<InspectResult> result = check_inspect_path(path, items, home_.home());
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error(), kInspectPathGone) << path;
  }
  // The link itself exists, but its target does not, and that counts as gone too.
  home_.make_link("dangling", home_.path("missing-target"));
  ValueOrError<InspectResult> dangling =
      check_inspect_path(home_.path("dangling"), items, home_.home());
  ASSERT_FALSE(dangling.ok());
  EXPECT_EQ(dangling.error(), kInspectPathGone);
}

TEST_F(InspectScopeTest, APathHoldingANulByteNamesNothing) {
  // No entry's name holds a NUL byte; the text before one must not be inspected in its place.
  std::string wt = home_.make_folder("work/wt-1");
  home_.write_file("work/wt-1/src/a.txt", "abc");
  std::vector<ScanItem> items = {item_at(wt)};
  using namespace std::string_literals;
  // The s suffix keeps the NUL bytes in the strings. Without it each literal would end at its
  // first NUL, and the first path would be the plain worktree, which is allowed.
  for (const std::string& path :
       {wt + "\0"s, wt + "/\0/etc"s, wt + "/src\0/../../.."s, "\0"s + wt}) {
    ValueOrError<InspectResult> result = check_inspect_path(path, items, home_.home());
    ASSERT_FALSE(result.ok()) << "a path with a NUL byte was inspected";
    EXPECT_EQ(result.error(), kInspectPathGone);
  }
}

TEST_F(InspectScopeTest, AgentFoldersAreAllowedWithoutItems) {
  home_.write_file(".gemini/antigravity/brain/x.json", "{}");
  home_.write_file(".codex/sessions/s.jsonl", "{}");
  home_.write_file(".config/other/file", "x");
  struct Case {
    std::string path;
    bool allowed;
  };
  // With no items at all, access rests on the agent folders alone. The folder under ".config"
  // exists but belongs to none of them, so it is refused.
  const Case cases[] = {
      {home_.path(".gemini/antigravity/brain"), true},
      {home_.path(".codex"), true},
      {home_.path(".config/other"), false},
  };
  for (const Case& c : cases) {
    ValueOrError<InspectResult> result = check_inspect_path(c.path, {}, home_.home());
    EXPECT_EQ(result.ok(), c.allowed) << c.path << (result.ok() ? "" : ": " + result.error());
  }
}

// Agent data often lives on another disk behind a link; every agent folder right below the home
// is then followed to where it leads. Below ".gemini" no link is: neither the Antigravity
// folder's place (a link there is no agent's doing) nor any other.
TEST(InspectScopeAgentFolderTest, AnAgentFolderThatIsALinkOpensWhereItLeads) {
  struct Case {
    std::string link;
    bool allowed;
  };
  // The allowed rows are agent folders directly below the home. The last row only shares the
  // beginning of its name with ".hermes" and is refused like any other link that leads outside.
  const Case cases[] = {
      {".claude", true},        {".cursor", true},      {".codex", true},
      {".gemini", true},        {".hermes", true},      {".gemini/antigravity", false},
      {".gemini/other", false}, {".hermes-old", false},
  };
  for (const Case& c : cases) {
    FakeHome home;
    home.write_file("data/moved/brain/x.json", "{}");
    // The link's target holds "brain", so the path checked next exists in every row and a refusal
    // cannot be mistaken for a missing file.
    home.make_link(c.link, home.path("data/moved"));
    ValueOrError<InspectResult> result =
        check_inspect_path(home.path(c.link + "/brain"), {}, home.home());
    EXPECT_EQ(result.ok(), c.allowed) << c.link << (result.ok() ? "" : ": " + result.error());
    // Following the link opens "data/moved" and what lies below it, but not its parent "data".
    ValueOrError<InspectResult> above = check_inspect_path(home.path("data"), {}, home.home());
    EXPECT_FALSE(above.ok()) << c.link << ": the folder above the target stays closed";
  }
}

TEST_F(InspectScopeTest, LinksAreJudgedByWhereTheyLead) {
  home_.make_folder(".claude/projects/p");
  std::string outside = home_.make_folder("elsewhere-secret");
  // A link from outside into an agent folder is allowed and read as given.
  std::string in_link = home_.make_link("shortcut", home_.path(".claude/projects"));
  // The link lies outside every root, but its target is inside ".claude", and the target decides.
  ValueOrError<InspectResult> allowed = check_inspect_path(in_link, {}, home_.home());
  ASSERT_TRUE(allowed.ok()) << allowed.error();
  EXPECT_EQ(allowed.value().path, in_link);
  // A link inside an agent folder that leads outside is refused.
  std::string out_link = home_.make_link(".claude/escape", outside);
  // Here the path looks allowed, since it starts with the agent folder, but it leads to a folder
  // outside and is refused.
  ValueOrError<InspectResult> denied = check_inspect_path(out_link, {}, home_.home());
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error(), kInspectAccessDenied);
}

// A worktree item that is a link to "/" (or to the home) must not open up the machine: it is
// allowed only as itself, and showing it walks nothing.
TEST_F(InspectScopeTest, AnItemThatIsALinkOpensNothingBeyondItself) {
  std::string real = home_.make_folder("work/wt-real");
  std::string to_root = home_.make_link(".cursor/worktrees/x", "/");
  std::string to_home = home_.make_link("work/wt-home", home_.home());
  home_.write_file(".ssh/id_ed25519", "secret");
  std::vector<ScanItem> items = {item_at(to_root), item_at(to_home), item_at(real)};

  // If a link's target were taken as a root, "/" or the home would be in this list, and everything
  // below it would be open.
  std::vector<std::string> roots = inspect_roots(items, home_.home());
  for (const std::string& root : roots) {
    EXPECT_NE(root, "/");
    EXPECT_FALSE(path_within(home_.home(), root)) << root << " holds the home";
  }

  // These paths exist, so the answer must be denied and not gone. Each would be reachable if
  // either link had become a root.
  for (const std::string& path : {std::string("/etc"), std::string("/"), home_.path(".ssh"),
                                  home_.home(), home_.path("work")}) {
    ValueOrError<InspectResult> result = check_inspect_path(path, items, home_.home());
    ASSERT_FALSE(result.ok()) << path;
    EXPECT_EQ(result.error(), kInspectAccessDenied) << path;
  }
  for (const std::string& link : {to_root, to_home}) {
    ValueOrError<InspectResult> itself = check_inspect_path(link, items, home_.home());
    ASSERT_TRUE(itself.ok()) << link << ": " << itself.error();
    // A link is counted as a single file with no folders, which shows that the walk did not step
    // through it.
    EXPECT_EQ(itself.value().totalDirs, 0u) << link;
    EXPECT_EQ(itself.value().totalFiles, 1u) << link;
  }
  // The links do not spoil the list for others: an ordinary worktree beside them can still be
  // inspected.
  EXPECT_TRUE(check_inspect_path(real, items, home_.home()).ok());
}

TEST_F(InspectScopeTest, AnAgentFolderLeadingToTheHomeOrRootIsNoRoot) {
  home_.make_folder("etc");  // so that ".codex/etc" exists through both links
  for (const std::string& target : {home_.home(), std::string("/")}) {
    // The second round has to take away the link made by the first before it can create its own.
    home_.remove(".codex");
    home_.make_link(".codex", target);
    // An agent folder that leads to the home or to "/" is dropped as a root altogether, unlike one
    // that leads to an ordinary folder.
    EXPECT_TRUE(inspect_roots({}, home_.home()).empty()) << target;
    ValueOrError<InspectResult> result =
        check_inspect_path(home_.path(".codex/etc"), {}, home_.home());
    ASSERT_FALSE(result.ok()) << target;
    EXPECT_EQ(result.error(), kInspectAccessDenied) << target;
  }
}

TEST_F(InspectScopeTest, ItemsThatNoLongerExistAddNoRoot) {
  std::vector<ScanItem> items = {item_at(home_.path("gone")), item_at("")};
  // With an empty home there are no agent folders to look for, and neither a vanished item nor one
  // with an empty path may turn into a root.
  EXPECT_TRUE(inspect_roots(items, "").empty());
  EXPECT_TRUE(inspect_roots(items, home_.home()).empty()) << "no agent folder exists yet";
  home_.make_folder(".hermes");
  // The single root is the new ".hermes" folder; the two stale items still add nothing.
  EXPECT_EQ(inspect_roots(items, home_.home()).size(), 1u);
}

}  // namespace
}  // namespace quillmere
