/*
 * Checks how scan_antigravity turns a made-up home folder into worktree candidates, brain items,
 * active sessions, cache folders and detected paths. It also tests the helpers for conversation
 * files, last activity, headings and brain names directly. Tests lay out files below kBase, set
 * their times relative to one fixed now and call the fixture's scan, whose flag says whether the
 * application is running. Times must be set after the contents are in place, because adding an
 * entry to a folder changes the folder's own time.
 */
#include "scanner/antigravity_scanner.h"

#include <gtest/gtest.h>

#include "files/path_key.h"
#include "support/fake_home.h"
#include "support/git_fixture.h"

namespace quillmere {
namespace {

using test_support::FakeHome;
using test_support::hours_before;

// Hours without activity after which a brain counts as old. The limit itself is included: the
// tests expect an item at exactly 48 hours and none at 47.99.
constexpr double kAntigravityStale = 48.0;
// Relative to the fake home and ending in a slash, so names are appended directly. Detected paths
// are reported without that slash.
const std::string kBase = ".gemini/antigravity/";

// The pointer leads into the result passed in and is valid only while that object lives; null
// means that no candidate has this path.
const WorktreeCandidate* find_candidate(const SourceScanResult& r, const std::string& path) {
  for (const WorktreeCandidate& c : r.worktreeCandidates) {
    if (c.path == path) return &c;
  }
  return nullptr;
}

const ScanItem* find_antigravity_item(const SourceScanResult& r, const std::string& path) {
  for (const ScanItem& item : r.items) {
    if (item.path == path) return &item;
  }
  return nullptr;
}

class AntigravityScannerTest : public ::testing::Test {
 protected:
  // Builds a snapshot in which only the antigravity flag is set, so two calls on the same files
  // differ in nothing but whether the application runs.
  SourceScanResult scan(bool running) {
    ProcessSnapshot snapshot;
    snapshot.antigravity = running;
    return scan_antigravity(fh_.home(), {fh_.roaming() + "/Antigravity"}, snapshot,
                            kAntigravityStale, now);
  }

  FakeHome fh_;
  // Read once when the fixture is built and used both for setting file times and for the scan, so
  // ages come out exact however long the test takes.
  std::int64_t now = test_support::now_epoch();
};

// Without a conversation file a checkout is an orphan and selectable at any age, so a link at
// either level of worktrees/<conversation>/<checkout> must not turn its target into items.
TEST_F(AntigravityScannerTest, NeverListsThroughALinkAtEitherLevel) {
  fh_.write_file(".ssh/id_ed25519", "secret");
  fh_.make_folder("Documents/taxes");
  std::string real = fh_.make_folder(kBase + "worktrees/conv/checkout");
  // This link stands where a conversation folder is expected. Followed, it would offer the folders
  // of the home, such as .ssh and Documents, as checkouts.
  fh_.make_link(kBase + "worktrees/home-conv", fh_.home());
  fh_.make_link(kBase + "worktrees/conv/docs", fh_.path("Documents"));

  SourceScanResult r = scan(false);
  // Only the checkout reached without a link is left, so the links were passed over without ending
  // the scan of their neighbours.
  ASSERT_EQ(r.worktreeCandidates.size(), 1u);
  EXPECT_EQ(r.worktreeCandidates[0].path, real);

  fh_.remove(kBase + "worktrees");
  // The layout behind the link is a valid conv/checkout pair, so the empty result can come only
  // from worktrees itself being a link.
  fh_.make_folder("elsewhere/conv/checkout");
  fh_.make_link(kBase + "worktrees", fh_.path("elsewhere"));
  EXPECT_TRUE(scan(false).worktreeCandidates.empty());
}

// A brain that is a link would be measured and named through its target and, without a
// conversation file, selected as an orphan.
TEST_F(AntigravityScannerTest, ABrainThatIsALinkIsNoItem) {
  fh_.write_sized_file("elsewhere/big", 100000);
  fh_.write_file("elsewhere/task.md", "# Someone else's notes\n");
  fh_.make_link(kBase + "brain/linked-brain", fh_.path("elsewhere"));
  // With 100000 bytes and 500 hours, the size and age are far past the limits used for brains, so
  // the link is the only reason for the item to be missing.
  fh_.set_time(kBase + "brain/linked-brain", hours_before(now, 500));
  EXPECT_TRUE(scan(false).items.empty());
}

TEST_F(AntigravityScannerTest, MakesSwarmWorktreeCandidates) {
  test_support::GitSandbox git;
  std::string repo = git.init_repo("repo");
  std::string saved = fh_.path(kBase + "worktrees/0123456789abcdef");
  // A real git worktree, from which the scan can find the parent repository. The plain folder
  // beside it has none and yields an empty parentRepo, but is still a candidate.
  std::string linked = git.add_worktree(repo, saved + "/linked", {"--detach"});
  std::string plain = fh_.make_folder(saved + "/plain");
  fh_.write_file(saved + "/notes.txt", "a file is no checkout");
  std::string missing = fh_.make_folder(kBase + "worktrees/lost");
  std::string lost = fh_.make_folder(missing + "/checkout");
  std::string pb_only = fh_.make_folder(kBase + "worktrees/pbconv1234");
  std::string pb_checkout = fh_.make_folder(pb_only + "/c");
  fh_.write_file(kBase + "worktrees/stray-file", "");
  fh_.write_sized_file(kBase + "conversations/0123456789abcdef.db", 10);
  fh_.write_sized_file(kBase + "conversations/pbconv1234.pb", 10);
  // One hour counts as recent and three hours do not, as the checks of active below show.
  const std::int64_t recent = hours_before(now, 1);
  const std::int64_t old = hours_before(now, 3);
  // The folder is three hours old but its conversation file only one, so the conversation is
  // active through the file. For pbconv1234 both times are old, and it stays inactive.
  fh_.set_time(saved, old);
  fh_.set_time(kBase + "conversations/0123456789abcdef.db", recent);  // counts in the activity
  fh_.set_time(missing, recent);
  fh_.set_time(pb_only, old);
  fh_.set_time(kBase + "conversations/pbconv1234.pb", old);

  SourceScanResult running = scan(true);
  // The four are linked, plain, lost/checkout and pbconv1234/c. The files notes.txt and
  // stray-file, one at each level, are not candidates.
  ASSERT_EQ(running.worktreeCandidates.size(), 4u);

  const WorktreeCandidate* l = find_candidate(running, linked);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->id, "agy-wt::" + path_key(linked));
  EXPECT_EQ(l->name, "linked");
  // The note shows only the first eight characters of the conversation's name, while sessionId
  // keeps all of it.
  EXPECT_EQ(l->note, "Swarm/worktree da conversa 01234567 (conversa salva)");
  EXPECT_EQ(l->sessionId, "0123456789abcdef");
  EXPECT_EQ(l->parentRepo, repo);
  EXPECT_TRUE(l->active);
  EXPECT_EQ(l->activeReason, "Antigravity em execução com conversa recente");
  EXPECT_FALSE(l->orphan);
  EXPECT_EQ(l->app, AppKind::kAntigravity);
  EXPECT_EQ(running.parentRepos, (std::set<std::string>{repo}));

  const WorktreeCandidate* p = find_candidate(running, plain);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->parentRepo, std::nullopt);
  EXPECT_TRUE(p->active);  // the whole conversation is active

  const WorktreeCandidate* o = find_candidate(running, lost);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->orphan);
  EXPECT_EQ(o->note, "Swarm/worktree da conversa lost (conversa ausente)");
  // Being an orphan does not exclude being active: without a conversation file the recent time of
  // the folder is enough while the application runs.
  EXPECT_TRUE(o->active);

  const WorktreeCandidate* pb = find_candidate(running, pb_checkout);
  ASSERT_NE(pb, nullptr);
  EXPECT_FALSE(pb->orphan);
  EXPECT_EQ(pb->note, "Swarm/worktree da conversa pbconv12 (conversa salva)");
  EXPECT_FALSE(pb->active);  // three hours idle
  EXPECT_EQ(pb->activeReason, std::nullopt);

  SourceScanResult idle = scan(false);
  // Nothing on disk has changed, so the missing process alone makes the same checkout inactive.
  EXPECT_FALSE(find_candidate(idle, linked)->active);
  EXPECT_EQ(find_candidate(idle, linked)->activeReason, std::nullopt);
}

TEST_F(AntigravityScannerTest, PrefersTheDbFileAndCountsEveryActivityTime) {
  const std::string conv = fh_.path(kBase + "conversations");
  std::string folder = fh_.make_folder(kBase + "brain/abc");
  fh_.write_sized_file(conv + "/abc.db", 1);
  fh_.write_sized_file(conv + "/abc.pb", 1);
  // Both files exist for abc and the .db one wins. For abd there is nothing until its .pb file is
  // written below, which is then found.
  EXPECT_EQ(find_conversation_file(conv, "abc"), conv + "/abc.db");
  EXPECT_EQ(find_conversation_file(conv, "abd"), std::nullopt);
  fh_.write_sized_file(conv + "/abd.pb", 1);
  EXPECT_EQ(find_conversation_file(conv, "abd"), conv + "/abd.pb");

  fh_.write_sized_file(conv + "/abc.db-wal", 1);
  fh_.write_sized_file(conv + "/abc.db-shm", 1);
  fh_.write_sized_file(folder + "/.system_generated/logs/transcript.jsonl", 1);
  fh_.write_sized_file(folder + "/.system_generated/logs/transcript_full.jsonl", 1);
  const std::string timed[] = {conv + "/abc.db",
                               conv + "/abc.db-wal",
                               conv + "/abc.db-shm",
                               folder + "/.system_generated/logs/transcript.jsonl",
                               folder + "/.system_generated/logs/transcript_full.jsonl",
                               folder};
  // Each of the six paths takes a turn as the newest, at 5000 against 1000 for the rest. The
  // result must be the latest of all, so leaving one out of the calculation would return 1000 in
  // its turn.
  for (const std::string& latest : timed) {
    for (const std::string& p : timed) fh_.set_time(p, 1000);
    fh_.set_time(latest, 5000);
    EXPECT_EQ(antigravity_last_activity(conv, "abc", conv + "/abc.db", folder), 5000) << latest;
  }
  fh_.set_time(conv + "/abc.db", 5000);
  for (const std::string& p : timed) fh_.set_time(p, 1000);
  // The .db file is now the newest at 6000, but no conversation file is passed in, so the answer
  // stays at the 1000 of the others.
  fh_.set_time(conv + "/abc.db", 6000);
  EXPECT_EQ(antigravity_last_activity(conv, "abc", std::nullopt, folder), 1000)
      << "a conversation file not given does not count";
  // With none of the paths on disk the activity is 0, not an error.
  EXPECT_EQ(antigravity_last_activity(conv, "none", std::nullopt, fh_.path("missing")), 0);
}

TEST_F(AntigravityScannerTest, ParsesTheFirstHeadingLine) {
  struct Row {
    const char* name;
    const char* text;
    std::optional<std::string> heading;
  };
  // A heading is a line with one # followed by white space, so "## Sub" and "#NoSpace" are passed
  // over. The first such line decides: if it is empty or says only "task" in any case, the result
  // is empty and later headings are not tried. "tasks" differs from that word and is a name.
  const Row rows[] = {
      {"plain", "# Title\nbody", "Title"},
      {"blanks around", "  #  Fix the  login flow  \r\n", "Fix the  login flow"},
      {"repeated hashes", "# # # Deep", "Deep"},
      {"later line", "intro\n## Sub\n#NoSpace\n# Real\n# Second", "Real"},
      {"task is no name", "# Task\n# Other", std::nullopt},
      {"TASK in capitals", "# TASK", std::nullopt},
      {"tasks is a name", "# tasks", "tasks"},
      {"empty heading", "#  \n# Later", std::nullopt},
      {"no heading", "just text\n##two", std::nullopt},
      {"empty text", "", std::nullopt},
      {"non-breaking space is white space", "\xC2\xA0# Title\xC2\xA0", "Title"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(parse_brain_heading(row.text), row.heading) << row.name;
  }
}

TEST_F(AntigravityScannerTest, NamesBrains) {
  const std::string id = "abcdefgh-1234";
  auto brain = [&](const std::string& name) { return fh_.make_folder(kBase + "brain/" + name); };
  std::string b;

  b = brain("plan");
  fh_.write_file(b + "/implementation_plan.md", "# task\n");
  fh_.write_file(b + "/walkthrough.md", "  #  Walk the dog  \n");
  fh_.write_file(b + "/task.md", "# From task\n");
  // The plan's heading is the bare word "task" and gives no name, so the next note is tried.
  // walkthrough.md is chosen although task.md has a heading too, which fixes the order of those
  // two. The bracket holds the first eight characters of the id.
  EXPECT_EQ(antigravity_brain_artifacts(b, id, true), "Brain: Walk the dog (abcdefgh)");

  b = brain("task-only");
  fh_.write_file(b + "/task.md", "# The task file\n");
  EXPECT_EQ(antigravity_brain_artifacts(b, id, true), "Brain: The task file (abcdefgh)");

  b = brain("long");
  // Sixty characters are cut to 48.
  fh_.write_file(b + "/walkthrough.md", "# " + std::string(60, 'x'));
  EXPECT_EQ(antigravity_brain_artifacts(b, id, true),
            "Brain: " + std::string(48, 'x') + " (abcdefgh)");

  b = brain("unreadable");
  // 0xFF is not valid UTF-8, so this note gives no heading even though the line begins like one.
  fh_.write_file(b + "/implementation_plan.md", "# Bad \xFF byte\n");
  // Just over 1 MiB in a single line; a note of this size is not used as a source of a name.
  fh_.write_file(b + "/walkthrough.md", "# " + std::string(1 << 20, 'y'));
  // Without a writer, an ordinary open for reading would block on this FIFO and hang the test.
  fh_.make_fifo(b + "/task.md");
  // No note gives a heading, so the first visible entry names the brain (one of the notes,
  // in listing order).
  EXPECT_TRUE(antigravity_brain_artifacts(b, id, true).starts_with("Brain abcdefgh ("));

  b = brain("listing");
  fh_.make_folder(b + "/.system_generated");
  fh_.make_folder(b + "/scratch");
  // The hidden folder and scratch are passed over, so this file names the brain. Its 44 characters
  // are cut to 36, which drops the extension as well.
  fh_.write_sized_file(b + "/" + std::string(40, 'm') + ".png", 1);
  EXPECT_EQ(antigravity_brain_artifacts(b, id, true),
            "Brain abcdefgh (" + std::string(36, 'm') + ")");
  // The flag makes no difference once an entry supplies the name; it changes the wording only when
  // nothing was found, as in the "bare" case.
  EXPECT_EQ(antigravity_brain_artifacts(b, id, false),
            "Brain abcdefgh (" + std::string(36, 'm') + ")");

  b = brain("bare");
  fh_.make_folder(b + "/.system_generated");
  fh_.make_folder(b + "/scratch");
  EXPECT_EQ(antigravity_brain_artifacts(b, id, true), "Brain: abcdefgh");
  EXPECT_EQ(antigravity_brain_artifacts(b, id, false), "Brain órfão: abcdefgh");

  b = brain("short-heading");
  fh_.write_file(b + "/task.md", "# ab");
  // "Brain: ab (abcdefgh)" has 20 characters and is replaced by the orphan name, while "Brain: abc
  // (abcdefgh)" with 21 is kept. The same heading with the id xyz gives only 16 and is replaced
  // too, so the whole name is what counts, not the heading. With the flag true the short name
  // stands.
  EXPECT_EQ(antigravity_brain_artifacts(b, "abcdefgh", false), "Brain órfão: abcdefgh");
  EXPECT_EQ(antigravity_brain_artifacts(b, "abcdefgh", true), "Brain: ab (abcdefgh)");
  fh_.write_file(b + "/task.md", "# abc");
  EXPECT_EQ(antigravity_brain_artifacts(b, "abcdefgh", false), "Brain: abc (abcdefgh)");
  EXPECT_EQ(antigravity_brain_artifacts(b, "xyz", false), "Brain órfão: xyz");
}

TEST_F(AntigravityScannerTest, TurnsBrainsIntoItemsBySizeAgeAndActivity) {
  const std::string conv = kBase + "conversations/";
  struct Brain {
    const char* name;
    std::uint64_t bytes;
    double idle_hours;
    bool conversation;
  };
  // The first two differ by one byte around the 10240 limit, which a brain must exceed to be
  // listed as active. The third and the last lie on either side of the age limit.
  const Brain brains[] = {
      {"active-big", 10241, 1, true},
      {"active-exact", 10240, 1, true},
      {"orphan-old", 20000, kAntigravityStale, false},
      {"saved-old", 20000, 100, true},
      {"young", 50000, kAntigravityStale - 0.01, false},
  };
  for (const Brain& b : brains) {
    std::string folder = fh_.make_folder(kBase + "brain/" + b.name);
    fh_.write_sized_file(folder + "/media.bin", b.bytes);
    if (b.conversation) fh_.write_sized_file(conv + b.name + ".db", 1);
  }
  fh_.write_file(kBase + "brain/a-file", "not a brain");
  // A second loop, because writing files in the first one gives them and their folders fresh
  // times. The conversation file is set as well, since a newer time on it would count as activity.
  for (const Brain& b : brains) {
    fh_.set_tree_time(kBase + "brain/" + b.name, hours_before(now, b.idle_hours));
    if (b.conversation) fh_.set_time(conv + b.name + ".db", hours_before(now, b.idle_hours));
  }

  SourceScanResult r = scan(true);
  // active-big, orphan-old and saved-old are left. active-exact is too small, young is not old
  // enough, and a-file is not a folder.
  ASSERT_EQ(r.items.size(), 3u);
  ASSERT_EQ(r.activeSessions.size(), 1u);

  const ScanItem* active = find_antigravity_item(r, fh_.path(kBase + "brain/active-big"));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active->id, "agy-brain::" + path_key(active->path));
  EXPECT_EQ(active->impactCode, "active_session");
  EXPECT_EQ(active->riskLevel, RiskLevel::kProtectedActive);
  EXPECT_EQ(active->sessionState, SessionState::kActive);
  // An active brain is listed so that it can be seen, but it is not selected automatically, unlike
  // the two old ones below.
  EXPECT_FALSE(active->safeToAutoSelect);
  EXPECT_EQ(active->sessionNote, "Sessão Antigravity ativa neste momento");
  EXPECT_EQ(active->activeReason, "Antigravity em execução com conversa recente");
  EXPECT_EQ(active->sizeBytes, 10241u);
  EXPECT_EQ(active->sessionId, "active-big");
  // The name is built from the first eight characters of "active-big" and the only visible entry,
  // since no note gives a heading.
  EXPECT_EQ(active->name, "Brain active-b (media.bin)");
  EXPECT_EQ(active->category, ItemCategory::kSessionData);
  const ActiveSession& session = r.activeSessions[0];
  EXPECT_EQ(session.sessionId, "active-big");
  EXPECT_EQ(session.pid, std::nullopt);
  EXPECT_EQ(session.cwd, active->path);
  EXPECT_EQ(session.name, active->name);
  EXPECT_EQ(session.status, "active");
  EXPECT_TRUE(session.isRunning);

  EXPECT_EQ(find_antigravity_item(r, fh_.path(kBase + "brain/active-exact")), nullptr);
  EXPECT_EQ(find_antigravity_item(r, fh_.path(kBase + "brain/young")), nullptr);

  const ScanItem* orphan = find_antigravity_item(r, fh_.path(kBase + "brain/orphan-old"));
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->impactCode, "orphaned_brain");
  EXPECT_EQ(orphan->riskLevel, RiskLevel::kSafeZeroLoss);
  EXPECT_EQ(orphan->sessionState, SessionState::kOrphaned);
  EXPECT_TRUE(orphan->safeToAutoSelect);
  EXPECT_EQ(orphan->sessionNote,
            "Pasta brain órfã sem arquivo de conversa (.db/.pb) correspondente");
  EXPECT_EQ(orphan->activeReason, std::nullopt);

  const ScanItem* saved = find_antigravity_item(r, fh_.path(kBase + "brain/saved-old"));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->impactCode, "inactive_session");
  EXPECT_EQ(saved->riskLevel, RiskLevel::kHistoryOld);
  EXPECT_EQ(saved->sessionState, SessionState::kInactiveSession);
  EXPECT_TRUE(saved->safeToAutoSelect);
  EXPECT_EQ(saved->sessionNote, "Artefatos/mídia locais de conversa antiga do Antigravity");
  EXPECT_EQ(saved->lastModifiedEpoch, hours_before(now, 100));
  // An exact value is possible because the file time and the scan both use the fixture's now.
  EXPECT_DOUBLE_EQ(saved->ageHours, 100.0);

  // Not running: the recent brains are neither active nor old enough.
  SourceScanResult idle = scan(false);
  // Without the process, active-big is merely one hour old, far below 48, and drops out.
  // orphan-old and saved-old do not depend on the flag.
  EXPECT_EQ(idle.items.size(), 2u);
  EXPECT_TRUE(idle.activeSessions.empty());
}

TEST_F(AntigravityScannerTest, ProposesCachesAndDetectsItsFolders) {
  fh_.make_folder(kBase);
  // This is the folder that the fixture passes to the scan as roaming() + "/Antigravity", as the
  // second detected path confirms.
  fh_.make_folder(".config/Antigravity");
  SourceScanResult r = scan(true);
  ASSERT_EQ(r.detectedPaths.size(), 2u);
  EXPECT_EQ(r.detectedPaths[0].second, fh_.path(".gemini/antigravity"));
  EXPECT_EQ(r.detectedPaths[1].second, fh_.roaming() + "/Antigravity");
  std::vector<std::string> names;
  for (const FolderCandidate& c : r.folderCandidates) names.push_back(c.name);
  // The first three names belong to the data folder and the other eight to the application root.
  // None of these subfolders was created, so candidates are proposed without being looked for on
  // disk.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "Antigravity Cache", "Antigravity Crashes", "Antigravity Scratch",
                       "Antigravity Cache", "Antigravity Code Cache", "Antigravity GPUCache",
                       "Antigravity DawnGraphiteCache", "Antigravity DawnWebGPUCache",
                       "Antigravity ShaderCache", "Antigravity Crashpad", "Antigravity logs"}));
  // Although the application runs, caches of the data folder are not locked; those of the
  // application root, from index 3 on, are.
  EXPECT_FALSE(r.folderCandidates[0].runningLock);
  EXPECT_EQ(r.folderCandidates[0].note, "Cache/temporários locais do Antigravity");
  EXPECT_EQ(r.folderCandidates[2].path, fh_.path(kBase + "scratch"));
  EXPECT_TRUE(r.folderCandidates[3].runningLock);
  EXPECT_EQ(r.folderCandidates[3].note, "Cache Electron/GPU/Logs do Antigravity");
  EXPECT_EQ(r.folderCandidates[4].path, fh_.roaming() + "/Antigravity/Code Cache");
  for (const FolderCandidate& c : r.folderCandidates) {
    EXPECT_EQ(c.app, AppKind::kAntigravity) << c.name;
    EXPECT_EQ(c.impactCode, "cache_regenerable") << c.name;
  }
}

TEST_F(AntigravityScannerTest, WithoutItsDataFolderStillScansTheApplicationRoot) {
  fh_.make_folder(".config/Antigravity");
  SourceScanResult r = scan(false);
  ASSERT_EQ(r.detectedPaths.size(), 1u);
  // Only the eight candidates of the application root are left, so index 0 is now the one that
  // stood at index 3 above. It is not locked because nothing runs.
  EXPECT_EQ(r.folderCandidates.size(), 8u);
  EXPECT_FALSE(r.folderCandidates[0].runningLock);
  EXPECT_TRUE(r.items.empty());

  // With both roots gone there is no folder to propose caches for.
  fh_.remove(fh_.roaming());
  EXPECT_TRUE(scan(false).folderCandidates.empty());
}

}  // namespace
}  // namespace quillmere
