/*
 * Runs scan_claude over a fake home that each test fills with files, folders and links, then
 * checks the sessions, items, folder candidates and repositories in the result. A session file
 * counts as live when its pid is in the process snapshot, and a live session's cwd or id then
 * protects the history and group items that belong to it. Items that are not live are judged by
 * whether their worktree still exists and by their age against the stale threshold. Tests write
 * content first, set modification times next and scan last, because a later write would reset the
 * times.
 */
#include "scanner/claude_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "files/path_key.h"
#include "scanner/claude_project_dir.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;
using test_support::hours_before;

// Threshold in hours, and inclusive: an inactive item aged exactly 48 hours is selected by
// default, one aged 47.99 hours is not.
constexpr double kClaudeStale = 48.0;

// The pointer refers into `r`, so the result must be kept in a variable that outlives it. Paths
// are compared as exact text, and null means the scan made no item for that path.
const ScanItem* find_claude_item(const SourceScanResult& r, const std::string& path) {
  for (const ScanItem& item : r.items) {
    if (item.path == path) return &item;
  }
  return nullptr;
}

// Null is an expected answer here, as several tests check that a file gave no session. The pointer
// is valid only as long as `r` is.
const ActiveSession* find_session(const SourceScanResult& r, const std::string& id) {
  for (const ActiveSession& s : r.activeSessions) {
    if (s.sessionId == id) return &s;
  }
  return nullptr;
}

std::vector<std::string> candidate_names(const SourceScanResult& r) {
  std::vector<std::string> names;
  for (const FolderCandidate& c : r.folderCandidates) names.push_back(c.name);
  return names;
}

class ClaudeScannerTest : public ::testing::Test {
 protected:
  // With the default snapshot no pid is listed, so no session counts as running. The roaming
  // folder feeds the four desktop cache candidates and the local logs folder feeds the "Claude
  // Desktop Logs" one.
  SourceScanResult scan(const ProcessSnapshot& snapshot = {}) {
    return scan_claude(fh_.home(), fh_.local(), {fh_.roaming() + "/Claude"},
                       {fh_.local() + "/Claude/logs"}, snapshot, kClaudeStale, now);
  }

  // The project-history folder the agent makes for a session working in `cwd`.
  std::string history_of(const std::string& cwd) {
    // Only the text of `cwd` is encoded, so it need not exist. That is how tests get histories for
    // worktrees and repositories that are gone.
    return fh_.make_folder(".claude/projects/" + encode_claude_project_dir(cwd));
  }

  FakeHome fh_;
  // Taken once per test and passed to the scan, so an age set with hours_before(now, 48) is still
  // exactly 48 hours when it is judged, however long the test has run.
  std::int64_t now = test_support::now_epoch();
};

// Two kinds of fault are kept apart. A file that is not one well-formed JSON object, or has no
// usable id, gives no session at all, while a field of the wrong type is only treated as absent
// and the session stays.
TEST_F(ClaudeScannerTest, ReadsSessionFilesStrictly) {
  const std::string sessions = ".claude/sessions/";
  fh_.write_file(
      sessions + "live.json",
      R"({"pid": 4242, "sessionId": "s-live", "cwd": "/w", "name": "n", "status": "busy"})");
  fh_.write_file(sessions + "dead.json", R"({"pid": 999, "sessionId": "s-dead"})");
  fh_.write_file(sessions + "zero.json", R"({"pid": 0, "sessionId": "s-zero"})");
  fh_.write_file(sessions + "float.json", R"({"pid": 4242.0, "sessionId": "s-float"})");
  fh_.write_file(sessions + "exponent.json", R"({"pid": 4242e0, "sessionId": "s-exp"})");
  fh_.write_file(sessions + "string.json", R"({"pid": "4242", "sessionId": "s-string"})");
  fh_.write_file(sessions + "negative.json", R"({"pid": -4242, "sessionId": "s-neg"})");
  // 4294971538 is 4294967296 + 4242, so keeping the low 32 bits leaves 4242, which is in the
  // snapshot, and the session counts as running.
  fh_.write_file(sessions + "wide.json", R"({"pid": 4294971538, "sessionId": "s-wide"})");
  fh_.write_file(sessions + "types.json",
                 R"({"sessionId": "s-types", "name": 5, "cwd": [], "status": 1})");
  fh_.write_file(sessions + "bom.json", "\xEF\xBB\xBF{\"pid\": 4242, \"sessionId\": \"s-bom\"}");
  fh_.write_file(sessions + "trailing.json", R"({"sessionId": "s-trailing"} x)");
  fh_.write_file(sessions + "spaces.json", " \n{\"sessionId\": \"s-spaces\"}\n\t");
  fh_.write_file(sessions + "latin1.json", "{\"sessionId\": \"s-\xE9\"}");
  fh_.write_file(sessions + "array.json", R"([{"sessionId": "s-array"}])");
  // This file and the next carry the live pid and a cwd but no usable id. They must add neither a
  // session nor a working-folder key, so "/no-id" and "/e" are missing from the key set checked at
  // the end.
  fh_.write_file(sessions + "no-id.json", R"({"pid": 4242, "cwd": "/no-id"})");
  fh_.write_file(sessions + "empty-id.json", R"({"pid": 4242, "sessionId": "", "cwd": "/e"})");
  fh_.write_file(sessions + "upper.JSON", R"({"sessionId": "s-upper"})");
  fh_.write_file(sessions + ".json", R"({"sessionId": "s-dot"})");
  fh_.write_file(sessions + "notes.txt", R"({"sessionId": "s-txt"})");
  // Opening a FIFO for reading normally blocks until a writer appears, so a scanner that opened
  // every name ending in .json would hang here instead of failing.
  fh_.make_fifo(sessions + "fifo.json");
  fh_.make_folder(sessions + "folder.json");
  // The padding alone is 1 << 20 bytes, so the JSON around it pushes the file just over 1 MiB. The
  // content is otherwise valid, which leaves size as the reason it is skipped.
  fh_.write_file(sessions + "huge.json",
                 "{\"sessionId\": \"s-huge\", \"pad\": \"" + std::string(1 << 20, 'x') + "\"}");

  ProcessSnapshot snapshot;
  snapshot.pids = {4242};
  SourceScanResult r = scan(snapshot);

  struct Row {
    const char* name;
    const char* id;
    bool present;
    std::optional<std::uint32_t> pid;
    bool running;
  };
  const Row rows[] = {
      {"live pid", "s-live", true, 4242, true},
      {"pid not in snapshot", "s-dead", true, 999, false},
      {"pid 0 is never live", "s-zero", true, 0, false},
      {"pid with a fraction is absent", "s-float", true, std::nullopt, false},
      {"pid with an exponent is absent", "s-exp", true, std::nullopt, false},
      {"pid in a string is absent", "s-string", true, std::nullopt, false},
      {"negative pid is absent", "s-neg", true, std::nullopt, false},
      {"wide pid keeps its low 32 bits", "s-wide", true, 4242, true},
      {"wrong types are absent", "s-types", true, std::nullopt, false},
      {"white space around the value", "s-spaces", true, std::nullopt, false},
      {"byte-order mark", "s-bom", false, std::nullopt, false},
      {"trailing characters", "s-trailing", false, std::nullopt, false},
      {"invalid UTF-8", "s-\xE9", false, std::nullopt, false},
      {"not an object", "s-array", false, std::nullopt, false},
      {"capital extension", "s-upper", false, std::nullopt, false},
      {"only an extension", "s-dot", false, std::nullopt, false},
      {"other extension", "s-txt", false, std::nullopt, false},
      {"over 1 MiB", "s-huge", false, std::nullopt, false},
  };
  for (const Row& row : rows) {
    const ActiveSession* s = find_session(r, row.id);
    // A mismatch ends the test here, so a null that gets past this line belongs to a row that
    // expects no session, and the loop moves on.
    ASSERT_EQ(s != nullptr, row.present) << row.name;
    if (!s) continue;
    EXPECT_EQ(s->pid, row.pid) << row.name;
    EXPECT_EQ(s->isRunning, row.running) << row.name;
    EXPECT_EQ(s->app, AppKind::kClaude) << row.name;
    EXPECT_EQ(s->appLabel, "Claude") << row.name;
  }
  // Ten is the number of rows marked present. The total also catches sessions from files that have
  // no row, such as the two without an id, the FIFO and the folder.
  EXPECT_EQ(r.activeSessions.size(), 10u);

  const ActiveSession* live = find_session(r, "s-live");
  EXPECT_EQ(live->cwd, "/w");
  EXPECT_EQ(live->name, "n");
  EXPECT_EQ(live->status, "busy");
  // Wrongly typed name and cwd become empty optionals, but status is a plain string and falls back
  // to "unknown".
  const ActiveSession* types = find_session(r, "s-types");
  EXPECT_EQ(types->name, std::nullopt);
  EXPECT_EQ(types->cwd, std::nullopt);
  EXPECT_EQ(types->status, "unknown");

  // Only live sessions with a sessionId give working-folder keys.
  EXPECT_EQ(r.liveClaudeCwdKeys, (std::set<std::string>{path_key("/w")}));
}

TEST_F(ClaudeScannerTest, ParsesSessionFilesAsOneStrictValue) {
  EXPECT_EQ(parse_claude_session_file("{} {}"), std::nullopt);
  EXPECT_EQ(parse_claude_session_file(""), std::nullopt);
  EXPECT_EQ(parse_claude_session_file("{\"sessionId\": \"a\""), std::nullopt);
  // A bare number is valid JSON, so parsing succeeds with default fields. Dropping such a file is
  // left to the scan, which makes no session from an empty sessionId.
  std::optional<ClaudeSessionFile> number = parse_claude_session_file("7");
  ASSERT_TRUE(number.has_value());
  EXPECT_EQ(number->sessionId, "");
  EXPECT_EQ(number->status, "unknown");
  // When a key is repeated the last value wins: "a" is read first and "b" replaces it.
  std::optional<ClaudeSessionFile> repeated =
      parse_claude_session_file(R"({"sessionId": "a", "sessionId": "b"})");
  ASSERT_TRUE(repeated.has_value());
  EXPECT_EQ(repeated->sessionId, "b");
}

// Three questions settle each history, in this order of strength: is a live session working in the
// worktree, is the worktree gone, and is the history old enough. Each row varies one of these to
// show which answer prevails.
TEST_F(ClaudeScannerTest, ClassifiesWorktreeProjectHistories) {
  std::string repo = fh_.make_folder("work/repo");
  std::string kept = fh_.make_folder("work/repo/.claude/worktrees/kept");
  std::string fresh = fh_.make_folder("work/repo/.claude/worktrees/fresh");
  std::string live = fh_.make_folder("work/repo/.claude/worktrees/live");
  std::string gone = repo + "/.claude/worktrees/gone";
  std::string gone_live = repo + "/.claude/worktrees/gone-live";
  std::string h_kept = history_of(kept);
  std::string h_at = history_of(repo + "/.claude/worktrees/at");
  fh_.make_folder("work/repo/.claude/worktrees/at");
  std::string h_fresh = history_of(fresh);
  std::string h_live = history_of(live);
  std::string h_gone = history_of(gone);
  std::string h_gone_live = history_of(gone_live);
  std::string h_no_repo = history_of(fh_.path("elsewhere/repo/.claude/worktrees/x"));
  // The two files lie at different depths, so the expected 300 + 200 = 500 bytes shows that sizes
  // are summed through subfolders.
  fh_.write_sized_file(h_kept + "/log.jsonl", 300);
  fh_.write_sized_file(h_kept + "/sub/more.jsonl", 200);
  // Neither this folder nor the plain file below may become an item. The exact item count further
  // down is what checks that.
  fh_.make_folder(".claude/projects/" + encode_claude_project_dir(repo));  // no marker
  fh_.write_file(".claude/projects/" + encode_claude_project_dir(kept) + "-file", "x");  // a file

  const std::int64_t old = hours_before(now, 100);
  // Times are set after the files are in place, because creating an entry updates the modification
  // time of the folder that holds it.
  fh_.set_tree_time(h_kept, old);
  fh_.set_time(h_at, hours_before(now, kClaudeStale));
  // 0.01 hours is 36 seconds, which puts this history just under the threshold, next to the one
  // set exactly on it.
  fh_.set_time(h_fresh, hours_before(now, kClaudeStale - 0.01));
  fh_.set_time(h_live, old);
  // Half an hour old, yet still selected by default: once the worktree is gone, age no longer
  // holds the history back.
  fh_.set_time(h_gone, hours_before(now, 0.5));
  fh_.set_time(h_gone_live, old);

  fh_.write_file(".claude/sessions/a.json",
                 R"({"pid": 77, "sessionId": "sa", "cwd": ")" + live + R"("})");
  // This session's cwd no longer exists on disk, but its process runs. The live session must win
  // over the missing worktree, or a history in use would be offered for removal.
  fh_.write_file(".claude/sessions/b.json",
                 R"({"pid": 78, "sessionId": "sb", "cwd": ")" + gone_live + R"("})");
  ProcessSnapshot snapshot;
  snapshot.pids = {77, 78};
  SourceScanResult r = scan(snapshot);

  struct Row {
    const char* name;
    std::string history;
    SessionState state;
    RiskLevel risk;
    const char* impact;
    bool safe;
  };
  // State, risk and impact are the same for old and fresh inactive histories. Only the default
  // selection changes with age.
  const Row rows[] = {
      {"existing, old", h_kept, SessionState::kInactiveSession, RiskLevel::kHistoryOld,
       "inactive_session", true},
      {"existing, exactly stale", h_at, SessionState::kInactiveSession, RiskLevel::kHistoryOld,
       "inactive_session", true},
      {"existing, fresh", h_fresh, SessionState::kInactiveSession, RiskLevel::kHistoryOld,
       "inactive_session", false},
      {"live cwd", h_live, SessionState::kActive, RiskLevel::kProtectedActive, "active_session",
       false},
      {"worktree gone, fresh", h_gone, SessionState::kOrphaned, RiskLevel::kSafeZeroLoss,
       "orphaned_session", true},
      {"worktree gone, live cwd", h_gone_live, SessionState::kActive, RiskLevel::kProtectedActive,
       "active_session", false},
      {"repository gone", h_no_repo, SessionState::kOrphaned, RiskLevel::kSafeZeroLoss,
       "orphaned_session", true},
  };
  // Checking the count before the lookups shows that there are no items beyond the rows.
  ASSERT_EQ(r.items.size(), std::size(rows));
  for (const Row& row : rows) {
    const ScanItem* item = find_claude_item(r, row.history);
    ASSERT_NE(item, nullptr) << row.name;
    EXPECT_EQ(item->id, "claude-proj::" + path_key(row.history)) << row.name;
    EXPECT_EQ(item->sessionState, row.state) << row.name;
    EXPECT_EQ(item->riskLevel, row.risk) << row.name;
    EXPECT_EQ(item->impactCode, row.impact) << row.name;
    EXPECT_EQ(item->safeToAutoSelect, row.safe) << row.name;
    EXPECT_EQ(item->category, ItemCategory::kSessionData) << row.name;
    EXPECT_EQ(item->activeReason.has_value(), row.state == SessionState::kActive) << row.name;
  }

  const ScanItem* k = find_claude_item(r, h_kept);
  EXPECT_EQ(k->name, "Claude worktree session: kept");
  EXPECT_EQ(k->sessionId, "kept");
  EXPECT_EQ(k->sizeBytes, 500u);
  EXPECT_EQ(k->lastModifiedEpoch, old);
  EXPECT_DOUBLE_EQ(k->ageHours, 100.0);
  EXPECT_EQ(k->parentRepo, repo);
  EXPECT_EQ(k->sessionNote, "Session history for " + kept);

  const ScanItem* g = find_claude_item(r, h_gone);
  EXPECT_EQ(g->sessionNote, "Original worktree no longer exists (" + gone + ")");
  EXPECT_EQ(g->sizeBytes, 0u);
  const ScanItem* gl = find_claude_item(r, h_gone_live);
  EXPECT_EQ(gl->sessionNote, "Original worktree no longer exists (" + gone_live + ")");
  EXPECT_EQ(gl->activeReason, "Active Claude PID in this worktree");

  // The item still names a parent repository, worked out from the folder name, although nothing
  // exists there. The result's parentRepos holds only the repository that is on disk, and holds it
  // once although six histories lead to it.
  const ScanItem* nr = find_claude_item(r, h_no_repo);
  EXPECT_EQ(nr->parentRepo, fh_.path("elsewhere/repo"));
  EXPECT_EQ(r.parentRepos, (std::set<std::string>{repo}));
}

// Here "-", "." and "_" in real names all encode to a dash, so the worktree and the repository can
// be found only by searching the disk for names that fit.
TEST_F(ClaudeScannerTest, FindsRepositoriesAndWorktreesWhosePathsHoldDashesAndDots) {
  std::string repo = fh_.make_folder("work/my-app.v2");
  std::string worktree = fh_.make_folder("work/my-app.v2/.claude/worktrees/fix_login.2");
  // A worktree that is gone cannot be found itself, so its repository has to be found from the
  // part of the name before the worktree marker.
  std::string gone = repo + "/.claude/worktrees/old-one";
  std::string live_gone = repo + "/.claude/worktrees/live-one";
  std::string h_existing = history_of(worktree);
  std::string h_gone = history_of(gone);
  std::string h_live_gone = history_of(live_gone);
  fh_.set_time(h_existing, hours_before(now, 1));
  fh_.set_time(h_gone, hours_before(now, 1));
  fh_.write_file(".claude/sessions/s.json",
                 R"({"pid": 9, "sessionId": "s", "cwd": ")" + live_gone + R"("})");
  ProcessSnapshot snapshot;
  snapshot.pids = {9};
  SourceScanResult r = scan(snapshot);

  // The fixed decoding points at .../work/my/app/v2, which does not exist.
  ASSERT_FALSE(std::filesystem::exists(decode_claude_project_dir(encode_claude_project_dir(repo))));

  const ScanItem* existing = find_claude_item(r, h_existing);
  ASSERT_NE(existing, nullptr);
  EXPECT_EQ(existing->sessionState, SessionState::kInactiveSession);
  EXPECT_EQ(existing->riskLevel, RiskLevel::kHistoryOld);
  EXPECT_FALSE(existing->safeToAutoSelect);
  EXPECT_EQ(existing->parentRepo, repo);
  EXPECT_EQ(existing->sessionNote, "Session history for " + worktree);
  // The id is taken from the encoded folder name, so "fix_login.2" shows up as "fix-login-2",
  // while the note above gives the real path.
  EXPECT_EQ(existing->sessionId, "fix-login-2");

  // Orphaned describes the worktree alone: its repository still exists and must be reported with
  // its dashes and dot intact.
  const ScanItem* orphan = find_claude_item(r, h_gone);
  ASSERT_NE(orphan, nullptr);
  EXPECT_EQ(orphan->sessionState, SessionState::kOrphaned);
  EXPECT_EQ(orphan->parentRepo, repo);

  // The live session's cwd is gone and decodes lossily, but encodes to the folder name.
  const ScanItem* live = find_claude_item(r, h_live_gone);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->sessionState, SessionState::kActive);
  EXPECT_FALSE(live->safeToAutoSelect);

  EXPECT_EQ(r.parentRepos, (std::set<std::string>{repo}));
}

TEST_F(ClaudeScannerTest, TakesTheRepositoryFromTheWorktreeFoundWhenTheDecodingHitsAnother) {
  fh_.make_folder("work/my/app");  // where "my-app" decodes to: exists, but is not the repository
  // Checking that the decoded path exists is not enough here, since work/my/app is a real folder
  // too. Only the worktree found on disk under work/my-app tells which repository is meant.
  std::string repo = fh_.make_folder("work/my-app");
  std::string worktree = fh_.make_folder("work/my-app/.claude/worktrees/w1");
  std::string history = history_of(worktree);
  SourceScanResult r = scan();
  const ScanItem* item = find_claude_item(r, history);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->sessionState, SessionState::kInactiveSession);
  EXPECT_EQ(item->parentRepo, repo);
  EXPECT_EQ(r.parentRepos, (std::set<std::string>{repo}));
}

// A project-history name brings its repository into the scan only when the repository is
// reached without a link below the home (or below "/" outside it): a planted name cannot send
// the scan through a link in the home to someone else's worktrees.
TEST_F(ClaudeScannerTest, BringsInNoRepositoryReachedThroughALink) {
  const std::string outside = fh_.make_folder(fh_.root() + "/elsewhere/victim");
  fh_.make_folder(outside + "/.claude/worktrees/w1");
  // The two links test different places: "lnk" is itself the repository folder, while "work-link"
  // stands above it and is crossed on the way to "victim".
  fh_.make_link("lnk", outside);
  fh_.make_link("work-link", fh_.root() + "/elsewhere");
  // The control case: also outside the home but reached through real folders only, so a refusal in
  // the other cases comes from the link and not from the location.
  const std::string real = fh_.make_folder(fh_.root() + "/other/repo");
  fh_.make_folder(real + "/.claude/worktrees/w1");
  struct Case {
    const char* name;
    std::string worktree;  // the working folder the history is named after
    bool brought_in;
  };
  const Case cases[] = {
      {"a link in the home", fh_.home() + "/lnk/.claude/worktrees/w1", false},
      {"a link the search walks through", fh_.home() + "/work-link/victim/.claude/worktrees/w1",
       false},
      {"a real folder outside the home", real + "/.claude/worktrees/w1", true},
  };
  // Each case makes its history, scans and removes it again, so the next scan sees one history
  // only. The checks below use the stored result and do not need the folder.
  for (const Case& c : cases) {
    const std::string history = history_of(c.worktree);
    SourceScanResult r = scan();
    fh_.remove(history);
    // The history gives an item in every case. The link rule limits only which repositories join
    // the scan, not which histories are listed.
    const ScanItem* item = find_claude_item(r, history);
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->category, ItemCategory::kSessionData) << c.name;
    EXPECT_EQ(r.parentRepos.size(), c.brought_in ? 1u : 0u) << c.name;
    // The body runs only for the case that brings a repository in, and then the path must be the
    // real folder.
    for (const std::string& repo : r.parentRepos) {
      EXPECT_EQ(repo, real) << c.name;
    }
  }
}

TEST_F(ClaudeScannerTest, SplitsTheFolderNameAtTheFirstMarker) {
  std::string repo = fh_.make_folder("work/repo");
  std::string worktrees = fh_.make_folder("work/repo/.claude/worktrees");
  std::string prefix = encode_claude_project_dir(repo);
  // The part after the first marker is "a--claude-worktrees-b", yet the expected id is just "a":
  // the text from the second marker on is dropped. Folder "a" is created below, so the item is
  // inactive and not orphaned.
  std::string twice =
      fh_.make_folder(".claude/projects/" + prefix + "--claude-worktrees-a--claude-worktrees-b");
  std::string at_end = fh_.make_folder(".claude/projects/" + prefix + "--claude-worktrees-");
  fh_.make_folder("work/repo/.claude/worktrees/a");
  SourceScanResult r = scan();

  const ScanItem* t = find_claude_item(r, twice);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->sessionId, "a");
  EXPECT_EQ(t->name, "Claude worktree session: a");
  EXPECT_EQ(t->sessionState, SessionState::kInactiveSession);

  // Nothing after the marker: W is the worktrees folder itself, which exists.
  const ScanItem* e = find_claude_item(r, at_end);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->sessionId, "");
  EXPECT_EQ(e->name, "Claude worktree session: ");
  EXPECT_EQ(e->sessionState, SessionState::kInactiveSession);

  // Only the worktrees folder goes away; the history folders stay. The second scan therefore still
  // has the item, now orphaned, and its note ends in "/" because the empty name is joined after
  // the slash.
  fh_.remove(worktrees);
  SourceScanResult without = scan();
  EXPECT_EQ(find_claude_item(without, at_end)->sessionState, SessionState::kOrphaned);
  EXPECT_EQ(find_claude_item(without, at_end)->sessionNote,
            "Original worktree no longer exists (" + worktrees + "/)");
}

// Group items belong to a session by their name, which is the session id, and not by a working
// folder. They come from three folders, each with its own label, and an entry may be a file or a
// folder.
TEST_F(ClaudeScannerTest, MakesSessionGroupItems) {
  const std::string uuid = "0b3f2c1a-9d4e-4f4e-a1b2-c3d4e5f6a7b8";
  std::string history = fh_.make_folder(".claude/file-history/" + uuid);
  fh_.write_sized_file(".claude/file-history/" + uuid + "/v1", 40);
  // An empty folder and an empty file hold no bytes to win back, so neither may give an item.
  std::string empty = fh_.make_folder(".claude/session-env/empty-session");
  std::string zero_file = fh_.write_sized_file(".claude/session-env/zero", 0);
  std::string env = fh_.write_sized_file(".claude/session-env/s-live", 7);
  // Thirteen two-byte letters and then "-tail". The shown name keeps 12 characters, which here are
  // 24 bytes; a cut at 12 bytes would leave only six letters.
  const std::string accented =
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9-tail";
  std::string task = fh_.write_sized_file(".claude/tasks/" + accented, 3);
  std::string short_task = fh_.write_sized_file(".claude/tasks/abc", 5);
  fh_.set_time(history, hours_before(now, kClaudeStale));
  fh_.set_time(task, hours_before(now, 1));
  fh_.set_time(short_task, hours_before(now, 100));
  // Old enough to be selected by default, so only the live session named "s-live" keeps this entry
  // protected.
  fh_.set_time(env, hours_before(now, 100));
  fh_.write_file(".claude/sessions/live.json", R"({"pid": 5, "sessionId": "s-live"})");
  ProcessSnapshot snapshot;
  snapshot.pids = {5};
  SourceScanResult r = scan(snapshot);

  EXPECT_EQ(find_claude_item(r, empty), nullptr);
  EXPECT_EQ(find_claude_item(r, zero_file), nullptr);
  // Four items remain of the six entries made: the file history, the session environment of
  // "s-live" and the two tasks.
  ASSERT_EQ(r.items.size(), 4u);

  const ScanItem* h = find_claude_item(r, history);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->id, "claude-sess::" + path_key(history));
  // The first 12 characters of the id, counting its dash: eight, the dash, then three. The
  // sessionId field keeps the id in full.
  EXPECT_EQ(h->name, "File History Claude: 0b3f2c1a-9d4");
  EXPECT_EQ(h->sessionId, uuid);
  EXPECT_EQ(h->sizeBytes, 40u);
  EXPECT_EQ(h->sessionState, SessionState::kInactiveSession);
  EXPECT_EQ(h->riskLevel, RiskLevel::kHistoryOld);
  EXPECT_EQ(h->impactCode, "inactive_session");
  EXPECT_EQ(h->sessionNote, "Sessão encerrada sem processo ativo");
  EXPECT_TRUE(h->safeToAutoSelect);  // exactly the threshold
  EXPECT_EQ(h->parentRepo, std::nullopt);

  const ScanItem* t = find_claude_item(r, task);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->name, "Tasks Claude: " + accented.substr(0, 24));
  EXPECT_EQ(t->sessionId, accented);
  EXPECT_FALSE(t->safeToAutoSelect);  // fresh
  EXPECT_EQ(find_claude_item(r, short_task)->name, "Tasks Claude: abc");

  const ScanItem* live = find_claude_item(r, env);
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live->name, "Session Env Claude: s-live");
  EXPECT_EQ(live->sessionState, SessionState::kActive);
  EXPECT_EQ(live->riskLevel, RiskLevel::kProtectedActive);
  EXPECT_EQ(live->impactCode, "active_session");
  EXPECT_EQ(live->sessionNote, "Sessão em execução");
  EXPECT_EQ(live->activeReason, "PID ativo em ~/.claude/sessions");
  EXPECT_FALSE(live->safeToAutoSelect);

  // Items keep the order: file-history, session-env, tasks.
  std::vector<std::string> order;
  // Four letters are enough to tell the groups apart and make both tasks read "Task", so the order
  // in which the folder lists those two does not matter.
  for (const ScanItem& item : r.items) order.push_back(item.name.substr(0, 4));
  EXPECT_EQ(order, (std::vector<std::string>{"File", "Sess", "Task", "Task"}));
}

// Project histories and session groups are taken only from real folders: a link there would be
// measured through and then removed as the link alone.
TEST_F(ClaudeScannerTest, EntriesThatAreLinksAreNoItems) {
  // The worktree behind this name does not exist, but the history is a real folder, so it is the
  // one entry that must give an item.
  std::string real = history_of(fh_.path("gone/.claude/worktrees/real"));
  fh_.write_sized_file(real + "/log", 10);
  // The links lead to this large file, or to the folder holding it, so an item made through one of
  // them would not be dropped for being empty.
  fh_.write_sized_file("elsewhere/big", 50000);
  fh_.make_link(
      ".claude/projects/" + encode_claude_project_dir(fh_.path("gone/.claude/worktrees/l")),
      fh_.path("elsewhere"));
  fh_.make_link(".claude/file-history/linked-session", fh_.path("elsewhere"));
  fh_.make_link(".claude/tasks/linked-file", fh_.path("elsewhere/big"));

  SourceScanResult r = scan();
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0].path, real);
}

TEST_F(ClaudeScannerTest, ProposesCachesAndStorePackages) {
  fh_.make_folder(".claude");
  fh_.make_folder(".local/share/Packages/Claude_pzs8sxrjxfjjc");
  // The match is on the prefix "Claude_" with its capital letter: the bare prefix and a plain file
  // count, "claude_x" does not. Three of the four entries are therefore taken.
  fh_.make_folder(".local/share/Packages/Claude_");
  fh_.make_folder(".local/share/Packages/claude_x");
  fh_.write_file(".local/share/Packages/Claude_file", "not a folder, still counted");
  ProcessSnapshot snapshot;
  // Marks the desktop app as running, which locks the log and store candidates but not the shell
  // snapshots.
  snapshot.claude = true;
  SourceScanResult r = scan(snapshot);

  std::vector<std::string> names = candidate_names(r);
  // Three candidates under .claude, one local log folder, four roaming caches and four for each of
  // the three store packages make 20. Stopping on a wrong count also keeps the iterator ranges
  // below within bounds.
  ASSERT_EQ(names.size(), 3u + 1u + 4u + 3u * 4u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 8),
            (std::vector<std::string>{"Claude Shell Snapshots", "Claude Cache", "Claude Telemetry",
                                      "Claude Desktop Logs", "Claude AppData Cache",
                                      "Claude Code Cache", "Claude GPU Cache", "Claude Logs"}));
  // Names do not say which package they belong to, so checking the first group of four works
  // whichever package is listed first.
  EXPECT_EQ(std::vector<std::string>(names.begin() + 8, names.begin() + 12),
            (std::vector<std::string>{"Claude Store Cache", "Claude Store Code Cache",
                                      "Claude Store GPUCache", "Claude Store logs"}));

  const FolderCandidate& shell = r.folderCandidates[0];
  EXPECT_EQ(shell.path, fh_.path(".claude/shell-snapshots"));
  EXPECT_EQ(shell.note, "Snapshots temporários de shell criados por sessões antigas");
  EXPECT_FALSE(shell.runningLock);
  EXPECT_EQ(shell.idPrefix, "cache");
  EXPECT_EQ(shell.impactCode, "cache_regenerable");
  EXPECT_EQ(shell.sessionState, SessionState::kSafeCache);
  EXPECT_TRUE(shell.safeByDefault);
  EXPECT_EQ(shell.minAgeHours, std::nullopt);
  const FolderCandidate& logs = r.folderCandidates[3];
  EXPECT_EQ(logs.path, fh_.local() + "/Claude/logs");
  EXPECT_TRUE(logs.runningLock);
  // The roaming caches fill places 4 to 7, so place 5 is the second of them, "Code Cache".
  EXPECT_EQ(r.folderCandidates[5].path, fh_.roaming() + "/Claude/Code Cache");
  EXPECT_EQ(r.folderCandidates[8].note, "Cache da versão Microsoft Store do Claude");
  EXPECT_TRUE(r.folderCandidates[8].runningLock);

  std::vector<std::string> detected;
  for (const auto& [app, path] : r.detectedPaths) {
    EXPECT_EQ(app, AppKind::kClaude);
    detected.push_back(path);
  }
  ASSERT_EQ(detected.size(), 4u);
  EXPECT_EQ(detected[0], fh_.path(".claude"));
  // The .claude folder has a fixed first place, but the packages follow the order of a directory
  // listing, which is not specified, so they are sorted before comparing.
  std::vector<std::string> packages(detected.begin() + 1, detected.end());
  std::sort(packages.begin(), packages.end());
  EXPECT_EQ(packages, (std::vector<std::string>{fh_.local() + "/Packages/Claude_",
                                                fh_.local() + "/Packages/Claude_file",
                                                fh_.local() + "/Packages/Claude_pzs8sxrjxfjjc"}));
}

// Without .claude and without store packages, the one log folder and four roaming caches remain.
// They do not depend on the agent's own folder.
TEST_F(ClaudeScannerTest, WithoutItsFolderStillProposesDesktopCaches) {
  SourceScanResult r = scan();
  EXPECT_TRUE(r.detectedPaths.empty());
  EXPECT_TRUE(r.items.empty());
  EXPECT_TRUE(r.activeSessions.empty());
  EXPECT_EQ(candidate_names(r),
            (std::vector<std::string>{"Claude Desktop Logs", "Claude AppData Cache",
                                      "Claude Code Cache", "Claude GPU Cache", "Claude Logs"}));
  // The first candidate is now the desktop log folder. It was locked in the test above, where the
  // snapshot marked the app as running, and is free with the default snapshot.
  EXPECT_FALSE(r.folderCandidates[0].runningLock);
}

}  // namespace
}  // namespace quillmere
