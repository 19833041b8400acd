/*
 * Checks how scan timings and counts become a profile and then JSON text, using hand-set values so
 * that no scan or clock is involved. Raw counters hold nanoseconds and call counts; reading them
 * into a profile turns the times into whole milliseconds and carries the counts over unchanged.
 */
#include "scanner/scan_profile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace quillmere {
namespace {

TEST(ScanProfileTest, WritesEighteenKeysInOrderPretty) {
  ScanProfile p;
  p.totalMs = 1234;
  p.processCaptureMs = 1;
  p.ghDetectMs = 2;
  p.claudeMs = 3;
  p.antigravityMs = 4;
  p.cursorMs = 5;
  p.codexMs = 6;
  p.hermesMs = 7;
  p.workspaceDiscoveryMs = 8;
  p.workspaceWorktreesMs = 9;
  p.calcDirSizeMs = 10;
  p.calcDirSizeCalls = 11;
  p.calcWtSizeMs = 12;
  p.calcWtSizeCalls = 13;
  p.ghPrMs = 14;
  p.ghPrCalls = 15;
  p.totalItems = 16;
  // The largest unsigned 64-bit value: passing through a signed integer or a double on the way to
  // text would change its digits.
  p.discoveredRepos = 18446744073709551615ull;
  std::string out;
  write_scan_profile(p, out);
  // The whole text is compared, so key order, the two-space indent and the lack of a newline after
  // the closing brace all matter.
  EXPECT_EQ(out,
            "{\n"
            "  \"totalMs\": 1234,\n"
            "  \"processCaptureMs\": 1,\n"
            "  \"ghDetectMs\": 2,\n"
            "  \"claudeMs\": 3,\n"
            "  \"antigravityMs\": 4,\n"
            "  \"cursorMs\": 5,\n"
            "  \"codexMs\": 6,\n"
            "  \"hermesMs\": 7,\n"
            "  \"workspaceDiscoveryMs\": 8,\n"
            "  \"workspaceWorktreesMs\": 9,\n"
            "  \"calcDirSizeMs\": 10,\n"
            "  \"calcDirSizeCalls\": 11,\n"
            "  \"calcWtSizeMs\": 12,\n"
            "  \"calcWtSizeCalls\": 13,\n"
            "  \"ghPrMs\": 14,\n"
            "  \"ghPrCalls\": 15,\n"
            "  \"totalItems\": 16,\n"
            "  \"discoveredRepos\": 18446744073709551615\n"
            "}");
}

TEST(ScanProfileTest, CountersResetAndTruncateToMilliseconds) {
  ScanCounters c;
  // One nanosecond short of a millisecond must give 0, where rounding to nearest would give 1;
  // likewise 2500000 below gives 2.
  c.dirSizeNanos += 999999;
  c.dirSizeCalls += 3;
  c.wtSizeNanos += 2500000;
  c.wtSizeCalls += 1;
  c.ghPrNanos += 1000000;
  c.ghPrKeys += 4;
  ScanProfile p;
  // Set beforehand to show that reading the counters leaves the total alone.
  p.totalMs = 77;
  read_scan_counters(c, p);
  EXPECT_EQ(p.calcDirSizeMs, 0u);
  EXPECT_EQ(p.calcDirSizeCalls, 3u);
  EXPECT_EQ(p.calcWtSizeMs, 2u);
  EXPECT_EQ(p.calcWtSizeCalls, 1u);
  EXPECT_EQ(p.ghPrMs, 1u);
  EXPECT_EQ(p.ghPrCalls, 4u);
  EXPECT_EQ(p.totalMs, 77u);

  // A second scan starts again from zero.
  ScanCounters next;
  ScanProfile fresh;
  read_scan_counters(next, fresh);
  EXPECT_EQ(fresh.calcDirSizeCalls, 0u);
  EXPECT_EQ(fresh.ghPrCalls, 0u);
  EXPECT_EQ(fresh.calcWtSizeMs, 0u);
}

TEST(ScanProfileTest, ElapsedMilliseconds) {
  using namespace std::chrono;
  EXPECT_EQ(elapsed_ms(nanoseconds(999999)), 0u);
  EXPECT_EQ(elapsed_ms(nanoseconds(1000000)), 1u);
  // 3000 ms plus 4.999999 ms drops the fraction and gives 3004.
  EXPECT_EQ(elapsed_ms(seconds(3) + nanoseconds(4999999)), 3004u);
  // Rounding down would make this -1 rather than 0.
  EXPECT_EQ(elapsed_ms(nanoseconds(-5)), 0u);
}

}  // namespace
}  // namespace quillmere
