/*
 * Checks the names, contents and access rights of the small files through which running copies
 * find each other. A display name becomes a desktop key, the key goes into the record, port and
 * lock paths, and write_instance_file puts text at such a path, creating the folder if needed. The
 * readers are strict: a file that is absent, cut short or badly typed gives an empty optional, so
 * a caller sees either a whole value or none.
 */
#include "desktop/instance/instance_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

TEST(DesktopKeyTest, ReplacesEveryOtherCodePointWithOneUnderscore) {
  struct Case {
    const char* name;
    std::string display;
    std::string key;
  };
  // Replacement counts code points, not bytes: the two-byte accented letter and the blank give
  // "__x", and the four-byte character gives a single "_". An invalid byte counts as one. Two
  // literals are split before "b" because a hex escape takes in every hex digit that follows, and
  // b is one.
  const Case cases[] = {
      {"x11 display", ":0", "_0"},
      {"x11 screen", ":1.0", "_1_0"},
      {"wayland", "wayland-0", "wayland_0"},
      {"letters and digits kept", "Seat9Desk", "Seat9Desk"},
      {"accented letter and blank", "é x", "__x"},
      {"four-byte character",
       "a\xF0\x9F\x98\x80"
       "b",
       "a_b"},
      {"invalid byte",
       "a\xFF"
       "b",
       "a_b"},
      {"underscore stays one", "a_b", "a_b"},
      {"none", "", "Default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(desktop_key_for(c.display), c.key) << c.name;
  }
  // The fallback "Default" comes from desktop_key_for; the replacement step alone leaves an empty
  // name empty.
  EXPECT_EQ(sanitize_identifier(""), "");
}

TEST(InstanceFolderTest, ProfileThenLocalDataThenRelative) {
  struct Case {
    const char* name;
    platform::KnownFolders folders;
    std::string dir;
  };
  // The folders are given as profile, configuration and local data. A relative profile such as "."
  // is passed over like an empty one, since the result would depend on the working directory. Only
  // when local data is empty too does the answer become relative.
  const Case cases[] = {
      {"profile", {"/home/ana", "/home/ana/.config", "/data/ana"}, "/home/ana/.quillmere"},
      {"no profile", {"", "", "/data/ana"}, "/data/ana/.quillmere"},
      {"relative profile", {".", "", "/data/ana"}, "/data/ana/.quillmere"},
      {"neither", {"", "", ""}, ".quillmere"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(instance_dir(c.folders), c.dir) << c.name;
  }
  EXPECT_EQ(instance_file_path("/h/.quillmere", "_0"), "/h/.quillmere/instance._0.json");
  EXPECT_EQ(wake_port_file_path("/h/.quillmere", "_0"), "/h/.quillmere/wake._0.port");
  EXPECT_EQ(duplicate_warning_file_path("/h/.quillmere"), "/h/.quillmere/duplicate-warning.json");
  // A runtime folder, when the session has one, takes the lock into its own "quillmere" subfolder.
  // Otherwise the lock lies beside the other instance files.
  EXPECT_EQ(instance_lock_path("/run/user/1000", "/h/.quillmere", "_0"),
            "/run/user/1000/quillmere/instance._0.lock");
  EXPECT_EQ(instance_lock_path("", "/h/.quillmere", "_0"), "/h/.quillmere/instance._0.lock");
}

TEST(InstanceRecordTest, WritesPrettyInKeyOrder) {
  ActiveInstanceRecord record{4242, "/opt/quillmere/quillmere", "installer"};
  EXPECT_EQ(active_instance_record_json(record),
            "{\n  \"pid\": 4242,\n  \"exePath\": \"/opt/quillmere/quillmere\",\n"
            "  \"origin\": \"installer\"\n}");
  EXPECT_EQ(read_active_instance_record(active_instance_record_json(record)), record);
}

TEST(InstanceRecordTest, ReadsOnlyWholeWellTypedRecords) {
  const ActiveInstanceRecord expected{7, "/a b/q", "npm"};
  struct Case {
    const char* name;
    std::string text;
    bool readable;
  };
  // Key order, white space and unknown keys are free, but the three known keys must each appear
  // once with the right type. 4294967296 is 2^32, one more than an unsigned 32-bit pid can hold. A
  // repeated "pid" is refused, while a repeated unknown "x" does no harm.
  const Case cases[] = {
      {"compact", R"({"pid":7,"exePath":"/a b/q","origin":"npm"})", true},
      {"white space around and in",
       " \n{ \"pid\" : 7 ,\t\"exePath\":\"/a b/q\", \"origin\":\"npm\" }\r\n ", true},
      {"other key order", R"({"origin":"npm","pid":7,"exePath":"/a b/q"})", true},
      {"extra key", R"({"pid":7,"exePath":"/a b/q","origin":"npm","started":[1,{"x":2}]})", true},
      {"leading zeros", R"({"pid":007,"exePath":"/a b/q","origin":"npm"})", false},
      {"plus sign", R"({"pid":+7,"exePath":"/a b/q","origin":"npm"})", false},
      {"negative pid", R"({"pid":-7,"exePath":"/a b/q","origin":"npm"})", false},
      {"pid above 32 bits", R"({"pid":4294967296,"exePath":"/a b/q","origin":"npm"})", false},
      {"pid as text", R"({"pid":"7","exePath":"/a b/q","origin":"npm"})", false},
      {"pid as float", R"({"pid":7.0,"exePath":"/a b/q","origin":"npm"})", false},
      {"origin missing", R"({"pid":7,"exePath":"/a b/q"})", false},
      {"origin not text", R"({"pid":7,"exePath":"/a b/q","origin":null})", false},
      {"duplicate key", R"({"pid":7,"exePath":"/a b/q","origin":"npm","pid":8})", false},
      {"duplicate unknown key is fine",
       R"({"pid":7,"x":1,"x":2,"exePath":"/a b/q","origin":"npm"})", true},
      {"trailing text", R"({"pid":7,"exePath":"/a b/q","origin":"npm"} x)", false},
      {"second object", R"({"pid":7,"exePath":"/a b/q","origin":"npm"}{})", false},
      {"not json", "pid=7", false},
      {"array", "[7]", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    std::optional<ActiveInstanceRecord> record = read_active_instance_record(c.text);
    EXPECT_EQ(record.has_value(), c.readable) << c.name;
    // EXPECT_EQ does not stop the test, so an empty optional must be kept from being dereferenced
    // here.
    if (record && c.readable) {
      EXPECT_EQ(*record, expected) << c.name;
    }
  }
}

TEST(WakePortTest, ParsesAnUnsignedSixteenBitNumber) {
  struct Case {
    const char* name;
    std::string text;
    std::optional<std::uint16_t> port;
  };
  // Blanks around the number and one leading plus are accepted. A minus is refused even in "-0",
  // so the sign itself decides and not the value. 65535 is the largest 16-bit number, and 65536
  // gives no port instead of wrapping to 0. Port 0 passes the parser.
  const Case cases[] = {
      {"digits", "8080", 8080},
      {"blanks and a line feed", "  8080\n", 8080},
      {"plus sign", "+8080", 8080},
      {"leading zeros", "0008080", 8080},
      {"largest", "65535", 65535},
      {"zero", "0", 0},
      {"above the range", "65536", std::nullopt},
      {"far above", "99999999999999999999", std::nullopt},
      {"minus sign", "-1", std::nullopt},
      {"minus zero", "-0", std::nullopt},
      {"lone plus", "+", std::nullopt},
      {"lone minus", "-", std::nullopt},
      {"two signs", "++80", std::nullopt},
      {"letter after", "8080a", std::nullopt},
      {"trailing text", "8080 x", std::nullopt},
      {"blank inside", "80 80", std::nullopt},
      {"hex", "0x50", std::nullopt},
      {"empty", "", std::nullopt},
      {"only blanks", " \n", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_wake_port(c.text), c.port) << c.name;
  }
}

TEST(InstanceFileTest, WritesWholeFilesIntoAPrivateFolder) {
  FakeHome home;
  const std::string dir = home.path(".quillmere");
  const std::string port_file = wake_port_file_path(dir, "_0");
  EXPECT_EQ(read_wake_port(port_file), std::nullopt) << "no file yet";

  ASSERT_TRUE(write_instance_file(dir, port_file, "41000"));
  struct stat info {};
  ASSERT_EQ(::stat(dir.c_str(), &info), 0);
  // The mask keeps the permission bits. 0700 lets only the owner list or enter the folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(test_support::read_text(port_file), "41000");
  EXPECT_EQ(read_wake_port(port_file), 41000);

  // The new text is shorter than the old one on purpose. Writing over "41000" without cutting it
  // would leave "71000", which is above 65535 and would read as no port.
  ASSERT_TRUE(write_instance_file(dir, port_file, "7"));
  EXPECT_EQ(read_wake_port(port_file), 7) << "replaced whole";

  const std::string record_file = instance_file_path(dir, "_0");
  EXPECT_EQ(read_active_instance_file(record_file), std::nullopt);
  // Plants what a half-finished write would leave behind. The reader must treat it like an absent
  // file.
  home.write_file(record_file, "{\"pid\":1,");
  EXPECT_EQ(read_active_instance_file(record_file), std::nullopt) << "half a record";
  ActiveInstanceRecord record{1, "/q", "installer"};
  ASSERT_TRUE(write_instance_file(dir, record_file, active_instance_record_json(record)));
  EXPECT_EQ(read_active_instance_file(record_file), record);
}

}  // namespace
}  // namespace quillmere
