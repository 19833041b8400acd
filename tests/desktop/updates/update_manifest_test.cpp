// Version texts, their order, and the update feed's manifest.
#include "desktop/updates/update_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace quillmere {
namespace {

// Parts are compared as integers from left to right, so "0.2.10" is above "0.2.9" because 10 > 9,
// although as text '1' sorts before '9'. A missing part counts as zero, which makes "1.0" equal to
// "1.0.0", and a leading lowercase "v" or leading zeros in a part change nothing.
TEST(UpdateVersionTest, ComparesNumerically) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"0.2.10", "0.2.9", 1}, {"0.2.9", "0.2.10", -1}, {"0.2.8", "0.2.8", 0},
      {"1.0", "1.0.0", 0},    {"1.0.1", "1.0", 1},     {"v0.3.0", "0.2.99", 1},
      {"10.0.0", "9.9.9", 1}, {"0.02.1", "0.2.1", 0},
  };
  for (const Case& c : cases) {
    auto a = parse_version(c.a);
    auto b = parse_version(c.b);
    // Both results are dereferenced on the next line, so a text that fails to parse has to end the
    // test here.
    ASSERT_TRUE(a && b) << c.a << " vs " << c.b;
    EXPECT_EQ(compare_versions(*a, *b), c.expected) << c.a << " vs " << c.b;
  }
}

// The whole text has to be digit groups joined by single dots, after at most one lowercase "v".
// Signs, surrounding spaces, suffixes and empty parts make the result empty instead of being
// skipped or trimmed.
TEST(UpdateVersionTest, RefusesWhatIsNotAVersion) {
  for (const char* text : {"", "v", "1..2", ".1", "1.", "1.2.3-beta", "1.2.x", "-1.2", "+1", " 1.2",
                           "1.2 ", "V1.2", "18446744073709551616"}) {
    EXPECT_FALSE(parse_version(text)) << "[" << text << "]";
  }
  // This is 2^64 - 1, the largest value a part can hold. The last text in the list above is one
  // higher and is refused rather than wrapping round to 0.
  EXPECT_EQ(parse_version("18446744073709551615"),
            std::vector<std::uint64_t>{18446744073709551615u});
}

// The two packages differ in both url and signature, so taking either field from the wrong system
// would show.
TEST(UpdateManifestTest, PicksThePackageOfThisSystem) {
  ValueOrError<ReleaseOffer> offer = parse_update_manifest(
      R"({"version":"0.2.9","notes":"Faster scans","pub_date":"2026-12-01T00:00:00Z",
          "platforms":{"windows-x86_64":{"url":"https://w","signature":"sw"},
                       "linux-x86_64":{"url":"https://l","signature":"sl"}}})",
      "linux-x86_64");
  ASSERT_TRUE(offer.ok()) << offer.error();
  EXPECT_EQ(offer.value().version, "0.2.9");
  EXPECT_EQ(offer.value().notes, "Faster scans");
  EXPECT_EQ(offer.value().url, "https://l");
  EXPECT_EQ(offer.value().signature, "sl");

  // Notes are optional: a JSON null leaves them unset, which differs from an empty text, and the
  // offer still succeeds. The publication date may be absent too.
  ValueOrError<ReleaseOffer> bare = parse_update_manifest(
      R"({"version":"0.2.9","notes":null,"platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})",
      "linux-x86_64");
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_EQ(bare.value().notes, std::nullopt);
}

TEST(UpdateManifestTest, SaysWhatIsWrongWithAManifest) {
  struct Case {
    const char* name;
    const char* body;
    const char* error;
  };
  // The version is checked before the platforms: the fourth row lacks a version and also has no
  // package, yet the version is what gets reported. Rows about packages therefore carry a valid
  // "1.0" to get past that check.
  const Case cases[] = {
      {"not JSON", "<html>", "the manifest is not JSON: "},
      {"empty", "", "the manifest is not JSON: "},
      {"array", "[]", "the manifest is not a JSON object"},
      {"no version", R"({"platforms":{}})", "the manifest names no version"},
      {"version a number", R"({"version":3})", "the manifest names no version"},
      {"bad version", R"({"version":"next"})", "the manifest's version \"next\" is not a version"},
      {"no platforms", R"({"version":"1.0"})", "the manifest has no package for linux-x86_64"},
      {"other system only", R"({"version":"1.0","platforms":{"linux-aarch64":{}}})",
       "the manifest has no package for linux-x86_64"},
      {"no signature", R"({"version":"1.0","platforms":{"linux-x86_64":{"url":"u"}}})",
       "the manifest's package for linux-x86_64 lacks its url or its signature"},
      {"entry not an object", R"({"version":"1.0","platforms":{"linux-x86_64":"u"}})",
       "the manifest's package for linux-x86_64 lacks its url or its signature"},
  };
  for (const Case& c : cases) {
    ValueOrError<ReleaseOffer> offer = parse_update_manifest(c.body, "linux-x86_64");
    ASSERT_FALSE(offer.ok()) << c.name;
    // Only the start is compared, because the message for broken JSON goes on with further detail
    // after its colon.
    EXPECT_TRUE(offer.error().starts_with(c.error)) << c.name << ": " << offer.error();
  }
}

}  // namespace
}  // namespace quillmere
