/*
 * Checks how an executable path is mapped to an origin and how other copies on the machine are
 * found. install_origin_of classifies one path by rules tried in order, install_places lists the
 * paths worth looking at with an origin attached, and find_installed_copies keeps those that exist
 * as regular files, are not the running program and were not listed before. The "seen" set passed
 * to add_install_candidate carries the path keys that make repeats drop out.
 */
#include "desktop/instance/install_origin.h"

#include <gtest/gtest.h>

#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

TEST(InstallOriginTest, FirstMatchingRuleWins) {
  struct Case {
    const char* name;
    std::string path;
    bool store;
    std::string origin;
  };
  // The first two rows share a rule order: the same npm path gives "msix" with the store flag and
  // "npm" without it. Matching ignores letter case and treats "\" as "/". A package name must end
  // at a slash, so "quillmerex" is no npm match and falls through to "installer", the answer when
  // no rule applies.
  const Case cases[] = {
      {"store flag beats every path", "/usr/lib/node_modules/quillmere/bin/quillmere", true,
       "msix"},
      {"store package folder", "C:\\Program Files\\WindowsApps\\Q\\quillmere.exe", false, "msix"},
      {"npm package", "/usr/lib/node_modules/quillmere/bin/quillmere", false, "npm"},
      {"npm scope in other case", "/Usr/Lib/Node_Modules/@Falvorin/q/bin/quillmere", false, "npm"},
      {"backslashes", "C:\\Users\\a\\AppData\\Roaming\\npm\\node_modules\\quillmere\\q.exe", false,
       "npm"},
      {"npm cache", "/home/a/.npm/_npx/1234/node_modules/.bin/quillmere", false, "npm"},
      {"npm-cache folder", "/home/a/AppData/Local/npm-cache/q", false, "npm"},
      {"platform package alone is not npm",
       "/usr/lib/node_modules/quillmere-linux-x64/bin/quillmere", false, "installer"},
      {"winget", "C:\\Users\\a\\AppData\\Local\\Microsoft\\WinGet\\Packages\\F\\q.exe", false,
       "winget"},
      {"near miss: no slash after", "/x/node_modules/quillmerex/q", false, "installer"},
      {"per-user program folder", "/home/a/.local/share/Quillmere/quillmere", false, "installer"},
      {"opt", "/opt/quillmere/quillmere", false, "installer"},
      {"empty", "", false, "installer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(install_origin_of(c.path, c.store), c.origin) << c.name;
  }
}

TEST(InstallPlacesTest, SearchedInAFixedOrder) {
  platform::KnownFolders folders{"/home/ana", "/home/ana/.config", "/home/ana/.local/share"};
  std::vector<InstallPlace> places = install_places(folders);
  ASSERT_EQ(places.size(), 8u);
  EXPECT_EQ(places[0].path, "/opt/quillmere/quillmere");
  EXPECT_EQ(places[0].origin, "installer");
  EXPECT_EQ(places[1].path, "/home/ana/.local/share/Quillmere/quillmere");
  EXPECT_EQ(places[1].origin, "installer");
  // The origin comes with the place and not from the path rules: install_origin_of answers
  // "installer" for a path such as /usr/lib/node_modules/quillmere-linux-x64/bin/quillmere.
  EXPECT_EQ(places[2].origin, "npm");
  // rfind with position 0 can match at the start only, so this is a prefix test. The rest of the
  // folder name, x64 for example, is left open.
  EXPECT_EQ(places[2].path.rfind("/usr/lib/node_modules/quillmere-linux-", 0), 0u);
  EXPECT_EQ(places[3].path.rfind("/usr/lib/node_modules/@falvorin/quillmere-linux-", 0), 0u);
  EXPECT_EQ(places[4].path.rfind("/usr/local/lib/node_modules/quillmere-linux-", 0), 0u);
  EXPECT_EQ(places[6].path.rfind("/home/ana/.npm-global/lib/node_modules/quillmere-linux-", 0), 0u);
  EXPECT_NE(places[7].path.find("/@falvorin/"), std::string::npos);
  for (const InstallPlace& place : places) {
    // "/quillmere" has 10 characters. A path shorter than that would make the subtraction wrap and
    // substr throw.
    EXPECT_EQ(place.path.substr(place.path.size() - 10), "/quillmere") << place.path;
  }
}

TEST(InstalledCopiesTest, ListsRegularFilesOnceInPlaceOrder) {
  FakeHome home;
  const std::string own = home.write_file("run/quillmere", "self");
  const std::string user_copy = home.write_file(".local/share/Quillmere/quillmere", "copy");
  const std::string npm_copy = home.write_file("npm/quillmere-linux-x64/bin/quillmere", "copy");
  const std::string folder = home.make_folder("folder/quillmere");
  const std::string fifo = home.make_fifo("fifo/quillmere");
  // A link to a regular file passes the file check, while the dangling one below has no target and
  // fails it.
  const std::string link = home.make_link("link/quillmere", npm_copy);
  const std::string dangling = home.make_link("dangling/quillmere", home.path("nowhere"));

  // Nine places go in and three come out. The first four are absent, a folder, a fifo and a broken
  // link, and the fifth is the running program. The winget row repeats the npm path and is
  // dropped, so the origin listed first wins.
  std::vector<InstallPlace> places = {
      {"installer", home.path("missing/quillmere")},
      {"installer", folder},
      {"installer", fifo},
      {"installer", dangling},
      {"installer", own},
      {"installer", user_copy},
      {"npm", npm_copy},
      {"winget", npm_copy},
      {"npm", link},
  };
  std::vector<InstalledCopy> copies = find_installed_copies(own, places);
  std::vector<InstalledCopy> expected = {
      {"installer", user_copy},
      {"npm", npm_copy},
      {"npm", link},  // another path to the same file: its own entry
  };
  EXPECT_EQ(copies, expected);
}

TEST(InstalledCopiesTest, NeverListsItselfWrittenOtherwise) {
  FakeHome home;
  const std::string own = home.write_file("Run/quillmere", "self");
  // The same executable named with "\" and in other letter case has the same path key.
  std::string other_spelling = own;
  // For example "/tmp/Run/quillmere" turns into "\TMP\RUN\QUILLMERE", which no longer names the
  // file on a case-sensitive disk but still yields the same key.
  for (char& c : other_spelling) c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  std::unordered_set<std::string> seen;
  std::vector<InstalledCopy> copies;
  // Shows first that the file is an acceptable candidate when nothing has been seen. The empty
  // list below is then due to the self check and not to a rejected file.
  add_install_candidate(seen, copies, "installer", own);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(find_installed_copies(other_spelling, {{"installer", own}}).empty());
}

}  // namespace
}  // namespace quillmere
