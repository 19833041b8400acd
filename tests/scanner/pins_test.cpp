// Pins match the place the user meant, however the pinned path or the item's path is written.
#include "scanner/pins.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/path_key.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

// The folding works on text alone. A dot-dot drops the component before it, vanishes at the root,
// and stays at the start of a relative path. So "a/../../ws" loses "a" to the first dot-dot and
// keeps the second, giving "../ws". The empty path stays empty, while a relative path that cancels
// out becomes ".".
TEST(LexicallyNormalPathTest, FoldsSeparatorsDotsAndDotDots) {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"/ws/wt", "/ws/wt"},
      {"/ws//wt", "/ws/wt"},
      {"//ws///wt//", "/ws/wt"},
      {"/ws/./wt", "/ws/wt"},
      {"/ws/wt/.", "/ws/wt"},
      {"/ws/repo/../wt", "/ws/wt"},
      {"/ws/a/b/../../wt", "/ws/wt"},
      {"/ws/wt/..", "/ws"},
      {"/..", "/"},
      {"/../ws", "/ws"},
      {"/", "/"},
      {"//", "/"},
      {"", ""},
      {".", "."},
      {"./", "."},
      {"a/..", "."},
      {"ws/wt/", "ws/wt"},
      {"ws/wt/..", "ws"},
      {"../ws", "../ws"},
      {"a/../../ws", "../ws"},
      {"~/ws//wt", "~/ws/wt"},
      // Near misses: names that only look like dots stay.
      {"/ws/.../wt", "/ws/.../wt"},
      {"/ws/..wt", "/ws/..wt"},
      {"/ws/wt.", "/ws/wt."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lexically_normal_path(c.path), c.want) << c.path;
  }
}

// A home with a workspace "ws" holding the worktree "wt" and a repository folder "repo", a link
// "ws-link" to the workspace and a link "wt-link" to the worktree itself.
class PinsTest : public ::testing::Test {
 protected:
  // The folders and links are real because matching through a link needs the file system to
  // resolve it. "wt2" begins like "wt" to catch a match by prefix, and "dangling" points at a
  // folder that is not made, so it has nothing to resolve to.
  PinsTest() {
    home_.make_folder("ws/wt/src");
    home_.make_folder("ws/repo");
    home_.make_folder("ws/wt2");
    home_.make_link("ws-link", home_.path("ws"));
    home_.make_link("ws-relative-link", "ws");
    home_.make_link("wt-link", home_.path("ws/wt"));
    home_.make_link("dangling", home_.path("nowhere"));
  }

  // Plain joining keeps doubled separators, dots and links in the spelling, which is the input
  // these tests need.
  std::string h(const std::string& relative) const { return home_.home() + "/" + relative; }

  FakeHome home_;
};

// The item is the plain path and only the pin's spelling varies. A pin stands for one place, so
// neither its parent nor a folder inside it matches the item. Pins that are relative, empty or
// start with a tilde are not expanded to the home.
TEST_F(PinsTest, APinMatchesEveryWritingOfThePlace) {
  struct Case {
    const char* name;
    std::string pin;
    bool pinned;
  };
  const std::string item = h("ws/wt");
  const std::vector<Case> cases = {
      {"as written", h("ws/wt"), true},
      {"letter case and trailing separator", h("WS/WT/"), true},
      {"repeated separator", h("ws//wt"), true},
      {"dot component", h("ws/./wt"), true},
      {"dot-dot component", h("ws/repo/../wt"), true},
      {"child then dot-dot", h("ws/wt/src/.."), true},
      {"through a linked folder", h("ws-link/wt"), true},
      {"through a relative link", h("ws-relative-link/wt"), true},
      {"a link to the item itself", h("wt-link"), true},
      {"linked folder and repeated separator", h("ws-link//./wt/"), true},
      // Near misses.
      {"the parent", h("ws"), false},
      {"a longer sibling", h("ws/wt2"), false},
      {"a folder inside", h("ws/wt/src"), false},
      {"dot-dot that climbs out", h("ws/wt/.."), false},
      {"dot-dot to another folder", h("ws/wt/../repo"), false},
      {"a dangling link", h("dangling"), false},
      {"the home written with a tilde", "~/ws/wt", false},
      {"relative to the current folder", "ws/wt", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    // A new set for each case, so one spelling cannot match through the keys of another.
    const std::set<std::string> keys = pinned_key_set({c.pin});
    EXPECT_EQ(is_pinned_path(keys, item), c.pinned) << c.name << ": " << c.pin;
  }
}

TEST_F(PinsTest, AnItemIsMatchedAsWrittenAndThroughTheLinksOnItsPath) {
  struct Case {
    const char* name;
    std::string item;
    bool pinned;
  };
  // Here the pin is plain and the item's spelling varies, so the links on the item's path have to
  // be followed at the time of the check. "ws-link/wt3" does not exist and must simply miss.
  const std::set<std::string> keys = pinned_key_set({h("ws/wt")});
  const std::vector<Case> cases = {
      {"the real path", h("ws/wt"), true},
      {"reached through a linked workspace", h("ws-link/wt"), true},
      {"an item that is a link to the pinned folder", h("wt-link"), true},
      {"a spelling with dots", h("ws/./repo/../wt"), true},
      {"a sibling through the linked workspace", h("ws-link/wt2"), false},
      {"the linked workspace itself", h("ws-link"), false},
      {"a missing item spelled alike", h("ws-link/wt3"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_pinned_path(keys, c.item), c.pinned) << c.name << ": " << c.item;
  }
}

TEST_F(PinsTest, TheKeySetHoldsEveryFormOfEachPinAndNoPinsMatchNothing) {
  // These give five keys. The first pin has three forms: as written, without the doubled
  // separator, and with the link resolved. The second has two, as written and "x", because nothing
  // exists there that could add a resolved form.
  const std::set<std::string> keys = pinned_key_set({h("ws-link//wt"), h("gone/../x")});
  EXPECT_TRUE(keys.contains(path_key(h("ws-link//wt")))) << "as written";
  EXPECT_TRUE(keys.contains(path_key(h("ws-link/wt")))) << "lexically normal";
  // The home's own path may run through a link, as temp folders do on some systems, so the
  // expected key starts from the canonical folder.
  const std::string real_ws = std::filesystem::canonical(h("ws")).string();
  EXPECT_TRUE(keys.contains(path_key(real_ws + "/wt"))) << "resolved";
  EXPECT_TRUE(keys.contains(path_key(h("x")))) << "a missing pin keeps its lexical form";
  EXPECT_EQ(keys.size(), 5u);

  EXPECT_TRUE(pinned_key_set({}).empty());
  EXPECT_FALSE(is_pinned_path({}, h("ws/wt")));
}

}  // namespace
}  // namespace quillmere
