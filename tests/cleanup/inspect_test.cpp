/*
 * Checks what inspect_path reports about a path: the number of files and folders below it and its
 * largest direct children, each with the size of what it holds. The tests build real trees in a
 * temporary home, inspect them and compare totals and entries. Much of this concerns where the
 * walk has to stop: links, mounted file systems, FIFOs, sockets and devices are counted without
 * being entered or opened. A direct child and something deeper can count differently, so several
 * tests place the same kind of object at both levels.
 */
#include "cleanup/inspect.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <vector>

#include "support/fake_home.h"
#include "support/private_mount.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;

// Keeps the order of the entries, so comparing the names checks the ranking as well as the choice.
std::vector<std::string> entry_names(const InspectResult& r) {
  std::vector<std::string> names;
  for (const auto& e : r.topEntries) names.push_back(e.name);
  return names;
}

// Runs inspect_path on another thread so that a FIFO opened by mistake fails the test instead of
// hanging it; `fifos` are opened for writing afterwards to release such a reader.
ValueOrError<InspectResult> inspect_without_hanging(const std::string& path,
                                                    const std::vector<std::string>& fifos) {
  // The path is copied into the task, which therefore does not depend on the caller's string.
  // Small test trees take far less than the 20 seconds allowed, so running out of time means a
  // blocked open.
  auto future = std::async(std::launch::async, [path] { return inspect_path(path); });
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "inspect_path blocked: it opened a FIFO";
    for (const auto& f : fifos) {
      // Opening a FIFO for writing lets a reader blocked in open go on, and closing it gives that
      // reader end of file. With O_NONBLOCK the call fails at once when no reader waits, so the
      // rescue cannot hang too.
      int fd = open(f.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) close(fd);
    }
  }
  // Waits for the task to end, which is why a blocked reader has to be released first.
  return future.get();
}

class InspectTest : public ::testing::Test {
 protected:
  FakeHome home_;
};

TEST_F(InspectTest, FileGivesOneEntryWithItsLength) {
  const std::string file = home_.path("notes.txt");
  home_.write_sized_file(file, 1234);
  auto r = inspect_path(file);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().path, file);
  EXPECT_EQ(r.value().totalFiles, 1u);
  EXPECT_EQ(r.value().totalDirs, 0u);
  ASSERT_EQ(r.value().topEntries.size(), 1u);
  EXPECT_EQ(r.value().topEntries[0].name, "notes.txt");
  EXPECT_EQ(r.value().topEntries[0].path, file);
  EXPECT_EQ(r.value().topEntries[0].sizeBytes, 1234u);
  EXPECT_FALSE(r.value().topEntries[0].isDir);
}

TEST_F(InspectTest, MissingPathsAreAnError) {
  // A broken link given as the path itself is an error like a missing path. The same link found as
  // a child is listed as an empty file, see BrokenLinkChildIsAnEmptyFile.
  fs::create_symlink(home_.path("nowhere"), home_.path("broken"));
  for (const std::string& path : {home_.path("absent"), home_.path("broken"), std::string()}) {
    auto r = inspect_path(path);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error(), "Path no longer exists on disk") << path;
  }
}

TEST_F(InspectTest, EmptyFolderHasNoEntries) {
  auto r = inspect_path(home_.home());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().totalFiles, 0u);
  EXPECT_EQ(r.value().totalDirs, 0u);
  EXPECT_TRUE(r.value().topEntries.empty());
}

TEST_F(InspectTest, KeepsSixLargestWhileTotalsCountEverything) {
  // Eight children: sizes 10..80; "c7" is a folder holding two files and a sub-folder.
  for (unsigned i = 1; i <= 8; ++i) {
    // The name c7 is left for the folder made below, whose files of 30 and 40 bytes add up to the
    // 70 that a seventh file would have had.
    if (i == 7) continue;
    home_.write_sized_file(home_.path("c" + std::to_string(i)), 10u * i);
  }
  home_.write_sized_file(home_.path("c7/a"), 30);
  home_.write_sized_file(home_.path("c7/sub/b"), 40);
  auto r = inspect_path(home_.home());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().totalFiles, 9u);  // 7 files + 2 inside c7
  EXPECT_EQ(r.value().totalDirs, 2u);   // c7 and c7/sub
  // Sizes run 80, 70, 60, 50, 40, 30, so c2 and c1 drop out of the list but stay in the totals.
  // The folder c7 ranks by the sum of its contents, including the file in its sub-folder.
  EXPECT_EQ(entry_names(r.value()), (std::vector<std::string>{"c8", "c7", "c6", "c5", "c4", "c3"}));
  EXPECT_EQ(r.value().topEntries[1].sizeBytes, 70u);
  EXPECT_TRUE(r.value().topEntries[1].isDir);
  EXPECT_EQ(r.value().topEntries[1].path, home_.path("c7"));
}

TEST_F(InspectTest, EqualSizesKeepListingOrder) {
  for (const char* name : {"q", "w", "e", "r", "t", "y", "u"}) home_.write_sized_file(name, 5);
  home_.write_sized_file(home_.path("big"), 6);
  std::vector<std::string> listed;
  // The order in which a folder lists its names is not specified, so the expected order is read
  // from the disk instead of being written down.
  for (const auto& e : fs::directory_iterator(home_.home())) {
    if (e.path().filename() != "big") listed.push_back(e.path().filename());
  }
  // Six entries are kept and "big" takes the first place, so five of the seven equal files remain:
  // the first five listed.
  listed.resize(5);
  listed.insert(listed.begin(), "big");
  auto r = inspect_path(home_.home());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(entry_names(r.value()), listed);
}

TEST_F(InspectTest, KeepsTheGivenPathTextAndBuildsEntryPathsFromIt) {
  home_.write_sized_file(home_.path("x/f"), 3);
  // The trailing slash stays in the reported path but must not be doubled in the entry's path,
  // which is "x/f" and not "x//f".
  const std::string given = home_.path("x/");
  auto r = inspect_path(given);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().path, given);
  ASSERT_EQ(r.value().topEntries.size(), 1u);
  EXPECT_EQ(r.value().topEntries[0].path, home_.path("x/f"));
}

TEST_F(InspectTest, LinksAreNeverWalkedWhereverTheyAre) {
  home_.write_sized_file(home_.path("target/big"), 500);
  home_.write_sized_file(home_.path("child/small"), 7);
  fs::create_directory_symlink(home_.path("target"), home_.path("child/link_to_target"));
  fs::create_symlink(home_.path("target/big"), home_.path("child/link_to_file"));
  const std::string root = home_.path("child");

  auto r = inspect_path(root);
  ASSERT_TRUE(r.ok());
  // Direct children: small, and two links that are one empty file each.
  EXPECT_EQ(r.value().totalFiles, 3u);
  EXPECT_EQ(r.value().totalDirs, 0u);
  ASSERT_EQ(r.value().topEntries.size(), 3u);
  EXPECT_EQ(r.value().topEntries[0].name, "small");
  EXPECT_EQ(r.value().topEntries[0].sizeBytes, 7u);
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_EQ(r.value().topEntries[i].sizeBytes, 0u) << r.value().topEntries[i].name;
    EXPECT_FALSE(r.value().topEntries[i].isDir) << r.value().topEntries[i].name;
  }

  // One level up, the links are below the child "child" and count as nothing.
  auto up = inspect_path(home_.home());
  ASSERT_TRUE(up.ok());
  EXPECT_EQ(up.value().totalFiles, 2u);  // target/big and child/small
  EXPECT_EQ(up.value().totalDirs, 2u);
  for (const auto& e : up.value().topEntries) {
    // Only "small" counts for the folder: adding the linked file would give 507.
    if (e.name == "child") {
      EXPECT_EQ(e.sizeBytes, 7u);
    }
  }
}

TEST_F(InspectTest, APathThatIsALinkShowsTheLinkAndWalksNothing) {
  home_.write_sized_file(home_.path("target/big"), 500);
  fs::create_directory_symlink(home_.path("target"), home_.path("alias"));
  fs::create_directory_symlink("/", home_.path("to-root"));
  // With a trailing slash the system resolves a link to its target, so "alias/" would show the
  // folder with its 500 bytes unless the slash is dropped before the link is looked at. Following
  // "to-root" would walk the whole file system.
  for (const std::string& link :
       {home_.path("alias"), home_.path("alias/"), home_.path("to-root")}) {
    auto r = inspect_path(link);
    ASSERT_TRUE(r.ok()) << link << ": " << r.error();
    EXPECT_EQ(r.value().path, link);
    EXPECT_EQ(r.value().totalFiles, 1u) << link;
    EXPECT_EQ(r.value().totalDirs, 0u) << link;
    ASSERT_EQ(r.value().topEntries.size(), 1u) << link;
    EXPECT_EQ(r.value().topEntries[0].sizeBytes, 0u) << link;
    EXPECT_FALSE(r.value().topEntries[0].isDir) << link;
  }
}

TEST_F(InspectTest, AMountedChildIsOneEmptyFolder) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  home_.write_sized_file(home_.path("x/own/a"), 10);
  home_.write_sized_file(home_.path("x/deep/plain"), 3);
  home_.make_folder(home_.path("x/mnt"));
  home_.make_folder(home_.path("x/deep/mnt"));
  test_support::TmpfsMount direct(home_.path("x/mnt"));
  ASSERT_TRUE(direct.ok()) << direct.error();
  test_support::TmpfsMount below(home_.path("x/deep/mnt"));
  ASSERT_TRUE(below.ok()) << below.error();
  // Written after the mounts, so these files lie on the mounted file systems and not in the
  // folders underneath. Entering either mount would add 4000 bytes and one file.
  home_.write_sized_file(home_.path("x/mnt/other"), 4000);
  home_.write_sized_file(home_.path("x/deep/mnt/other"), 4000);

  auto r = inspect_path(home_.path("x"));
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value().totalFiles, 2u);  // own/a and deep/plain
  EXPECT_EQ(r.value().totalDirs, 4u);   // own, deep, deep/mnt, mnt
  for (const auto& e : r.value().topEntries) {
    // The folder "deep" counts its own file of 3 bytes but nothing from the mount inside it. Mount
    // points still count as folders in the total.
    const std::uint64_t expected = e.name == "own" ? 10 : e.name == "deep" ? 3 : 0;
    EXPECT_EQ(e.sizeBytes, expected) << e.name;
  }
}

TEST_F(InspectTest, BrokenLinkChildIsAnEmptyFile) {
  fs::create_symlink(home_.path("gone"), home_.path("dangling"));
  auto r = inspect_path(home_.home());
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().totalFiles, 1u);
  ASSERT_EQ(r.value().topEntries.size(), 1u);
  EXPECT_EQ(r.value().topEntries[0].sizeBytes, 0u);
  EXPECT_FALSE(r.value().topEntries[0].isDir);
}

TEST_F(InspectTest, SpecialFilesCountAsFilesAndAreNeverOpened) {
  home_.make_folder(home_.path("child"));
  const std::string fifo_below = home_.path("child/fifo");
  const std::string fifo_direct = home_.path("fifo");
  ASSERT_EQ(mkfifo(fifo_below.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(fifo_direct.c_str(), 0600), 0);
  // Starts with the two FIFOs. The socket and the device are added only if the system lets the
  // test create them, so the total is between 2 and 4.
  int expected_files = 2;

  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sock_path = home_.path("child/sock");
  // A socket path has to fit into sun_path. Requiring it to be shorter leaves room for the ending
  // zero byte, which the zeroed address already holds.
  if (sock_path.size() < sizeof(addr.sun_path)) {
    std::copy(sock_path.begin(), sock_path.end(), addr.sun_path);
    if (bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) ++expected_files;
  }
  // Closing the socket does not remove its name from the folder, so there is still a file to
  // count.
  close(sock);
  // A character device like /dev/null; needs root, which the CI has.
  const std::string dev = home_.path("child/null");
  if (mknod(dev.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) ++expected_files;

  auto r = inspect_without_hanging(home_.home(), {fifo_below, fifo_direct});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.value().totalFiles, static_cast<std::uint64_t>(expected_files));
  EXPECT_EQ(r.value().totalDirs, 1u);

  // A FIFO given as the path itself is no folder: nothing can be listed, nothing is opened.
  auto direct = inspect_without_hanging(fifo_direct, {fifo_direct});
  ASSERT_TRUE(direct.ok());
  // Unlike a regular file given as the path, which counts as one file, a FIFO gives zero files and
  // no entry.
  EXPECT_EQ(direct.value().totalFiles, 0u);
  EXPECT_TRUE(direct.value().topEntries.empty());
}

TEST_F(InspectTest, InvalidUtf8NamesAreReplaced) {
  home_.write_sized_file(home_.home() +
                             "/bad\xff"
                             "name",
                         4);
  auto r = inspect_path(home_.home());
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.value().topEntries.size(), 1u);
  // The byte 0xff occurs nowhere in valid UTF-8 and becomes U+FFFD, the bytes EF BF BD. The
  // reported path is changed too and no longer names the file on disk; the size is still right
  // because it was measured under the real name.
  EXPECT_EQ(r.value().topEntries[0].name, "bad\xEF\xBF\xBDname");
  EXPECT_EQ(r.value().topEntries[0].path, home_.home() + "/bad\xEF\xBF\xBDname");
  EXPECT_EQ(r.value().topEntries[0].sizeBytes, 4u);
}

}  // namespace
}  // namespace quillmere
