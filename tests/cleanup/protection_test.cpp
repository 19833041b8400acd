/*
 * Checks which paths is_protected_path shields, given the set that protected_folders builds from a
 * home and a list of mount points. The fixture lays out a real folder tree with symlinks, because
 * several cases turn on where a path leads on disk and not only on its spelling. One table sets
 * protected paths beside near misses, and two smaller tests cover an empty home and the mount
 * points of the running machine.
 */
#include "cleanup/protection.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/mounts.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

class ProtectionTest : public ::testing::Test {
 protected:
  // The links give the home, its parent, the root and an ordinary folder a second name each. No
  // .cursor, .codex or .hermes is created here, though the table expects them to be protected.
  ProtectionTest() {
    home_ = dir_.root() + "/home/ana";
    fs::create_directories(home_ + "/.claude/projects");
    fs::create_directories(home_ + "/.gemini/antigravity");
    fs::create_directories(home_ + "/x");
    fs::create_directory_symlink(home_, dir_.root() + "/link-to-home");
    fs::create_directory_symlink("/", dir_.root() + "/link-to-root");
    fs::create_directory_symlink(dir_.root() + "/home", dir_.root() + "/link-to-parent");
    fs::create_directory_symlink(home_ + "/x", dir_.root() + "/link-to-x");
    // The mount points are plain strings, so the table does not depend on what the machine has
    // mounted.
    folders_ = protected_folders(home_, {"/", "/mnt/disk"});
  }

  test_support::FakeHome dir_;
  std::string home_;
  ProtectedFolders folders_;
};

TEST_F(ProtectionTest, ProtectsRootHomeAgentFoldersMountsAndTheirAncestors) {
  struct Case {
    const char* name;
    std::string path;
    bool expected;
  };
  const std::string upper_home = dir_.root() + "/home/ANA";
  // Unusable input counts as protected: empty and relative paths are never removable. Length
  // matters too, as "/a" is protected while "/abc" is not. Agent folders are protected themselves
  // but their contents are not: "/.claude" is true, "/.claude/projects" false, and
  // "/.claude/projects/.." true again because it leads back up.
  const Case cases[] = {
      {"root", "/", true},
      {"doubled root", "//", true},
      {"empty", "", true},
      {"relative", "home/ana", true},
      {"relative dot", ".", true},
      {"short key", "/a", true},
      {"home", home_, true},
      {"home with slash", home_ + "/", true},
      {"home with double slash", home_ + "//", true},
      {"home in other case", upper_home, true},
      {"claude folder", home_ + "/.claude", true},
      {"cursor folder", home_ + "/.cursor", true},
      {"codex folder", home_ + "/.codex", true},
      {"gemini folder", home_ + "/.gemini", true},
      {"hermes folder", home_ + "/.hermes", true},
      {"antigravity folder", home_ + "/.gemini/antigravity", true},
      {"home through x/..", home_ + "/x/..", true},
      {"claude through dot", home_ + "/./.claude", true},
      {"link to home", dir_.root() + "/link-to-home", true},
      {"claude through link", dir_.root() + "/link-to-home/.claude", true},
      {"parent of home", dir_.root() + "/home", true},
      {"link to root", dir_.root() + "/link-to-root", true},
      {"link to parent of home", dir_.root() + "/link-to-parent", true},
      {"home through link and ..", dir_.root() + "/link-to-x/..", true},
      {"claude through trailing ..", home_ + "/.claude/projects/..", true},
      {"grandparent of home", dir_.root(), true},
      {"mount point", "/mnt/disk", true},
      {"parent of mount point", "/mnt", true},
      // Near misses beside them.
      {"claude projects", home_ + "/.claude/projects", false},
      {"antigravity child", home_ + "/.gemini/antigravity/brain", false},
      {"folder in home", home_ + "/x", false},
      {"link to a folder in home", dir_.root() + "/link-to-x", false},
      {"sibling with home prefix", home_ + "x", false},
      {"agent name as file prefix", home_ + "/.claude-old", false},
      {"below mount point", "/mnt/disk/cache", false},
      {"mount name prefix", "/mnt/diskette", false},
      {"four byte key", "/abc", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_protected_path(c.path, folders_), c.expected) << c.name << ": " << c.path;
  }
}

// An empty home adds no home or agent folders, so the fixture's real home is no longer protected,
// while the rules for root, relative paths and mounts still hold.
TEST_F(ProtectionTest, WithoutAHomeOnlyRootShortKeysAndMountsProtect) {
  ProtectedFolders without_home = protected_folders("", {"/", "/mnt/disk"});
  EXPECT_TRUE(is_protected_path("/", without_home));
  EXPECT_TRUE(is_protected_path("/mnt/disk", without_home));
  EXPECT_TRUE(is_protected_path("relative", without_home));
  EXPECT_FALSE(is_protected_path(home_, without_home));
  EXPECT_FALSE(is_protected_path(home_ + "/.claude", without_home));
}

TEST_F(ProtectionTest, ProtectsEveryMountPointOfThisMachine) {
  ProtectedFolders live = protected_folders(home_, platform::mount_points());
  for (const std::string& mount : platform::mount_points()) {
    EXPECT_TRUE(is_protected_path(mount, live)) << mount;
  }
}

}  // namespace
}  // namespace quillmere
