// Tray tooltip and status line texts in the three languages.
#include "desktop/core/tray_summary.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

// 1024 * 1024 * 1024 bytes. The texts label this unit GB, so 5 * kGiB has to read "5.00 GB".
constexpr std::uint64_t kGiB = 1073741824;

TEST(TraySummaryTest, TextsByLanguage) {
  ScanReport report;
  report.totalReclaimableBytes = 5 * kGiB;
  report.safeReclaimableBytes = 3 * kGiB;
  report.dietReclaimableBytes = 0;
  struct Row {
    const char* language;
    const char* tooltip;
    const char* status;
  };
  // Expected for "pt-BR" and also for each language in the table that is neither "en" nor "es".
  const char* kPt = "Quillmere — 5.00 GB recuperáveis (3.00 GB seguros · 0 B em dieta)";
  const char* kPtStatus = "Seguros: 3.00 GB · Dieta: 0 B";
  // The match is exact: "EN", "en-US" and "es " with its trailing space all get Portuguese, so
  // neither case, region nor blanks are normalised.
  const Row rows[] = {
      {"en", "Quillmere — 5.00 GB reclaimable (3.00 GB safe · 0 B diet)",
       "Safe: 3.00 GB · Diet: 0 B"},
      {"es", "Quillmere — 5.00 GB recuperables (3.00 GB seguros · 0 B dieta)",
       "Seguros: 3.00 GB · Dieta: 0 B"},
      {"pt-BR", kPt, kPtStatus},
      {"auto", kPt, kPtStatus},
      {"", kPt, kPtStatus},
      {"EN", kPt, kPtStatus},
      {"en-US", kPt, kPtStatus},
      {"es ", kPt, kPtStatus},
      {"fr", kPt, kPtStatus},
  };
  for (const Row& row : rows) {
    TraySummaryTexts texts = tray_summary_texts(report, row.language);
    EXPECT_EQ(texts.tooltip, row.tooltip) << '"' << row.language << '"';
    EXPECT_EQ(texts.status, row.status) << '"' << row.language << '"';
  }
}

TEST(TraySummaryTest, EachSizeGoesToItsPlace) {
  ScanReport report;
  // Each size lands in a different unit, so swapped fields would show: 2048 / 1024 is "2 KB"
  // without decimals, 1048576 is "1.0 MB" and 7 stays "7 B". The safe size exceeds the total on
  // purpose of the check: the texts print each value as given.
  report.totalReclaimableBytes = 2048;
  report.safeReclaimableBytes = 1048576;
  report.dietReclaimableBytes = 7;
  TraySummaryTexts texts = tray_summary_texts(report, "en");
  EXPECT_EQ(texts.tooltip, "Quillmere — 2 KB reclaimable (1.0 MB safe · 7 B diet)");
  EXPECT_EQ(texts.status, "Safe: 1.0 MB · Diet: 7 B");
}

}  // namespace
}  // namespace quillmere
