/*
 * Checks that freed bytes are added to the lifetime counters in the settings file without overflow
 * and without losing additions made at the same time. Each addition loads the settings, changes
 * the counters and saves them, so writers that overlap must take turns. The two-process test
 * starts this same test program twice, filtered to FreedSpaceChild, and passes the folder in an
 * environment variable. The thread test does the same within one process.
 */
#include "stores/freed_space.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>

#include "platform/child_process.h"
#include "platform/current_exe.h"
#include "store_fixture.h"
#include "stores/settings_file.h"

namespace quillmere {
namespace {

constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();
// Names the roaming folder in which FreedSpaceChild adds its bytes.
constexpr const char* kChildRoamingVar = "QUILLMERE_TEST_FREED_BYTES_ROAMING";

// A temporary folder on a memory file system when there is one (/dev/shm), removed at the end.
// Every save flushes the file to disk; the many-updates tests would otherwise spend seconds on
// disk flushes that prove nothing about the lock.
class FastFolder {
 public:
  FastFolder() {
    std::error_code ec;
    std::string base = std::filesystem::is_directory("/dev/shm", ec)
                           ? "/dev/shm"
                           : std::filesystem::temp_directory_path(ec).string();
    // mkdtemp replaces the six X characters in place, so it needs a writable string and not a
    // literal.
    std::string pattern = base + "/qmstoresXXXXXX";
    // On failure path_ stays empty, which the tests check before they use the folder.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~FastFolder() {
    // The error_code overload keeps remove_all from throwing on a file system error, which would
    // end the program if it left a destructor.
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the same folder a second time, possibly while the other object still uses
  // it.
  FastFolder(const FastFolder&) = delete;
  FastFolder& operator=(const FastFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class FreedSpaceTest : public stores_test::StoreTest {
 protected:
  void write_counters(std::uint64_t saved, std::uint64_t disk, std::uint64_t trashed) {
    AppSettings s;
    s.totalSavedBytes = saved;
    s.totalFreedDiskBytes = disk;
    s.totalTrashedBytes = trashed;
    // Without this flag the next load could migrate the counters, for example by copying saved
    // into trashed when the other two are 0, and the rows would not start from the given values.
    s.legacyMigrated = true;
    ASSERT_TRUE(write_settings_file(settings_, s).ok());
  }
  AppSettings on_disk() { return load_settings(folders_); }
};

TEST_F(FreedSpaceTest, SaturatingAdd) {
  EXPECT_EQ(saturating_add(1, 2), 3u);
  // Reaching the maximum exactly is an ordinary sum; one more byte would wrap round to 0 without
  // the limit.
  EXPECT_EQ(saturating_add(kMaxBytes - 1, 1), kMaxBytes);
  EXPECT_EQ(saturating_add(kMaxBytes - 1, 2), kMaxBytes);
  EXPECT_EQ(saturating_add(kMaxBytes, kMaxBytes), kMaxBytes);
  EXPECT_EQ(saturating_add(0, 0), 0u);
}

TEST_F(FreedSpaceTest, AddsToTheCounterOfTheMode) {
  struct Row {
    const char* name;
    std::uint64_t saved, disk, trashed;  // before
    std::uint64_t bytes;
    DeleteMode mode;
    std::uint64_t want_saved, want_disk, want_trashed;
  };
  // Saved grows in both modes; a permanent delete also adds to disk and the recycle bin to
  // trashed. In the first row 1000 bytes turn 10, 20, 30 into 1010, 1020, 30. Each counter stops
  // at the maximum by itself: with trashed already full, 7 bytes still take saved from 5 to 12.
  const Row rows[] = {
      {"permanent 1000", 10, 20, 30, 1000, DeleteMode::kPermanent, 1010, 1020, 30},
      {"recycle bin 1000", 10, 20, 30, 1000, DeleteMode::kRecycleBin, 1010, 20, 1030},
      {"trashed at the limit", 5, 0, kMaxBytes, 7, DeleteMode::kRecycleBin, 12, 0, kMaxBytes},
      {"saved at the limit", kMaxBytes, 1, 1, 7, DeleteMode::kPermanent, kMaxBytes, 8, 1},
      {"sum overflows", kMaxBytes - 3, kMaxBytes - 3, 0, 10, DeleteMode::kPermanent, kMaxBytes,
       kMaxBytes, 0},
  };
  for (const Row& row : rows) {
    write_counters(row.saved, row.disk, row.trashed);
    std::optional<AppSettings> changed = add_freed_bytes(folders_, row.bytes, row.mode);
    ASSERT_TRUE(changed) << row.name;
    AppSettings disk = on_disk();
    // The returned record must be the one that was saved, so a caller can show it without loading
    // again.
    EXPECT_EQ(disk, *changed) << row.name;
    EXPECT_EQ(disk.totalSavedBytes, row.want_saved) << row.name;
    EXPECT_EQ(disk.totalFreedDiskBytes, row.want_disk) << row.name;
    EXPECT_EQ(disk.totalTrashedBytes, row.want_trashed) << row.name;
  }
}

TEST_F(FreedSpaceTest, ZeroBytesTouchesNothing) {
  EXPECT_FALSE(add_freed_bytes(folders_, 0, DeleteMode::kPermanent));
  // Even a load would have created this folder with a first-run file, so zero bytes must return
  // before that.
  EXPECT_FALSE(exists(config_));
  EXPECT_FALSE(exists(home_.roaming() + "/autostart"));
}

// The order shows in the result. Migration first copies the old 5000 into trashed, then 1000 is
// added to saved and disk. Had the addition come first, the disk counter would no longer be 0,
// migration would set just its flag, and trashed would stay 0.
TEST_F(FreedSpaceTest, LoadSettlesTheMigrationBeforeAdding) {
  home_.write_file(settings_, R"({"totalSavedBytes": 5000})");
  add_freed_bytes(folders_, 1000, DeleteMode::kPermanent);
  AppSettings disk = on_disk();
  EXPECT_EQ(disk.totalSavedBytes, 6000u);
  EXPECT_EQ(disk.totalTrashedBytes, 5000u);
  EXPECT_EQ(disk.totalFreedDiskBytes, 1000u);
  EXPECT_TRUE(disk.legacyMigrated);
}

// Does the adding for TwoProcessesAddingAtOnceLoseNothing; does nothing when run on its own.
TEST(FreedSpaceChild, AddOneByteFiveHundredTimes) {
  const char* roaming = std::getenv(kChildRoamingVar);
  if (roaming == nullptr) GTEST_SKIP() << "runs only as the child of the two-process test";
  platform::KnownFolders folders{roaming, roaming, roaming};
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(add_freed_bytes(folders, 1, DeleteMode::kRecycleBin));
  }
}

TEST_F(FreedSpaceTest, TwoProcessesAddingAtOnceLoseNothing) {
  FastFolder fast;
  ASSERT_FALSE(fast.path().empty());
  platform::KnownFolders folders{fast.path(), fast.path(), fast.path()};
  AppSettings start;
  // Starting from 7 shows that the children add to the existing file: 7 + 2 × 500 = 1007.
  start.totalSavedBytes = 7;
  start.totalTrashedBytes = 7;
  start.legacyMigrated = true;
  ASSERT_TRUE(save_settings(folders, start).ok());
  std::string exe = platform::current_exe().path;
  ASSERT_FALSE(exe.empty());
  platform::ChildOptions options;
  options.extra_env = {std::string(kChildRoamingVar) + "=" + fast.path()};
  options.capture_stderr = true;
  platform::ChildResult results[2];
  std::thread children[2];
  for (int i = 0; i < 2; ++i) {
    // Each thread waits for one child, so both children run at the same time. The index is copied
    // because the loop changes it, and each thread writes its own element of results.
    children[i] = std::thread([&, i] {
      results[i] = platform::run_child(
          {exe, "--gtest_filter=FreedSpaceChild.AddOneByteFiveHundredTimes"}, options);
    });
  }
  for (std::thread& t : children) t.join();
  for (const platform::ChildResult& r : results) {
    ASSERT_TRUE(r.ok()) << r.error << r.out << r.err;
    // A skipped test also ends with a successful exit code, so the output must show that one test
    // really passed.
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
  }
  AppSettings disk = load_settings(folders);
  EXPECT_EQ(disk.totalSavedBytes, 1007u);
  EXPECT_EQ(disk.totalTrashedBytes, 1007u);
  EXPECT_EQ(disk.totalFreedDiskBytes, 0u);
}

TEST_F(FreedSpaceTest, ThreadsAddingAtOnceLoseNothing) {
  FastFolder fast;
  ASSERT_FALSE(fast.path().empty());
  platform::KnownFolders folders{fast.path(), fast.path(), fast.path()};
  // No settings file exists yet, so the threads also compete over the first-run file. The expected
  // total is 4 threads × 50 additions × 2 bytes = 400.
  std::thread threads[4];
  for (std::thread& t : threads) {
    t = std::thread([&] {
      for (int i = 0; i < 50; ++i) add_freed_bytes(folders, 2, DeleteMode::kPermanent);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(load_settings(folders).totalFreedDiskBytes, 400u);
}

}  // namespace
}  // namespace quillmere
