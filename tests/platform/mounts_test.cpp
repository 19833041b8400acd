/*
 * Checks the mount table parser and the two lookups that work on lists of mount points.
 * parse_mount_points turns table text into decoded paths, mount_point_of finds the mount that
 * holds a path, and mount_at_or_below finds one at or inside a folder. The lookups take the list
 * as an argument, so fixed lists make their results independent of the machine.
 */
#include "platform/mounts.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillmere::platform {
namespace {

TEST(MountsTest, ParsesMountPointsAndDecodesEscapes) {
  // The doubled backslashes leave octal escapes in the text: \040 is 32, a space, \134 is 92, a
  // backslash, and \011 is 9, a tab. Malformed and empty lines are skipped, and the last row
  // counts without a line end.
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 0:35 / /media/usb\\040stick rw - vfat /dev/sdb1 rw\n"
      "41 22 0:36 / /srv/back\\134slash rw - tmpfs tmpfs rw\n"
      "garbage line\n"
      "\n"
      "42 22 0:37 / /mnt/tab\\011x rw - tmpfs tmpfs rw";
  EXPECT_EQ(parse_mount_points(table),
            (std::vector<std::string>{"/", "/media/usb stick", "/srv/back\\slash", "/mnt/tab\tx"}));
}

TEST(MountsTest, ReadsThisProcessTable) {
  std::vector<std::string> mounts = mount_points();
  EXPECT_NE(std::find(mounts.begin(), mounts.end(), "/"), mounts.end());
}

TEST(MountsTest, FindsLongestMountPointOnComponentBoundaries) {
  // /mnt/a is a text prefix of /mnt/abc but not its parent, so that path must fall back to the
  // root.
  const std::vector<std::string> mounts = {"/", "/mnt/a", "/mnt/a/b", "/mnt/ab"};
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"root", "/", "/"},
      {"plain file", "/etc/passwd", "/"},
      {"mount itself", "/mnt/a", "/mnt/a"},
      {"below mount", "/mnt/a/x", "/mnt/a"},
      {"nested mount wins", "/mnt/a/b/c", "/mnt/a/b"},
      {"name prefix is not a folder", "/mnt/abc", "/"},
      {"sibling mount", "/mnt/ab/x", "/mnt/ab"},
      {"relative", "mnt/a", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mount_point_of(c.path, mounts), c.expected) << c.name;
  }
}

TEST(MountsTest, FindsMountsAtOrBelowAFolder) {
  // The root holds /srv/data but does not lie below it, so it must never be the answer here.
  const std::vector<std::string> mounts = {"/", "/srv/data/disk", "/srv/database"};
  EXPECT_EQ(mount_at_or_below("/srv/data", mounts), "/srv/data/disk");
  EXPECT_EQ(mount_at_or_below("/srv/data/disk", mounts), "/srv/data/disk");
  EXPECT_EQ(mount_at_or_below("/srv/data/disk/x", mounts), std::nullopt);
  EXPECT_EQ(mount_at_or_below("/srv/dat", mounts), std::nullopt) << "name prefix only";
  EXPECT_EQ(mount_at_or_below("relative", mounts), std::nullopt);
}

}  // namespace
}  // namespace quillmere::platform
