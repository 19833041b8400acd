#include "cleanup/removal_roots.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillmere {
namespace {

TEST(RemovalRootsTest, TakesTheDeepestRootAboveThePath) {
  const std::vector<std::string> roots = {"/home/u",   "/home/u/.codex", "/home/u/ws/",
                                          "relative",  "/home/u/x/../y", "/srv//work/./repos",
                                          "/home/u/wt"};
  struct Case {
    const char* name;
    const char* path;
    const char* root;
  };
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
  platform::KnownFolders folders{"/home/u", "/home/u/.config", "/data/local"};
  const std::vector<std::string> roots =
      removal_roots(folders, {"/home/u/ws", "ws", "./x", "/w/../v"});
  const std::vector<std::string> expected_in = {
      "/home/u",         "/home/u/.claude",        "/home/u/.cursor",
      "/home/u/.codex",  "/home/u/.gemini",        "/home/u/.gemini/antigravity",
      "/home/u/.hermes", "/home/u/.config/Cursor", "/data/local/hermes",
      "/home/u/ws"};
  for (const std::string& root : expected_in) {
    EXPECT_NE(std::find(roots.begin(), roots.end(), root), roots.end()) << root;
  }
  for (const std::string& root : roots) {
    EXPECT_EQ(root.front(), '/') << root;
    EXPECT_EQ(root.find(".."), std::string::npos) << root;
  }

  // Without a home folder only the absolute folders remain.
  platform::KnownFolders homeless{"", "", ""};
  for (const std::string& root : removal_roots(homeless, {"/ws"})) EXPECT_EQ(root, "/ws");
}

}  // namespace
}  // namespace quillmere
