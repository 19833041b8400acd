/*
 * Checks walk_tree and measure_tree on small trees whose contents are known exactly. walk_all runs
 * a walk that descends everywhere and turns the reported entries into a list of Seen values, so a
 * test can compare a whole walk at once and use position to check the order. Tests that steer the
 * walk or need other details of an entry pass their own callback. Folders are listed in no fixed
 * order, so checks compare sorted lists, relative positions or mere presence.
 */
#include "platform/tree_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/tree_size.h"
#include "support/fake_home.h"
#include "support/private_mount.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::write_text;

// One reported entry, flattened so that a whole walk compares as one list.
struct Seen {
  // An owned copy, so the list does not depend on what the walk does with its entry once the
  // callback has returned.
  std::string relative_path;
  TreeEntryKind kind;
  std::uint64_t size;
  // Counted from the root, whose direct entries have depth 1: a/b/file has depth 3.
  std::size_t depth;
  bool operator==(const Seen&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it when a comparison fails;
// otherwise it would print the raw bytes of each entry.
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  return out << seen.relative_path << " kind=" << static_cast<int>(seen.kind)
             << " size=" << seen.size << " depth=" << seen.depth;
}

std::vector<Seen> walk_all(const std::string& root, const TreeWalkOptions& options = {},
                           TreeRoot* described = nullptr) {
  std::vector<Seen> seen;
  TreeRoot result = walk_tree(root, options, [&](const TreeEntry& entry) {
    seen.push_back({std::string(entry.relative_path), entry.kind, entry.size, entry.depth});
    return WalkStep::kDescend;
  });
  // Callers that care only about the entries pass no pointer, and the description of the root is
  // then dropped.
  if (described) *described = result;
  return seen;
}

// Where `relative` was reported, or -1.
long position(const std::vector<Seen>& seen, const std::string& relative) {
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i].relative_path == relative) return static_cast<long>(i);
  }
  return -1;
}

class TreeWalkTest : public ::testing::Test {
 protected:
  FakeHome scratch_;
};

TEST_F(TreeWalkTest, ReportsEveryKindAndNeverFollowsALink) {
  const std::string root = scratch_.path("t");
  write_text(root + "/a/b/file", "12345");
  write_text(root + "/top", "xy");
  write_text(scratch_.path("outside/secret"), "not below the root");
  // The target holds a file, so a walk that followed the link would report an extra
  // a/to_outside/secret and the list comparison would fail.
  fs::create_directory_symlink(scratch_.path("outside"), root + "/a/to_outside");
  fs::create_symlink(root + "/missing", root + "/dangling");
  ASSERT_EQ(::mkfifo((root + "/fifo").c_str(), 0600), 0);

  TreeRoot described;
  const std::vector<Seen> seen = walk_all(root, {}, &described);
  EXPECT_TRUE(described.exists);
  EXPECT_EQ(described.kind, TreeEntryKind::kFolder);
  // Sorting a copy makes the comparison independent of the listing order, while seen keeps the
  // real order for the depth-first checks below.
  std::vector<Seen> sorted = seen;
  std::sort(sorted.begin(), sorted.end(),
            [](const Seen& x, const Seen& y) { return x.relative_path < y.relative_path; });
  EXPECT_EQ(sorted, (std::vector<Seen>{{"a", TreeEntryKind::kFolder, 0, 1},
                                       {"a/b", TreeEntryKind::kFolder, 0, 2},
                                       {"a/b/file", TreeEntryKind::kFile, 5, 3},
                                       {"a/to_outside", TreeEntryKind::kLink, 0, 2},
                                       {"dangling", TreeEntryKind::kLink, 0, 1},
                                       {"fifo", TreeEntryKind::kOther, 0, 1},
                                       {"top", TreeEntryKind::kFile, 2, 1}}));
  // Depth first: a folder's entries come right after it, before its next sibling.
  const long a = position(seen, "a");
  const long b = position(seen, "a/b");
  const long file = position(seen, "a/b/file");
  const long link = position(seen, "a/to_outside");
  EXPECT_LT(a, b);
  EXPECT_LT(a, link);
  // The file is the only entry of a/b, so it must come directly after it.
  EXPECT_EQ(file, b + 1);
  for (const char* sibling : {"top", "dangling", "fifo"}) {
    const long at = position(seen, sibling);
    // Everything from a to the later of file and link is one block that no sibling may interrupt.
    // The order top, a, a/b, a/b/file, a/to_outside, fifo passes: the block covers 1 to 4, and top
    // and fifo lie at 0 and 5.
    EXPECT_TRUE(at < a || at > std::max(file, link)) << sibling;
  }
}

TEST_F(TreeWalkTest, DescribesARootThatIsNoFolderWithoutWalkingIt) {
  write_text(scratch_.path("folder/inside"), "1");
  write_text(scratch_.path("file"), "1234");
  fs::create_directory_symlink(scratch_.path("folder"), scratch_.path("link"));
  ASSERT_EQ(::mkfifo(scratch_.path("fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string root;
    bool exists;
    TreeEntryKind kind;
    std::uint64_t size;
    std::size_t entries;
  };
  // On a plain system call a trailing slash makes the kernel follow a link, yet "link/" must still
  // be described as a link and not walked. The count of 1 for the folder is its file inside; the
  // root is not reported as an entry.
  const Case cases[] = {
      {"folder", scratch_.path("folder"), true, TreeEntryKind::kFolder, 0, 1},
      {"folder with slash", scratch_.path("folder/"), true, TreeEntryKind::kFolder, 0, 1},
      {"file", scratch_.path("file"), true, TreeEntryKind::kFile, 4, 0},
      {"link to a folder", scratch_.path("link"), true, TreeEntryKind::kLink, 0, 0},
      {"link with slash", scratch_.path("link/"), true, TreeEntryKind::kLink, 0, 0},
      {"fifo", scratch_.path("fifo"), true, TreeEntryKind::kOther, 0, 0},
      {"missing", scratch_.path("missing"), false, TreeEntryKind::kOther, 0, 0},
  };
  for (const Case& c : cases) {
    TreeRoot described;
    const std::vector<Seen> seen = walk_all(c.root, {}, &described);
    EXPECT_EQ(described.exists, c.exists) << c.name;
    EXPECT_EQ(described.kind, c.kind) << c.name;
    EXPECT_EQ(described.size, c.size) << c.name;
    EXPECT_EQ(seen.size(), c.entries) << c.name;
  }
}

TEST_F(TreeWalkTest, StopsAtTheDepthLimitAndWhereTheCallerSkips) {
  const std::string root = scratch_.path("t");
  write_text(root + "/one/two/three/deep", "x");
  write_text(root + "/skipped/inside", "x");

  TreeWalkOptions two_levels;
  two_levels.max_depth = 2;
  std::vector<Seen> seen = walk_all(root, two_levels);
  EXPECT_EQ(seen.size(), 4u);                // one, one/two, skipped, skipped/inside
  EXPECT_NE(position(seen, "one/two"), -1);  // at the limit: reported, not entered
  EXPECT_EQ(position(seen, "one/two/three"), -1);

  std::vector<std::string> paths;
  walk_tree(root, {}, [&](const TreeEntry& entry) {
    paths.emplace_back(entry.relative_path);
    // A skipped folder has already been reported when the callback answers, so its own path is in
    // the list while its contents are not. The other branch is still walked to the bottom.
    return entry.name == "skipped" ? WalkStep::kSkip : WalkStep::kDescend;
  });
  EXPECT_NE(std::find(paths.begin(), paths.end(), "skipped"), paths.end());
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "skipped/inside"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "one/two/three/deep"), paths.end());
}

TEST_F(TreeWalkTest, AMountedFolderIsReportedButEnteredOnlyWhenAsked) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string root = scratch_.path("t");
  write_text(root + "/plain/file", "x");
  test_support::TmpfsMount mount(root + "/mounted");
  ASSERT_TRUE(mount.ok()) << mount.error();
  // Written after the mount so that the file is on the tmpfs and not hidden beneath it.
  write_text(root + "/mounted/other", "y");

  std::vector<std::string> other_device;
  std::vector<std::string> paths;
  walk_tree(root, {}, [&](const TreeEntry& entry) {
    paths.emplace_back(entry.relative_path);
    if (entry.other_device) other_device.emplace_back(entry.relative_path);
    return WalkStep::kDescend;
  });
  // The mount point is flagged and its contents are missing from paths, since by default the walk
  // does not enter another device. plain/file shows that the rest of the walk goes on.
  EXPECT_EQ(other_device, std::vector<std::string>{"mounted"});
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "mounted/other"), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), "plain/file"), paths.end());

  TreeWalkOptions crossing;
  crossing.same_device = false;
  EXPECT_NE(position(walk_all(root, crossing), "mounted/other"), -1);
}

TEST_F(TreeWalkTest, MeasureCountsAMarkedFileOnceWhateverMarksIt) {
  const std::string root = scratch_.path("t");
  write_text(root + "/node_modules/dist/node_modules/a", "123");  // marked twice above
  write_text(root + "/src/node_modules", "4567");                 // a marked file name
  write_text(root + "/src/main", "12");
  write_text(root + "/node_modulesX/b", "1");  // a near miss
  TreeSizeOptions options;
  // The whole name must match, so node_modulesX is not marked.
  options.is_marked = [](std::string_view name) { return name == "node_modules"; };
  // Bytes are 3 + 4 + 2 + 1 = 10 in four files. The folders are node_modules, dist, the inner
  // node_modules, src and node_modulesX; the root is not counted. Marked bytes are 3 + 4 = 7;
  // counting file a once for each marked folder above it would give 10.
  const TreeSize size = measure_tree(root, options);
  EXPECT_EQ(size.bytes, 10u);
  EXPECT_EQ(size.files, 4u);
  EXPECT_EQ(size.folders, 5u);
  EXPECT_EQ(size.marked_bytes, 7u);
}

}  // namespace
}  // namespace quillmere::platform
