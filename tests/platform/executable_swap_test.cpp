// replace_executable: the new file takes the old one's place whole and executable; a failure
// leaves the old one.
#include "platform/executable_swap.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/fake_home.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::read_text;

TEST(ExecutableSwapTest, PutsTheStagedFileInPlaceAsAnExecutable) {
  FakeHome home;
  const std::string target = home.write_file("app/quillmere", "old");
  const std::string staged = home.write_file("app/.quillmere.update-abc123", "new");
  fs::permissions(staged, fs::perms(0600));
  SysError swapped = replace_executable(staged, target);
  ASSERT_FALSE(swapped.failed()) << swapped.message;
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0755));
  EXPECT_FALSE(fs::exists(staged));
}

TEST(ExecutableSwapTest, FailureLeavesTheInstalledProgram) {
  FakeHome home;
  const std::string target = home.write_file("app/quillmere", "old");
  home.make_folder("app/folder");
  home.make_link("app/link", "quillmere");
  struct Case {
    const char* name;
    std::string staged;
    int code;
  };
  const Case cases[] = {
      {"staged file missing", home.path("app/gone"), ENOENT},
      {"staged is a folder", home.path("app/folder"), EINVAL},
      {"staged is a link", home.path("app/link"), ELOOP},
  };
  for (const Case& c : cases) {
    SysError swapped = replace_executable(c.staged, target);
    EXPECT_EQ(swapped.code, c.code) << c.name;
    EXPECT_EQ(read_text(target), "old") << c.name;
  }
  // A target in a folder that does not exist: the staged file stays for the caller.
  const std::string staged = home.write_file("app/.quillmere.update-x", "new");
  EXPECT_EQ(replace_executable(staged, home.path("nowhere/quillmere")).code, ENOENT);
  EXPECT_EQ(read_text(staged), "new");
}

}  // namespace
}  // namespace quillmere::platform
