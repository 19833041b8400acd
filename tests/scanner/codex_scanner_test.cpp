/*
 * These tests build a fake home on disk, run the scanner over it and compare the candidates it
 * returns with the tree that was laid down. Each test first creates its folders and links, then
 * calls scan(), which fixes the roots and reports the app as running or idle. Worktree candidates
 * come from a two-level hash and checkout layout, while cache candidates come from the agent
 * folder, store packages and desktop roots. Changing the running flag between scans of one tree
 * shows which fields depend on the process and which depend on the disk alone.
 */
#include "scanner/codex_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "files/path_key.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

using test_support::FakeHome;
using test_support::hours_before;

class CodexScannerTest : public ::testing::Test {
 protected:
  // The two desktop roots are passed roaming first, then local, and the order of detected paths
  // and candidates in the desktop test follows from that.
  SourceScanResult scan(bool running) {
    ProcessSnapshot snapshot;
    snapshot.codex_chat_gpt = running;
    return scan_codex(fh_.home(), fh_.local(),
                      {fh_.roaming() + "/ChatGPT", fh_.local() + "/ChatGPT"}, snapshot, now);
  }
  // The returned pointer points into r, so it is valid only while that result lives and is
  // unchanged; a path with no exact match gives nullptr.
  const FolderCandidate* candidate(const SourceScanResult& r, const std::string& path) {
    for (const FolderCandidate& c : r.folderCandidates) {
      if (c.path == path) return &c;
    }
    return nullptr;
  }

  FakeHome fh_;
  // Read once per test and used both to date folders and as the scan's clock, so an age such as
  // one hour stays exact however long the test runs.
  std::int64_t now = test_support::now_epoch();
};

TEST_F(CodexScannerTest, MakesOneCandidatePerRepositoryFolderOfEachHash) {
  test_support::GitSandbox git;
  std::string repo = git.init_repo("repo");
  std::string linked = git.add_worktree(repo, fh_.path(".codex/worktrees/1a2b/repo"), {"--detach"});
  std::string other = fh_.make_folder(".codex/worktrees/1a2b/other");
  // Plain files stand at both levels, one beside the checkouts and one where a hash folder
  // belongs. The count of three below shows that neither becomes a candidate.
  fh_.write_file(".codex/worktrees/1a2b/file", "");
  fh_.write_file(".codex/worktrees/not-a-hash", "");
  std::string lone = fh_.make_folder(".codex/worktrees/9f9f/lone");
  // Times are set after git has filled the checkout, because adding entries to a folder moves its
  // modification time. With the app running, one hour counts as recent and five hours does not.
  fh_.set_time(linked, hours_before(now, 1));
  fh_.set_time(other, hours_before(now, 5));
  fh_.set_time(lone, 0);

  SourceScanResult r = scan(true);
  ASSERT_EQ(r.worktreeCandidates.size(), 3u);
  auto find = [&](const std::string& path) {
    return *std::find_if(r.worktreeCandidates.begin(), r.worktreeCandidates.end(),
                         [&](const WorktreeCandidate& c) { return c.path == path; });
  };
  WorktreeCandidate l = find(linked);
  EXPECT_EQ(l.id, "codex-wt::" + path_key(linked));
  // The name joins the checkout folder and its hash, so "repo" below "1a2b" reads "repo (1a2b)".
  // The hash alone is the session id, which both checkouts below it share.
  EXPECT_EQ(l.name, "repo (1a2b)");
  EXPECT_EQ(l.note, "Worktree isolada criada pelo Codex");
  EXPECT_EQ(l.sessionId, "1a2b");
  EXPECT_EQ(l.parentRepo, repo);
  EXPECT_TRUE(l.active);
  EXPECT_EQ(l.activeReason, "Codex / ChatGPT em execução recente");
  EXPECT_FALSE(l.orphan);
  EXPECT_EQ(l.app, AppKind::kCodexChatGpt);

  WorktreeCandidate o = find(other);
  EXPECT_EQ(o.name, "other (1a2b)");
  EXPECT_EQ(o.sessionId, "1a2b");
  EXPECT_FALSE(o.active);
  // This folder holds no .git, so it is still listed but has no parent, and parentRepos gains
  // nothing from it.
  EXPECT_EQ(o.parentRepo, std::nullopt);
  EXPECT_FALSE(find(lone).active);
  EXPECT_EQ(r.parentRepos, (std::set<std::string>{repo}));

  SourceScanResult idle = scan(false);
  // Without this check an empty result would let the loop below pass without testing anything.
  EXPECT_FALSE(idle.worktreeCandidates.empty());
  for (const WorktreeCandidate& c : idle.worktreeCandidates) EXPECT_FALSE(c.active) << c.path;
}

// A link at either level of worktrees/<hash>/<checkout> would make the folders it leads to
// (the user's own, here the whole home) into worktree items.
TEST_F(CodexScannerTest, NeverListsThroughALinkAtEitherLevel) {
  // These give the home some real subfolders, so following the hash-level link would add visible
  // extra candidates and break the count of one.
  fh_.write_file(".ssh/id_ed25519", "secret");
  fh_.make_folder("Documents/taxes");
  fh_.make_folder(".config/app");
  std::string real = fh_.make_folder(".codex/worktrees/real/checkout");
  fh_.make_link(".codex/worktrees/home-hash", fh_.home());
  fh_.make_link(".codex/worktrees/real/docs", fh_.path("Documents"));
  fh_.make_link(".codex/worktrees/real/to-root", "/");

  SourceScanResult r = scan(false);
  ASSERT_EQ(r.worktreeCandidates.size(), 1u);
  EXPECT_EQ(r.worktreeCandidates[0].path, real);

  // The worktrees folder itself is below the agent folder too.
  fh_.remove(".codex/worktrees");
  // The target has the same hash and checkout shape as a genuine tree, so an empty result can only
  // come from refusing the link itself.
  fh_.make_folder("elsewhere/hash/checkout");
  fh_.make_link(".codex/worktrees", fh_.path("elsewhere"));
  EXPECT_TRUE(scan(false).worktreeCandidates.empty());
}

TEST_F(CodexScannerTest, ProposesItsCachesAndArchivedSessionsOnlyWhenPresent) {
  fh_.make_folder(".codex");
  SourceScanResult without = scan(false);
  // Neither the cache nor the temp folder was created, yet both are proposed: their entries need
  // only the agent folder, while the archive entry appears once its own folder exists.
  ASSERT_EQ(without.folderCandidates.size(), 2u);
  EXPECT_EQ(without.folderCandidates[0].name, "Codex Cache");
  EXPECT_EQ(without.folderCandidates[0].path, fh_.path(".codex/cache"));
  EXPECT_EQ(without.folderCandidates[0].note, "Cache local do Codex");
  EXPECT_EQ(without.folderCandidates[1].name, "Codex Temp (.tmp)");
  EXPECT_EQ(without.folderCandidates[1].note, "Arquivos temporários do Codex");

  fh_.make_folder(".codex/archived_sessions");
  SourceScanResult with = scan(true);
  ASSERT_EQ(with.folderCandidates.size(), 3u);
  const FolderCandidate& archived = with.folderCandidates[2];
  EXPECT_EQ(archived.name, "Codex Archived Sessions");
  EXPECT_EQ(archived.impactCode, "archived_history");
  EXPECT_EQ(archived.riskLevel, RiskLevel::kHistoryOld);
  EXPECT_EQ(archived.category, ItemCategory::kArchivedHistory);
  EXPECT_EQ(archived.sessionState, SessionState::kNeedsReview);
  // 720 hours is 30 days.
  EXPECT_EQ(archived.minAgeHours, 720.0);
  EXPECT_FALSE(archived.safeByDefault);
  EXPECT_FALSE(archived.runningLock);
  EXPECT_EQ(archived.note,
            "Histórico compactado de sessões (.jsonl.zst) — revisar antes de apagar");
  for (const FolderCandidate& c : with.folderCandidates) {
    // This scan ran with the app reported as running, so these candidates stay unlocked regardless
    // of the process, unlike the store package caches.
    EXPECT_FALSE(c.runningLock) << c.name;
    EXPECT_EQ(c.idPrefix, "cache") << c.name;
    EXPECT_EQ(c.app, AppKind::kCodexChatGpt) << c.name;
  }
  EXPECT_EQ(
      with.detectedPaths,
      (std::vector<std::pair<AppKind, std::string>>{{AppKind::kCodexChatGpt, fh_.path(".codex")}}));
}

TEST_F(CodexScannerTest, ProposesStorePackageCaches) {
  fh_.make_folder(".local/share/Packages/OpenAI.ChatGPT-Desktop_2p2nqsd0c76g0");
  // Matching goes by a case-sensitive name prefix and does not ask for a folder. Two of the four
  // entries match, and at seven caches each they give the 14 candidates expected below.
  fh_.write_file(".local/share/Packages/OpenAI.file", "a file still matches");
  fh_.make_folder(".local/share/Packages/openai.lower");
  fh_.make_folder(".local/share/Packages/Claude_x");
  SourceScanResult r = scan(true);

  ASSERT_EQ(r.detectedPaths.size(), 2u);
  ASSERT_EQ(r.folderCandidates.size(), 14u);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < 7; ++i) names.push_back(r.folderCandidates[i].name);
  EXPECT_EQ(names,
            (std::vector<std::string>{
                "OpenAI Store Cache", "OpenAI Store Code Cache", "OpenAI Store GPUCache",
                "OpenAI Store Roaming/ChatGPT/Cache", "OpenAI Store Roaming/ChatGPT/Code Cache",
                "OpenAI Store Roaming/ChatGPT/GPUCache", "OpenAI Store Roaming/Codex/Cache"}));
  // Both packages yield the same seven names in the same order, so the check holds whichever
  // package is listed first.
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(r.folderCandidates[i + 7].name, names[i]);
  }
  const std::string package = r.detectedPaths[0].second;
  // The display name leaves out the LocalCache level that the real path contains, so the path is
  // checked separately.
  EXPECT_NE(candidate(r, package + "/LocalCache/Roaming/ChatGPT/Code Cache"), nullptr);
  for (const FolderCandidate& c : r.folderCandidates) {
    EXPECT_TRUE(c.runningLock) << c.name;
    EXPECT_EQ(c.note, "Cache do pacote OpenAI / ChatGPT / Codex") << c.name;
    EXPECT_EQ(c.sessionState, SessionState::kSafeCache) << c.name;
  }
}

TEST_F(CodexScannerTest, ScansBothDesktopRootsWithoutItsDotFolder) {
  fh_.make_folder(".config/ChatGPT");
  fh_.make_folder(".local/share/ChatGPT");
  SourceScanResult r = scan(false);
  EXPECT_TRUE(r.worktreeCandidates.empty());
  ASSERT_EQ(r.detectedPaths.size(), 2u);
  EXPECT_EQ(r.detectedPaths[0].second, fh_.roaming() + "/ChatGPT");
  EXPECT_EQ(r.detectedPaths[1].second, fh_.local() + "/ChatGPT");
  // Two roots with four folders each, none of them created here: indexes 0 to 3 belong to the
  // roaming root and 4 to 7 to the local one.
  ASSERT_EQ(r.folderCandidates.size(), 8u);
  std::vector<std::string> names;
  for (const FolderCandidate& c : r.folderCandidates) {
    names.push_back(c.name);
    EXPECT_EQ(c.note, "Cache/logs do ChatGPT Desktop") << c.name;
    EXPECT_FALSE(c.runningLock) << c.name;
  }
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
            (std::vector<std::string>{"ChatGPT Cache", "ChatGPT Code Cache", "ChatGPT GPUCache",
                                      "ChatGPT logs"}));
  EXPECT_EQ(r.folderCandidates[7].path, fh_.local() + "/ChatGPT/logs");
  EXPECT_TRUE(r.items.empty());
  EXPECT_TRUE(r.activeSessions.empty());
}

}  // namespace
}  // namespace quillmere
