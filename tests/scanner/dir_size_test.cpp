/*
 * These tests measure files and folders built in a temporary tree and compare dir_size with known
 * sums, in one case also with the total from the system's find command. Together they fix what is
 * counted: regular files below the root, once per name, without following links or crossing onto
 * another file system. Missing roots, special files and unreadable folders must yield a number and
 * not a failure. The last test covers the optional counters, which the caller owns and passes in.
 */
#include "scanner/dir_size.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "platform/child_process.h"
#include "scanner/scan_profile.h"
#include "support/fake_home.h"
#include "support/private_mount.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;

// The sum of the regular-file sizes that `find -H root -type f` reports.
std::uint64_t find_sum(const std::string& root) {
  // With -H, find follows a link given as the root but none below it. Printing one size per line
  // lets the stream loop add them up.
  platform::ChildResult r =
      platform::run_child({"find", "-H", root, "-type", "f", "-printf", "%s\n"});
  EXPECT_TRUE(r.ok()) << r.error;
  std::istringstream in(r.out);
  std::uint64_t sum = 0, size = 0;
  while (in >> size) sum += size;
  return sum;
}

class DirSizeTest : public ::testing::Test {
 protected:
  FakeHome dir_;
};

TEST_F(DirSizeTest, SmallCases) {
  dir_.write_sized_file("ten", 10);
  // Folders have a size of their own on disk, so the expected zero shows that only file contents
  // are added.
  dir_.make_folder("only-empty/inner");
  dir_.write_sized_file("zero-files/a", 0);
  struct Case {
    const char* name;
    std::string path;
    std::uint64_t size;
  };
  const Case cases[] = {
      {"missing", dir_.path("absent"), 0},
      {"file", dir_.path("ten"), 10},
      {"folder with only an empty folder", dir_.path("only-empty"), 0},
      {"empty files", dir_.path("zero-files"), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(dir_size(c.path), c.size) << c.name;
}

TEST_F(DirSizeTest, CountsRegularFilesOnlyAndNeverEntersLinksBelowTheRoot) {
  // At 1048576 bytes this dwarfs the 4326 expected for the tree, so following either link to it
  // would be obvious.
  dir_.write_sized_file("big/blob", 1 << 20);
  dir_.write_sized_file("tree/a", 100);
  dir_.write_sized_file("tree/sub/b", 23);
  dir_.write_sized_file("tree/sub/deeper/c", 4096);
  dir_.make_folder("tree/empty");
  dir_.write_sized_file("tree/.hidden", 7);
  fs::create_directory_symlink(dir_.path("big"), dir_.path("tree/link-to-big"));
  fs::create_symlink(dir_.path("big/blob"), dir_.path("tree/link-to-blob"));
  fs::create_symlink(dir_.path("nowhere"), dir_.path("tree/dangling"));
  ASSERT_EQ(::mkfifo(dir_.path("tree/sub/fifo").c_str(), 0600), 0);
  // A second name for the same 100 bytes. Sizes are added per name and not per inode, which is why
  // 100 appears twice in the expected sum.
  fs::create_hard_link(dir_.path("tree/a"), dir_.path("tree/sub/hard-a"));

  const std::uint64_t expected = 100 + 23 + 4096 + 7 + 100;
  EXPECT_EQ(dir_size(dir_.path("tree")), expected);
  EXPECT_EQ(dir_size(dir_.path("tree")), find_sum(dir_.path("tree")));
  // A trailing slash names the same folder.
  EXPECT_EQ(dir_size(dir_.path("tree/")), expected);
}

// Removing a link frees only the link, so a root that is one measures nothing of its target.
TEST_F(DirSizeTest, ARootThatIsALinkMeasuresNothing) {
  dir_.write_sized_file("real/x", 5000);
  dir_.write_sized_file("real/y/z", 3);
  fs::create_directory_symlink(dir_.path("real"), dir_.path("alias"));
  fs::create_symlink(dir_.path("real/x"), dir_.path("file-alias"));
  fs::create_directory_symlink("/", dir_.path("to-root"));
  EXPECT_EQ(dir_size(dir_.path("real")), 5003u);
  // The slash forms matter because path lookup normally follows a link when a trailing slash comes
  // after it; the result must be zero for those too.
  for (const char* link : {"alias", "alias/", "file-alias", "to-root", "to-root/"}) {
    EXPECT_EQ(dir_size(dir_.path(link)), 0u) << link;
  }
}

TEST_F(DirSizeTest, StaysOnTheFileSystemItStartsOn) {
  // Comes before any setup so that the mount made below stays within a private namespace.
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  dir_.write_sized_file("tree/own", 100);
  dir_.make_folder("tree/mnt");
  test_support::TmpfsMount mounted(dir_.path("tree/mnt"));
  ASSERT_TRUE(mounted.ok()) << mounted.error();
  // Written after mounting so that the file lands on the mounted file system; one written earlier
  // would belong to the outer tree and be hidden by the mount.
  dir_.write_sized_file("tree/mnt/other-disk", 5000);
  EXPECT_EQ(dir_size(dir_.path("tree")), 100u);
  // Measured from the mount itself, its own files count.
  EXPECT_EQ(dir_size(dir_.path("tree/mnt")), 5000u);
}

TEST_F(DirSizeTest, RootThatIsAFifoOrDanglingLinkIsZeroWithoutBlocking) {
  // Opening a FIFO for reading normally waits for a writer, and none exists here, so a plain open
  // would hang the test.
  ASSERT_EQ(::mkfifo(dir_.path("fifo").c_str(), 0600), 0);
  fs::create_symlink(dir_.path("fifo"), dir_.path("fifo-link"));
  fs::create_symlink(dir_.path("nowhere"), dir_.path("dangling"));
  EXPECT_EQ(dir_size(dir_.path("fifo")), 0u);
  EXPECT_EQ(dir_size(dir_.path("fifo-link")), 0u);
  EXPECT_EQ(dir_size(dir_.path("dangling")), 0u);
}

TEST_F(DirSizeTest, SkipsUnreadableFoldersAndKeepsTheRest) {
  dir_.write_sized_file("t/ok", 10);
  dir_.write_sized_file("t/locked/secret", 1000);
  fs::permissions(dir_.path("t/locked"), fs::perms::none);
  std::uint64_t size = dir_size(dir_.path("t"));
  // Restored before the check, so the folder can be entered and removed again whatever the result.
  fs::permissions(dir_.path("t/locked"), fs::perms::owner_all);
  // Root reads through the permissions; everyone else loses the locked folder only.
  EXPECT_TRUE(size == 10 || size == 1010) << size;
}

TEST_F(DirSizeTest, DeepTreesAreWalkedToTheBottom) {
  std::string relative = "deep";
  for (int i = 0; i < 100; ++i) relative += "/d";
  dir_.write_sized_file(relative + "/leaf", 42);
  EXPECT_EQ(dir_size(dir_.path("deep")), 42u);
}

TEST_F(DirSizeTest, AddsToTheProfileCounters) {
  dir_.write_sized_file("f", 1);
  ScanCounters counters;
  dir_size(dir_.path("f"), &counters);
  // A missing path measures zero but still counts as a call, which brings the total to two.
  dir_size(dir_.path("absent"), &counters);
  EXPECT_EQ(counters.dirSizeCalls.load(), 2u);
  ScanProfile profile;
  read_scan_counters(counters, profile);
  EXPECT_EQ(profile.calcDirSizeCalls, 2u);
  dir_size(dir_.path("f"));
  EXPECT_EQ(counters.dirSizeCalls.load(), 2u) << "a call without counters counts nowhere";
  ScanCounters fresh;
  EXPECT_EQ(fresh.dirSizeCalls.load(), 0u);
  EXPECT_EQ(fresh.dirSizeNanos.load(), 0u);
}

}  // namespace
}  // namespace quillmere
