#include "git/git_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmere {
namespace {

TEST(ParseFilterDriversTest, TakesTheNameBetweenTheFirstAndLastDot) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string listing;
    std::vector<std::string> drivers;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one driver, keys once each", "filter.lfs.clean\0filter.lfs.process\0"s, {"lfs"}},
      {"dots and '=' in the name",
       "filter.odd=name.x.clean\0filter.a.b.c.smudge\0"s,
       {"odd=name.x", "a.b.c"}},
      {"case and spaces kept", "filter.My Driver.required\0"s, {"My Driver"}},
      {"no name", "filter.clean\0filter..clean\0"s, {}},
      {"other sections", "core.fsmonitor\0filterx.a.clean\0filter.b.clean"s, {"b"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_filter_drivers(c.listing), c.drivers) << c.name;
  }
}

TEST(GitArgvTest, SettingsPrecedeTheFolderWhichStaysOneArgument) {
  const std::vector<std::string> argv = git_argv("/w/a b;$(x)", {"status", "--porcelain"});
  ASSERT_GE(argv.size(), 6u);
  EXPECT_EQ(argv[0], "git");
  EXPECT_EQ(argv[1], "--no-pager");
  EXPECT_EQ(argv[2], "-c");
  EXPECT_EQ(argv[3], "core.fsmonitor=false");
  EXPECT_EQ((std::vector<std::string>(argv.end() - 4, argv.end())),
            (std::vector<std::string>{"-C", "/w/a b;$(x)", "status", "--porcelain"}));
}

}  // namespace
}  // namespace quillmere
