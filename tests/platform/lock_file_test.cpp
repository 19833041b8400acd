/*
 * Checks that a lock on a path keeps out a second holder, in this process and in others, until it
 * is released or its owner is destroyed. lock_file waits for a busy lock, while try_lock_file
 * returns at once with EWOULDBLOCK. Paths that cannot serve as a lock file, such as folders, fifos
 * and links, must give an error and no lock.
 */
#include "platform/lock_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <thread>

#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere::platform {
namespace {

using test_support::FakeHome;

class LockFileTest : public ::testing::Test {
 protected:
  FakeHome home_;
};

TEST_F(LockFileTest, SecondLockOnSamePathWaitsUntilFirstIsReleased) {
  std::string path = home_.path("settings.lock");
  LockResult first = lock_file(path);
  ASSERT_TRUE(first.lock.held()) << first.error.message;

  LockResult busy = try_lock_file(path);
  EXPECT_FALSE(busy.lock.held());
  EXPECT_EQ(busy.error.code, EWOULDBLOCK);

  std::atomic<bool> got{false};
  std::thread waiter([&] {
    // second lives only inside the lambda, so its lock is gone by the time join returns and the
    // last try below finds the path free.
    LockResult second = lock_file(path);
    got = second.lock.held();
  });
  first.lock.release();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_TRUE(try_lock_file(path).lock.held());
}

TEST_F(LockFileTest, MovedLockStaysHeld) {
  std::string path = home_.path("settings.lock");
  FileLock moved;
  {
    LockResult r = lock_file(path);
    // r is destroyed at the end of this block; if the move left it still owning the lock, the lock
    // would be dropped there.
    moved = std::move(r.lock);
  }
  EXPECT_TRUE(moved.held());
  EXPECT_FALSE(try_lock_file(path).lock.held());
}

TEST_F(LockFileTest, ExcludesOtherProcesses) {
  std::string path = home_.path("settings.lock");
  LockResult held = lock_file(path);
  ASSERT_TRUE(held.lock.held());
  // With -n, flock gives up at once on a busy file and exits non-zero, so a held lock cannot hang
  // the test.
  ChildResult busy = run_child({"flock", "-n", path, "true"});
  if (!busy.started) GTEST_SKIP() << "flock(1) is not installed: " << busy.error;
  EXPECT_NE(busy.exit_code, 0);
  held.lock.release();
  EXPECT_TRUE(run_child({"flock", "-n", path, "true"}).ok());
}

TEST_F(LockFileTest, RefusesWhatIsNotARegularFile) {
  // The fifo matters because a plain open of one can block until another process opens the other
  // end; the call has to return an error instead.
  const std::string cases[] = {home_.make_folder("a-folder"), home_.make_fifo("a-fifo"),
                               home_.path("missing-folder/settings.lock")};
  for (const std::string& path : cases) {
    LockResult r = lock_file(path);
    EXPECT_FALSE(r.lock.held()) << path;
    EXPECT_TRUE(r.error.failed()) << path;
  }
}

// A link planted where the lock file goes must not make the program create (or lock) a file
// wherever the link points.
TEST_F(LockFileTest, NeverCreatesAFileThroughALinkAtThePath) {
  const std::string target = home_.path("elsewhere/created-by-link");
  // The link's target is missing but its folder exists, so an open that followed the link could
  // really create the file.
  home_.make_folder("elsewhere");
  const std::string path = home_.make_link("config/settings.lock", target);
  for (bool wait : {true, false}) {
    LockResult r = wait ? lock_file(path) : try_lock_file(path);
    EXPECT_FALSE(r.lock.held()) << wait;
    EXPECT_EQ(r.error.code, ELOOP) << wait;
    EXPECT_FALSE(std::filesystem::exists(target)) << wait;
  }
}

}  // namespace
}  // namespace quillmere::platform
