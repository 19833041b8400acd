// The desktop's settings copy: record_freed_bytes updates the file and then the copy.
#include "desktop/core/settings_copy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "stores/settings_file.h"
#include "stores/store_fixture.h"

namespace quillmere {
namespace {

// Gives each test a settings file it can seed with counters and read back, to compare with the
// in-memory copy after record_freed_bytes. The function loads the file, adds the bytes, saves, and
// then replaces the copy; the tests break one of these steps at a time and check what the others
// still do.
class SettingsCopyTest : public stores_test::StoreTest {
 protected:
  // The first counter is the sum: permanent removals add to it and to the disk counter, recycled
  // ones to it and to the trashed counter.
  void write_counters(std::uint64_t saved, std::uint64_t disk, std::uint64_t trashed) {
    AppSettings s;
    s.totalSavedBytes = saved;
    s.totalFreedDiskBytes = disk;
    s.totalTrashedBytes = trashed;
    s.legacyMigrated = true;
    ASSERT_TRUE(write_settings_file(settings_, s).ok());
  }
  AppSettings on_disk() { return load_settings(folders_); }
};

// The copy takes over the whole loaded record, not just the counters, so the "stale" language has
// to disappear.
TEST_F(SettingsCopyTest, RecordReplacesTheCopyWhole) {
  write_counters(1, 0, 1);
  AppSettings stale;
  stale.language = "stale";
  SettingsCopy copy(stale);
  record_freed_bytes(folders_, copy, 1000, DeleteMode::kPermanent);
  AppSettings disk = on_disk();
  EXPECT_EQ(disk.totalFreedDiskBytes, 1000u);
  EXPECT_EQ(copy.get(), disk);
}

TEST_F(SettingsCopyTest, RecordWithZeroBytesTouchesNeitherFileNorCopy) {
  AppSettings old;
  old.language = "old";
  SettingsCopy copy(old);
  record_freed_bytes(folders_, copy, 0, DeleteMode::kRecycleBin);
  EXPECT_EQ(copy.get(), old);
  EXPECT_FALSE(exists(config_));
}

// Both counters go from 5 to 15 on disk, while the poisoned copy yields no value and is not
// revived.
TEST_F(SettingsCopyTest, PoisonedCopyStaysButTheFileIsUpdated) {
  write_counters(5, 5, 0);
  SettingsCopy copy;
  copy.poison_for_test();
  record_freed_bytes(folders_, copy, 10, DeleteMode::kPermanent);
  EXPECT_TRUE(copy.is_poisoned());
  EXPECT_FALSE(copy.get());
  EXPECT_EQ(on_disk().totalFreedDiskBytes, 15u);
  EXPECT_EQ(on_disk().totalSavedBytes, 15u);
}

// The copy follows the new counters even when saving reports a failure.
TEST_F(SettingsCopyTest, FailedSaveStillReplacesTheCopy) {
  // The entry to remove is a folder, so the save fails after the file was written.
  home_.write_file(autostart_ + "/keep", "x");
  write_counters(0, 0, 0);
  SettingsCopy copy;
  record_freed_bytes(folders_, copy, 3, DeleteMode::kRecycleBin);
  std::optional<AppSettings> now = copy.get();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->totalTrashedBytes, 3u);
  EXPECT_EQ(now->totalSavedBytes, 3u);
}

// Saving here would put default settings plus 10 bytes in place of a file that merely could not be
// read. The type check does not open the pipe, which could block.
TEST_F(SettingsCopyTest, UnreadableFileIsNotReplacedByCountersOnTheDefaults) {
  home_.make_fifo(settings_);  // exists, cannot be read (see settings_file_test)
  SettingsCopy copy;
  record_freed_bytes(folders_, copy, 10, DeleteMode::kPermanent);
  EXPECT_EQ(std::filesystem::symlink_status(settings_).type(), std::filesystem::file_type::fifo);
  std::optional<AppSettings> now = copy.get();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->totalFreedDiskBytes, 10u);  // the copy still follows the in-memory record
}

}  // namespace
}  // namespace quillmere
