// The support diagnostics: what AppState gives them, poisoned locks, and their two JSON forms.
#include "desktop/support/support_diagnostics.h"

#include <gtest/gtest.h>

#include <string>

#include "json/value_writer.h"
#include "version/version.h"

namespace quillmere {
namespace {

// Each test fills an AppState through its last_scan and last_error slots, builds the diagnostics
// record from it and compares the fields or the JSON text. The scan fields come from the stored
// ScanReport: its duration, and the size of its items list rather than a stored count. The error
// text is redacted on the way in, and a slot with no value or a poisoned lock gives null. The last
// test goes through the preview command, which takes the same state and answers the written form.
ScanReport report_with_items(std::size_t items, std::uint64_t duration_ms) {
  ScanReport report;
  report.durationMs = duration_ms;
  report.items.resize(items);
  return report;
}

TEST(SupportDiagnosticsTest, BeforeTheFirstScanTheScanFieldsAreNull) {
  AppState state{AppSettings()};
  state.last_error.set(std::string("scan_join_error: boom"));
  SupportDiagnostics d = build_support_diagnostics(state, "0.2.8");
  EXPECT_EQ(d.appVersion, "0.2.8");
  EXPECT_EQ(d.os, "linux");
  EXPECT_EQ(d.lastScanDurationMs, std::nullopt);
  EXPECT_EQ(d.itemCount, std::nullopt);
  EXPECT_EQ(d.lastError, "scan_join_error: boom");
}

TEST(SupportDiagnosticsTest, ReadsTheStoredReportAndRedactsTheLastError) {
  AppState state{AppSettings()};
  state.last_scan.set(report_with_items(3, 1234));
  // The path token becomes [path] and the line break becomes one space, so the stored two-line
  // text comes out as a single line.
  state.last_error.set(std::string("scan_join_error: failed at /home/ana/.codex\nretry"));
  SupportDiagnostics d = build_support_diagnostics(state, "0.2.8");
  EXPECT_EQ(d.lastScanDurationMs, 1234u);
  EXPECT_EQ(d.itemCount, 3u);
  EXPECT_EQ(d.lastError, "scan_join_error: failed at [path] retry");
}

TEST(SupportDiagnosticsTest, BlankLastErrorIsAnEmptyTextInBothForms) {
  // A stored blank text is not the same as no error: white space, the ideographic space included,
  // shrinks to an empty text, while null is kept for a slot that was never set or cannot be read.
  for (const char* stored : {"", "   ", "\n\t\u3000"}) {
    AppState state{AppSettings()};
    state.last_error.set(std::string(stored));
    SupportDiagnostics d = build_support_diagnostics(state, "0.2.8");
    EXPECT_EQ(d.lastError, "") << "stored [" << stored << "]";
    EXPECT_NE(write_support_diagnostics(d).find("\"lastError\":\"\""), std::string::npos);
    EXPECT_EQ(support_diagnostics_to_value(d)["lastError"], "") << "stored [" << stored << "]";
  }
}

TEST(SupportDiagnosticsTest, PoisonedLocksGiveNullsOnly) {
  AppState state{AppSettings()};
  state.last_scan.set(report_with_items(2, 10));
  state.last_error.set(std::string("oops"));
  // Only the scan slot is poisoned here, after both slots were filled. The scan fields turn null
  // although 2 items and 10 ms are stored, and the error stays readable, so one bad lock must not
  // blank the other slot's field.
  state.last_scan.poison_for_test();
  SupportDiagnostics d = build_support_diagnostics(state, "0.2.8");
  EXPECT_EQ(d.lastScanDurationMs, std::nullopt);
  EXPECT_EQ(d.itemCount, std::nullopt);
  EXPECT_EQ(d.lastError, "oops");

  state.last_error.poison_for_test();
  d = build_support_diagnostics(state, "0.2.8");
  EXPECT_EQ(d.lastError, std::nullopt);
}

TEST(SupportDiagnosticsTest, WritesBothJsonForms) {
  SupportDiagnostics full{"0.2.8", "linux", 42, 7, "x [path]"};
  SupportDiagnostics empty{"0.2.8", "linux", std::nullopt, std::nullopt, std::nullopt};
  EXPECT_EQ(write_support_diagnostics(full),
            R"({"appVersion":"0.2.8","os":"linux","lastScanDurationMs":42,"itemCount":7,)"
            R"("lastError":"x [path]"})");
  EXPECT_EQ(write_support_diagnostics(empty),
            R"({"appVersion":"0.2.8","os":"linux","lastScanDurationMs":null,"itemCount":null,)"
            R"("lastError":null})");
  // The value form lists its keys in alphabetical order, whereas the written form keeps the
  // record's own order, so the two texts differ for the same data.
  EXPECT_EQ(json::value_to_json(support_diagnostics_to_value(full)),
            R"({"appVersion":"0.2.8","itemCount":7,"lastError":"x [path]",)"
            R"("lastScanDurationMs":42,"os":"linux"})");
  EXPECT_EQ(json::value_to_json(support_diagnostics_to_value(empty)),
            R"({"appVersion":"0.2.8","itemCount":null,"lastError":null,)"
            R"("lastScanDurationMs":null,"os":"linux"})");
}

TEST(SupportDiagnosticsTest, PreviewAnswersTheRecordOfTheProgramVersion) {
  AppState state{AppSettings()};
  state.last_scan.set(report_with_items(1, 5));
  IpcReply reply = get_support_diagnostics_preview(state);
  ASSERT_TRUE(reply.ok);
  // The expected version is built from kVersion, because the preview takes no version argument.
  EXPECT_EQ(reply.text, std::string(R"({"appVersion":")") + kVersion +
                            R"(","os":"linux","lastScanDurationMs":5,"itemCount":1,)"
                            R"("lastError":null})");
}

}  // namespace
}  // namespace quillmere
