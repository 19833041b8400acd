/*
 * Tests how a removal finds the folder it starts its walk from. removal_root_of picks the deepest
 * listed root above a path, and removal_roots builds that list from the known folders and the
 * workspaces. The last test joins these to remove_entry through removal_context and shows why the
 * choice matters: links below a root are refused on the walk, so a nested folder that could be a
 * link must not be a root of its own.
 */
#include "cleanup/removal_roots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "cleanup/removal_funnel.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

TEST(RemovalRootsTest, TakesTheDeepestRootAboveThePath) {
  // The list mixes nested roots, odd spellings and entries that cannot serve as roots, such as the
  // relative one.
  const std::vector<std::string> roots = {"/home/u",   "/home/u/.codex", "/home/u/ws/",
                                          "relative",  "/home/u/x/../y", "/srv//work/./repos",
                                          "/home/u/wt"};
  struct Case {
    const char* name;
    const char* path;
    const char* root;
  };
  // The root must lie strictly above the path, so "/home/u/.codex" itself is reached from
  // "/home/u". Matching goes by whole components: "/home/u/wtx/a" is not below "/home/u/wt". Extra
  // slashes and "." are ignored when comparing, but the root comes back spelled as it was listed,
  // "/home/u/ws/" with its slash. Relative paths and paths holding ".." fall back to "/".
  const Case cases[] = {
      {"below an agent folder", "/home/u/.codex/worktrees/h/x", "/home/u/.codex"},
      {"directly below an agent folder", "/home/u/.codex/x", "/home/u/.codex"},
      {"the agent folder itself", "/home/u/.codex", "/home/u"},
      {"below the home only", "/home/u/Documents/x", "/home/u"},
      {"a root with a trailing slash", "/home/u/ws/repo/wt", "/home/u/ws/"},
      {"a longer name is not below", "/home/u/wtx/a", "/home/u"},
      {"odd spellings on both sides", "/srv/work/repos//r/./wt", "/srv//work/./repos"},
      {"no root above", "/tmp/cache/x", "/"},
      {"a relative path", "home/u/.codex/x", "/"},
      {"a path holding ..", "/home/u/.codex/../x", "/"},
      {"a root holding .. is no root", "/home/y/z", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(removal_root_of(c.path, roots), c.root) << c.name;
  }
  EXPECT_EQ(removal_root_of("/a/b", {}), "/");
}

TEST(RemovalRootsTest, KnowsTheHomeItsAgentFoldersTheToolFoldersAndTheWorkspaces) {
  // Home, configuration and data folders in that order. The data folder lies outside the home, so
  // the expected roots show which of the three each tool folder is built from.
  platform::KnownFolders folders{"/home/u", "/home/u/.config", "/data/local"};
  // Of the four workspaces only "/home/u/ws" may be taken; the others are relative or hold "..".
  const std::vector<std::string> roots =
      removal_roots(folders, {"/home/u/ws", "ws", "./x", "/w/../v"});
  const std::vector<std::string> expected_in = {"/home/u",
                                                "/home/u/.claude",
                                                "/home/u/.cursor",
                                                "/home/u/.codex",
                                                "/home/u/.gemini",
                                                "/home/u/.hermes",
                                                "/home/u/.config/Cursor",
                                                "/data/local/hermes",
                                                "/data/local/Cursor",
                                                "/data/local/Claude",
                                                "/home/u/ws"};
  for (const std::string& root : expected_in) {
    EXPECT_NE(std::find(roots.begin(), roots.end(), root), roots.end()) << root;
  }
  // A folder nested in a tool's own is reached from that tool's folder, never trusted itself.
  const std::vector<std::string> expected_out = {
      "/home/u/.gemini/antigravity", "/data/local/Cursor/AgentStores/cursor_agent_stores",
      "/data/local/Claude/logs"};
  for (const std::string& root : expected_out) {
    EXPECT_EQ(std::find(roots.begin(), roots.end(), root), roots.end()) << root;
  }
  // Checks the whole list, so a bad workspace that slipped in would be caught even though it is
  // not named above.
  for (const std::string& root : roots) {
    EXPECT_EQ(root.front(), '/') << root;
    EXPECT_EQ(root.find(".."), std::string::npos) << root;
  }

  // Without a home folder only the absolute folders remain.
  platform::KnownFolders homeless{"", "", ""};
  // Names joined to an empty home would give roots such as "/.claude"; any of those would fail
  // here.
  for (const std::string& root : removal_roots(homeless, {"/ws"})) EXPECT_EQ(root, "/ws");
}

// A link where a nested root should be (or on the way to it) leads the removal nowhere: the walk
// from the tool's own folder refuses it, and the user's folder behind it stays.
TEST(RemovalRootsTest, ARemovalBelowANestedRootNeverPassesALinkThere) {
  struct Case {
    const char* name;
    const char* link;    // relative to the home; nullptr: every folder is real
    std::string target;  // the removed entry, relative to the home
  };
  // Must outlive the table, which keeps a pointer into this string for one of its links.
  const std::string stores = ".local/share/Cursor/AgentStores/cursor_agent_stores";
  const Case cases[] = {
      {"antigravity links to the home", ".gemini/antigravity", ".gemini/antigravity/scratch"},
      {"antigravity links to a folder of the user's", ".gemini/antigravity",
       ".gemini/antigravity/scratch"},
      {"the cursor agent stores link away", stores.c_str(), stores + "/store-1"},
      {"a folder on the way to the stores links away", ".local/share/Cursor/AgentStores",
       stores + "/store-1"},
      {"claude desktop logs link away", ".local/share/Claude/logs",
       ".local/share/Claude/logs/main"},
      {"antigravity as a real folder", nullptr, ".gemini/antigravity/scratch"},
      {"the stores as real folders", nullptr, stores + "/store-1"},
  };
  for (const Case& c : cases) {
    // A fresh home for each case, so that a link from one case cannot stand in the way of the
    // next.
    test_support::FakeHome home;
    const std::string item = home.path(c.target);
    std::string kept;
    if (c.link == nullptr) {
      home.write_file(item + "/work.txt", "mine");
    } else {
      // The case's name decides where its link points, so the words "to the home" in it are part
      // of the setup and not just a label.
      const bool to_home = std::string(c.name).find("to the home") != std::string::npos;
      const std::string mine = to_home ? home.home() : home.path("mine");
      // The item's path as it reads through the link, and where that leads.
      kept = mine + "/" + c.target.substr(std::string(c.link).size() + 1);
      // For the link ".gemini/antigravity" and the target ".gemini/antigravity/scratch", what
      // remains is "scratch", so the file is written to mine/scratch/work.txt. Through the link it
      // is also reachable below the item's path.
      home.write_file(kept + "/work.txt", "mine");
      const std::string place = home.path(c.link);
      // Creates only the folders above the link; a folder at the place itself would keep the link
      // from being made.
      home.make_folder(place.substr(0, place.rfind('/')));
      home.make_link(c.link, mine);
    }
    RemovalContext context = removal_context(home.folders());
    RemovalRequest request;
    request.path = item;
    request.mode = DeleteMode::kPermanent;
    // The bare placeholder makes the result's text the reason alone.
    request.failure_text = "{}";
    const StepResult removal = remove_entry(request, context);
    if (c.link == nullptr) {
      EXPECT_EQ(removal.kind, StepKind::kDone) << c.name << ": " << removal.text;
      EXPECT_FALSE(std::filesystem::exists(item)) << c.name;
    } else {
      // The refusal must come from the walk, as the item's path reads like an ordinary entry in
      // the tool's folder.
      EXPECT_EQ(removal.kind, StepKind::kRefused) << c.name << ": " << removal.text;
      EXPECT_TRUE(std::filesystem::exists(kept + "/work.txt")) << c.name;
    }
  }
}

}  // namespace
}  // namespace quillmere
