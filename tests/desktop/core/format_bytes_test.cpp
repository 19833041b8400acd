// format_bytes: units, decimals, rounding, thresholds, and no influence of the locale.
#include "desktop/core/format_bytes.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>

namespace quillmere {
namespace {

struct FormatRow {
  std::uint64_t bytes;
  const char* want;
};

const FormatRow kRows[] = {
    {0, "0 B"},
    {1, "1 B"},
    {1023, "1023 B"},
    {1024, "1 KB"},
    {1535, "1 KB"},
    {1536, "2 KB"},  // 1.5: a tie, to the even digit
    {2560, "2 KB"},  // 2.5: a tie, to the even digit
    {3584, "4 KB"},  // 3.5
    {1048575, "1024 KB"},
    {1048576, "1.0 MB"},
    {1101004, "1.0 MB"},  // 1.04999...
    {1153434, "1.1 MB"},
    {1310720, "1.2 MB"},  // 1.25: a tie, to the even digit
    {1073741823, "1024.0 MB"},
    {1073741824, "1.00 GB"},
    {3221225472, "3.00 GB"},
    {5368709120, "5.00 GB"},
    {1084479242, "1.01 GB"},
    {1207959552, "1.12 GB"},  // 1.125: a tie, to the even digit
    {std::numeric_limits<std::uint64_t>::max(), "17179869184.00 GB"},
};

TEST(FormatBytesTest, Table) {
  for (const FormatRow& row : kRows) EXPECT_EQ(format_bytes(row.bytes), row.want) << row.bytes;
}

// A decimal comma and thousands grouping in the C++ global locale, as a toolkit may set.
struct CommaPunct : std::numpunct<char> {
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(FormatBytesTest, IgnoresTheLocale) {
  const std::locale saved_global;
  const std::string saved_c = std::setlocale(LC_ALL, nullptr);
  std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  // A C locale with a decimal comma too, when the system has one.
  for (const char* name : {"de_DE.UTF-8", "pt_BR.UTF-8", "fr_FR.UTF-8", "es_ES.UTF-8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) break;
  }
  for (const FormatRow& row : kRows) EXPECT_EQ(format_bytes(row.bytes), row.want) << row.bytes;
  std::setlocale(LC_ALL, saved_c.c_str());
  std::locale::global(saved_global);
}

}  // namespace
}  // namespace quillmere
