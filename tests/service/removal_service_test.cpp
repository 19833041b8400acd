// The one removal call of every face: the engine it picks, the running-tool warnings it adds
// when asked, and the freed bytes it records once.
#include "service/removal_service.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "stores/settings_file.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;
using test_support::present;

// A Claude cache folder of the home holding one file of `size` bytes, and its scan item.
ScanItem cache(const FakeHome& home, const std::string& name, std::uint64_t size) {
  ScanItem item;
  item.id = "cache::" + name;
  item.name = name;
  item.path = home.write_sized_file(".claude/cache/" + name + "/blob", size);
  // Cutting the five characters of "/blob" turns the file's path into its folder's, so
  // ".../models/blob" becomes ".../models". The count has to follow the file name if that changes.
  item.path.resize(item.path.size() - 5);
  item.app = AppKind::kClaude;
  item.appLabel = "Claude";
  item.category = ItemCategory::kCache;
  item.sessionState = SessionState::kSafeCache;
  item.sizeBytes = size;
  return item;
}

// Each case removes one 3000-byte cache and then looks where the freed bytes went: into the
// settings file, or to the order's own recorder and nowhere else. The report shows Claude running
// in all three cases, so a missing warning comes from the order not asking for it.
TEST(RemovalServiceTest, RemovesRecordsTheFreedBytesOnceAndWarnsOnlyWhenAsked) {
  const struct {
    const char* name;
    DeleteMode mode;
    bool own_recorder;
    bool warn;
  } cases[] = {
      {"permanent, settings file", DeleteMode::kPermanent, false, false},
      {"trash, settings file, warnings", DeleteMode::kRecycleBin, false, true},
      {"permanent, the face's recorder", DeleteMode::kPermanent, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new home for each case keeps the totals of one removal out of the settings read for the
    // next.
    FakeHome home;
    const ScanItem item = cache(home, "models", 3000);
    ScanReport report;
    report.items = {item};
    AppSummary claude;
    claude.app = AppKind::kClaude;
    claude.processRunning = true;
    report.apps = {claude};

    RemovalOrder order;
    order.items = {item};
    order.mode = c.mode;
    order.scope = removal_scope(report);
    // The order only points at the report, which must outlive the call to remove_items.
    if (c.warn) order.running_tools = &report;
    std::vector<std::uint64_t> recorded;
    if (c.own_recorder) {
      order.record_freed = [&](std::uint64_t bytes, DeleteMode mode) {
        EXPECT_EQ(mode, c.mode);
        recorded.push_back(bytes);
      };
    }
    const CleanupResult result = remove_items(home.folders(), order);

    EXPECT_EQ(result.succeeded, 1u);
    EXPECT_FALSE(present(item.path));
    EXPECT_EQ(result.warnings.size(), c.warn ? 1u : 0u);
    const AppSettings settings = load_settings(home.folders());
    if (c.own_recorder) {
      // Comparing the whole vector checks the amount and the number of calls together: a second
      // call, even with 0 bytes, would fail here.
      EXPECT_EQ(recorded, std::vector<std::uint64_t>{3000});
      EXPECT_EQ(settings.totalSavedBytes, 0u) << "the face's recorder took the bytes";
    } else {
      EXPECT_EQ(settings.totalSavedBytes, 3000u);
      // The two modes have separate counters besides the common total.
      EXPECT_EQ(c.mode == DeleteMode::kPermanent ? settings.totalFreedDiskBytes
                                                 : settings.totalTrashedBytes,
                3000u);
    }
  }
}

TEST(RemovalServiceTest, ADietRunsTheDietAndNothingFreedRecordsNothing) {
  FakeHome home;
  const ScanItem item = cache(home, "models", 3000);
  RemovalOrder order;
  order.action = RemovalAction::kDiet;
  order.items = {item};
  order.mode = DeleteMode::kPermanent;
  int recorded = 0;
  // Counting calls rather than adding up bytes also catches a recorder called with 0.
  order.record_freed = [&](std::uint64_t, DeleteMode) { ++recorded; };
  const CleanupResult result = remove_items(home.folders(), order);
  EXPECT_TRUE(result.outcomes.empty()) << "a cache is no worktree: the diet skips it";
  EXPECT_TRUE(present(item.path));
  EXPECT_EQ(recorded, 0);
}

}  // namespace
}  // namespace quillmere
