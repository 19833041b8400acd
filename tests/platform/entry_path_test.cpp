/*
 * Pins down how paths are taken apart: split_entry_path gives the parent folder and the last name,
 * path_components gives the names in order. Both answer nullopt when they refuse, but their rules
 * differ: the split needs an absolute path ending in a real name, while the component list also
 * takes relative, empty and root paths.
 */
#include "platform/entry_path.h"

#include <gtest/gtest.h>

namespace quillmere::platform {
namespace {

TEST(EntryPathTest, SplitsOnlyAbsolutePathsThatNameAnEntry) {
  struct Case {
    const char* name;
    const char* path;
    std::optional<EntryPath> expected;
  };
  const Case cases[] = {
      {"plain", "/a/b/c", EntryPath{"/a/b", "c"}},
      {"trailing slash", "/a/b/c/", EntryPath{"/a/b", "c"}},
      {"below root", "/c", EntryPath{"/", "c"}},
      {"doubled slashes", "/a//c", EntryPath{"/a", "c"}},
      {"root", "/", std::nullopt},
      {"slashes only", "///", std::nullopt},
      {"empty", "", std::nullopt},
      {"relative", "a/b", std::nullopt},
      {"dot", "/a/.", std::nullopt},
      {"dot dot", "/a/b/..", std::nullopt},
      {"dot dot with slash", "/a/b/../", std::nullopt},
      {"dotted name", "/a/..b", EntryPath{"/a", "..b"}},
  };
  for (const Case& c : cases) {
    std::optional<EntryPath> got = split_entry_path(c.path);
    // Once this holds, got and c.expected are either both set or both empty, so checking got alone
    // is enough before c.expected is dereferenced.
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->parent, c.expected->parent) << c.name;
      EXPECT_EQ(got->name, c.expected->name) << c.name;
    }
  }
}

TEST(EntryPathTest, RefusesAPathWithANulByte) {
  // The system would read only up to the NUL: "/a/keep" instead of the entry named.
  using namespace std::string_literals;
  // The s suffix keeps the bytes after the NUL. A plain literal would end at it, and the call
  // would see the valid path "/a/keep".
  EXPECT_FALSE(split_entry_path("/a/keep\0junk"s).has_value());
  EXPECT_FALSE(split_entry_path("/a\0/b"s).has_value());
  EXPECT_TRUE(split_entry_path("/a/keep"s).has_value());
}

TEST(EntryPathTest, ComponentsLeaveOutEmptyAndDotAndRefuseDotDot) {
  using Parts = std::vector<std::string>;
  const struct {
    const char* name;
    const char* path;
    // An empty list and nullopt mean different things: "/" is accepted and has no components,
    // while "/a/.." is refused.
    std::optional<Parts> expected;
  } cases[] = {
      {"plain", "/a/b", Parts{"a", "b"}},
      {"repeated and trailing slashes", "//a///b/", Parts{"a", "b"}},
      {"dots", "/./a/./b/.", Parts{"a", "b"}},
      {"relative", "a/b", Parts{"a", "b"}},
      {"root", "/", Parts{}},
      {"empty", "", Parts{}},
      {"dot dot", "/a/../b", std::nullopt},
      {"dot dot last", "/a/..", std::nullopt},
      {"dotted names", "/..a/b..", Parts{"..a", "b.."}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(path_components(c.path), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace quillmere::platform
