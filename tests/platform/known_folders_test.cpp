/*
 * Checks how known_folders chooses the profile, roaming and local data folders, and how join_path
 * puts two parts together. An XDG variable counts only when it is absolute; otherwise the folder
 * is derived from the profile, which comes from HOME or else from the password database. The
 * fixture changes the real process environment, so no other thread may read or change it while
 * these tests run.
 */
#include "platform/known_folders.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace quillmere::platform {
namespace {

// The order matches saved_, and the count of three is repeated there and in the loops, so a new
// name means changing them all.
constexpr const char* kVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

// Each test sets the three variables it needs and gets the process's own values back after.
class KnownFoldersTest : public ::testing::Test {
 protected:
  KnownFoldersTest() {
    for (int i = 0; i < 3; ++i) {
      const char* v = std::getenv(kVariables[i]);
      // nullopt keeps an unset variable apart from an empty one. The value is copied because a
      // later setenv may invalidate the pointer from getenv.
      saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
    }
  }
  ~KnownFoldersTest() override {
    for (int i = 0; i < 3; ++i) set(kVariables[i], saved_[i]);
  }
  // nullopt removes the variable; the final 1 makes setenv replace a value that is already there.
  static void set(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // All three are set or removed on each call, so nothing from the caller's own environment leaks
  // into the result.
  static KnownFolders with(std::optional<std::string> home, std::optional<std::string> config,
                           std::optional<std::string> data) {
    set("HOME", home);
    set("XDG_CONFIG_HOME", config);
    set("XDG_DATA_HOME", data);
    return known_folders();
  }

 private:
  std::optional<std::string> saved_[3];
};

TEST_F(KnownFoldersTest, AbsoluteVariablesAreUsedAsGiven) {
  struct Row {
    const char* name;
    std::optional<std::string> home, config, data;
    const char* profile;
    const char* roaming;
    const char* local;
  };
  // The profile is kept exactly as given, "/h/" included, but the folders derived from it get a
  // single slash: "/h/" gives "/h/.config".
  const Row rows[] = {
      {"home only", "/h", std::nullopt, std::nullopt, "/h", "/h/.config", "/h/.local/share"},
      {"home with a final slash", "/h/", std::nullopt, std::nullopt, "/h/", "/h/.config",
       "/h/.local/share"},
      {"both XDG folders", "/h", "/x/cfg", "/x/data", "/h", "/x/cfg", "/x/data"},
      {"relative XDG folders are ignored", "/h", "cfg", "./data", "/h", "/h/.config",
       "/h/.local/share"},
      {"empty XDG folders are ignored", "/h", "", "", "/h", "/h/.config", "/h/.local/share"},
      {"odd characters kept", "/h ome/\xC3\xA9", "/c $x", std::nullopt, "/h ome/\xC3\xA9", "/c $x",
       "/h ome/\xC3\xA9/.local/share"},
  };
  for (const Row& row : rows) {
    KnownFolders f = with(row.home, row.config, row.data);
    EXPECT_EQ(f.profile, row.profile) << row.name;
    EXPECT_EQ(f.roaming_data, row.roaming) << row.name;
    EXPECT_EQ(f.local_data, row.local) << row.name;
  }
}

TEST_F(KnownFoldersTest, UnsetOrRelativeHomeFallsBackToThePasswordDatabase) {
  KnownFolders unset = with(std::nullopt, std::nullopt, std::nullopt);
  ASSERT_FALSE(unset.profile.empty());
  // The password database's home is absolute; "." only when it has none.
  EXPECT_TRUE(unset.profile.front() == '/' || unset.profile == ".") << unset.profile;
  // The real home is not known here, so the other two folders are checked against whatever profile
  // came back.
  EXPECT_EQ(unset.roaming_data, join_path(unset.profile, ".config"));
  EXPECT_EQ(unset.local_data, join_path(unset.profile, ".local/share"));

  // A relative or empty HOME must end up at the same place as no HOME at all.
  EXPECT_EQ(with("relative/home", std::nullopt, std::nullopt).profile, unset.profile);
  EXPECT_EQ(with("", std::nullopt, std::nullopt).profile, unset.profile);
}

TEST(JoinPathTest, JoinsWithOneSlash) {
  EXPECT_EQ(join_path("/a", "b"), "/a/b");
  EXPECT_EQ(join_path("/a/", "b"), "/a/b");
  EXPECT_EQ(join_path("/", "b"), "/b");
  EXPECT_EQ(join_path(".", "Quillmere"), "./Quillmere");
  // An empty base adds no slash; "/b" would turn a relative name into one at the root.
  EXPECT_EQ(join_path("", "b"), "b");
}

}  // namespace
}  // namespace quillmere::platform
