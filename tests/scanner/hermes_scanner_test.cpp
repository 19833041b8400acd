/*
 * Exercises scan_hermes, which reports the Hermes folders it detects, the folders that could be
 * cleaned and a running gateway session, together with classify_hermes_cache_dir, which rates the
 * subfolders of one cache folder. The tests lay out a fake home, scan it with Hermes running or
 * idle, and look candidates up by display name. Running changes the result in three ways: the logs
 * and uv folders are locked, other shared cache subfolders count as in use, and the session map is
 * reported. Fixed folders are offered without checking that they exist.
 */
#include "scanner/hermes_scanner.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

class HermesScannerTest : public ::testing::Test {
 protected:
  // The roots as the pipeline gives them on Linux: L/hermes, then ~/.hermes.
  SourceScanResult scan(bool running) {
    ProcessSnapshot snapshot;
    snapshot.hermes = running;
    return scan_hermes(fh_.home(), fh_.local(), {fh_.local() + "/hermes", fh_.path(".hermes")},
                       snapshot);
  }
  // The pointer leads into r.folderCandidates, so it is valid only while that result lives. An
  // unknown name gives nullptr, which callers check with ASSERT_NE or expect outright.
  const FolderCandidate* candidate(const SourceScanResult& r, const std::string& name) {
    for (const FolderCandidate& c : r.folderCandidates) {
      if (c.name == name) return &c;
    }
    return nullptr;
  }
  // Keeps the order of the report, which the tests compare, and checks on the way that each entry
  // belongs to Hermes.
  std::vector<std::string> detected(const SourceScanResult& r) {
    std::vector<std::string> paths;
    for (const auto& [app, path] : r.detectedPaths) {
      EXPECT_EQ(app, AppKind::kHermes);
      paths.push_back(path);
    }
    return paths;
  }

  FakeHome fh_;
};

// Scans with the running flag set to show that a running process alone, without a folder, produces
// no session and no candidates.
TEST_F(HermesScannerTest, FindsNothingWithoutAnyHermesFolder) {
  SourceScanResult r = scan(true);
  EXPECT_TRUE(r.detectedPaths.empty());
  EXPECT_TRUE(r.folderCandidates.empty());
  EXPECT_TRUE(r.activeSessions.empty());
}

// The first listed root that exists becomes the data root. The dot folder is then both root and
// dot folder, yet must appear only once among the detected paths.
TEST_F(HermesScannerTest, UsesTheDotFolderAsTheDataRootAndReportsItOnce) {
  std::string dot = fh_.make_folder(".hermes");
  SourceScanResult r = scan(false);
  EXPECT_EQ(detected(r), (std::vector<std::string>{dot}));
  const FolderCandidate* logs = candidate(r, "Hermes Logs");
  ASSERT_NE(logs, nullptr);
  // No logs folder was created, so the path is composed from the root without looking at the disk.
  EXPECT_EQ(logs->path, dot + "/logs");

  // With the local data folder present too, it is the root and both are reported.
  std::string local = fh_.make_folder(fh_.local() + "/hermes");
  SourceScanResult both = scan(false);
  EXPECT_EQ(detected(both), (std::vector<std::string>{local, dot}));
  EXPECT_EQ(candidate(both, "Hermes Logs")->path, local + "/logs");
}

// The dot folder exists but is not among the roots, so it is detected without being used.
// Candidates then point below the listed root, even though that folder was never created.
TEST_F(HermesScannerTest, WithOnlyTheLocalRootListedTheDotFolderIsOnlyReported) {
  std::string dot = fh_.make_folder(".hermes");
  ProcessSnapshot snapshot;
  SourceScanResult r = scan_hermes(fh_.home(), fh_.local(), {fh_.local() + "/hermes"}, snapshot);
  EXPECT_EQ(detected(r), (std::vector<std::string>{dot}));
  ASSERT_EQ(r.folderCandidates.size(), 6u);
  EXPECT_EQ(r.folderCandidates[0].path, fh_.local() + "/hermes/audio_cache");
}

TEST_F(HermesScannerTest, AppendsTheFixedFoldersInOrder) {
  std::string root = fh_.make_folder(".hermes");
  SourceScanResult r = scan(true);
  // Asserted because the loop below indexes the vector by row number.
  ASSERT_EQ(r.folderCandidates.size(), 6u);
  struct Row {
    const char* name;
    const char* folder;
    const char* impact;
    RiskLevel risk;
    SessionState state;
    bool safe;
    // Expected while Hermes is running. Only the logs folder is locked here, and the last check of
    // the test shows that its lock disappears when Hermes is idle.
    bool lock;
  };
  const Row rows[] = {
      {"Hermes Audio Cache", "audio_cache", "cache_regenerable", RiskLevel::kSafeZeroLoss,
       SessionState::kSafeCache, true, false},
      {"Hermes Image Cache", "image_cache", "cache_regenerable", RiskLevel::kSafeZeroLoss,
       SessionState::kSafeCache, true, false},
      {"Hermes Bootstrap Cache", "bootstrap-cache", "cache_regenerable", RiskLevel::kSafeZeroLoss,
       SessionState::kSafeCache, true, false},
      {"Hermes Logs", "logs", "cache_regenerable", RiskLevel::kSafeZeroLoss,
       SessionState::kSafeCache, true, true},
      {"Hermes State Snapshots", "state-snapshots", "hermes_snapshots", RiskLevel::kCautionBackup,
       SessionState::kNeedsReview, false, false},
      {"Hermes Terminal Sessions", "terminal-sessions", "cache_regenerable",
       RiskLevel::kSafeZeroLoss, SessionState::kSafeCache, true, false},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    const FolderCandidate& c = r.folderCandidates[i];
    EXPECT_EQ(c.name, row.name) << row.name;
    EXPECT_EQ(c.path, root + "/" + row.folder) << row.name;
    EXPECT_EQ(c.impactCode, row.impact) << row.name;
    EXPECT_EQ(c.riskLevel, row.risk) << row.name;
    EXPECT_EQ(c.sessionState, row.state) << row.name;
    EXPECT_EQ(c.safeByDefault, row.safe) << row.name;
    EXPECT_EQ(c.runningLock, row.lock) << row.name;
    EXPECT_EQ(c.category, ItemCategory::kCache) << row.name;
    EXPECT_EQ(c.minAgeHours, std::nullopt) << row.name;
    EXPECT_EQ(c.note, "Cache/logs/snapshots do Hermes") << row.name;
    EXPECT_EQ(c.app, AppKind::kHermes) << row.name;
  }
  // Index 3 is the logs row of the table above.
  EXPECT_FALSE(scan(false).folderCandidates[3].runningLock);
}

// The session text counts the map's keys less one: three keys give "2 sessões", two give "1
// sessões", and a single key gives no session. A repeated key is counted once, so {"a": 1, "a": 2}
// also ends with none.
TEST_F(HermesScannerTest, ReportsTheGatewaySessionFromItsSessionMap) {
  const std::string map = ".hermes/sessions/sessions.json";
  struct Row {
    const char* name;
    // Content that is no JSON object, starts with a byte-order mark or exceeds 1 MiB yields no
    // session rather than an error, and a FIFO must not block the scan.
    std::optional<std::string> content;  // nothing: a FIFO
    bool running;
    std::optional<std::string> session;
  };
  const Row rows[] = {
      {"three keys", R"({"a": 1, "b": {}, "c": []})", true, "2 sessões mapeadas"},
      {"two keys", R"({"a": 1, "b": 2})", true, "1 sessões mapeadas"},
      {"repeated key counts once", R"({"a": 1, "a": 2})", true, std::nullopt},
      {"not running", R"({"a": 1, "b": 2, "c": 3})", false, std::nullopt},
      {"one key", R"({"a": 1})", true, std::nullopt},
      {"array", R"([1, 2, 3])", true, std::nullopt},
      {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1, \"b\": 2}", true, std::nullopt},
      {"not JSON", "{a: 1, b: 2}", true, std::nullopt},
      {"over 1 MiB", "{\"a\": 1, \"b\": \"" + std::string(1 << 20, 'x') + "\"}", true,
       std::nullopt},
      {"a FIFO", std::nullopt, true, std::nullopt},
  };
  for (const Row& row : rows) {
    // Clears the previous row's map so that it cannot supply this row's result.
    fh_.remove(fh_.path(".hermes"));
    if (row.content) {
      fh_.write_file(map, *row.content);
    } else {
      fh_.make_fifo(map);
    }
    SourceScanResult r = scan(row.running);
    // Asserted so that the access to element 0 below is valid whenever a session is expected.
    ASSERT_EQ(r.activeSessions.size(), row.session ? 1u : 0u) << row.name;
    if (!row.session) continue;
    const ActiveSession& s = r.activeSessions[0];
    EXPECT_EQ(s.sessionId, *row.session) << row.name;
    EXPECT_EQ(s.app, AppKind::kHermes) << row.name;
    EXPECT_EQ(s.appLabel, "Hermes") << row.name;
    // The session is derived from the map file and a running flag, neither of which gives a
    // process id; the data root serves as its working folder.
    EXPECT_EQ(s.pid, std::nullopt) << row.name;
    EXPECT_EQ(s.cwd, fh_.path(".hermes")) << row.name;
    EXPECT_EQ(s.name, "Hermes Gateway / Agent") << row.name;
    EXPECT_EQ(s.status, "active") << row.name;
    EXPECT_TRUE(s.isRunning) << row.name;
  }
  // The last row left a FIFO at this path, which has to go before a folder can take the name.
  fh_.remove(fh_.path(".hermes"));
  fh_.make_folder(map);
  EXPECT_TRUE(scan(true).activeSessions.empty()) << "a folder named sessions.json";
}

// The names probe the matching rules. "Images" and "UV" match in any case, but "images2" is no
// match for images. "Backup-2024" counts as a backup while "my-backup" does not, yet
// "old-forensics" counts although the word comes last. Hyphen and underscore matter: browser_use
// and computer-use are artifacts, whereas browser-use and computer_use are regenerable.
TEST_F(HermesScannerTest, ClassifiesSharedCacheFolders) {
  const char* names[] = {"web",          "Images",          "images2",       "UV",
                         "pnpm",         "Backup-2024",     "old-forensics", "my-backup",
                         "documents",    "domain-research", "generated",     "browser_use",
                         "computer-use", "browser-use",     "computer_use",  "terminal-output",
                         "misc"};
  for (const char* name : names) fh_.make_folder(std::string(".hermes/cache/") + name);
  // Only folders become candidates, so this file must leave no trace in the result.
  fh_.write_file(".hermes/cache/file-web", "a file gives nothing");

  struct Row {
    const char* name;
    const char* impact;
    RiskLevel risk;
    SessionState state;
    bool safe;
    // Set to 720 hours (30 days) for the old-history rows. They are not safe by default, but
    // build_folder_item lets a met minimum age override that, so they become selectable once old
    // enough.
    std::optional<double> min_age;
  };
  const Row idle_rows[] = {
      {"web", "cache_regenerable", RiskLevel::kSafeZeroLoss, SessionState::kSafeCache, true, {}},
      {"Images", "hermes_artifact", RiskLevel::kHistoryOld, SessionState::kNeedsReview, false,
       720.0},
      {"images2",
       "hermes_artifact",
       RiskLevel::kCautionBackup,
       SessionState::kNeedsReview,
       false,
       {}},
      {"UV", "pkg_cache_redownload", RiskLevel::kSafeZeroLoss, SessionState::kSafeCache, true, {}},
      {"pnpm",
       "pkg_cache_redownload",
       RiskLevel::kSafeZeroLoss,
       SessionState::kSafeCache,
       true,
       {}},
      {"Backup-2024",
       "hermes_backup",
       RiskLevel::kCautionBackup,
       SessionState::kNeedsReview,
       false,
       {}},
      {"old-forensics",
       "hermes_backup",
       RiskLevel::kCautionBackup,
       SessionState::kNeedsReview,
       false,
       {}},
      {"my-backup",
       "hermes_artifact",
       RiskLevel::kCautionBackup,
       SessionState::kNeedsReview,
       false,
       {}},
      {"documents", "hermes_artifact", RiskLevel::kHistoryOld, SessionState::kNeedsReview, false,
       720.0},
      {"domain-research", "hermes_artifact", RiskLevel::kHistoryOld, SessionState::kNeedsReview,
       false, 720.0},
      {"generated", "hermes_artifact", RiskLevel::kHistoryOld, SessionState::kNeedsReview, false,
       720.0},
      {"browser_use",
       "hermes_artifact",
       RiskLevel::kCautionBackup,
       SessionState::kNeedsReview,
       false,
       {}},
      {"computer-use",
       "hermes_artifact",
       RiskLevel::kCautionBackup,
       SessionState::kNeedsReview,
       false,
       {}},
      {"browser-use",
       "cache_regenerable",
       RiskLevel::kSafeZeroLoss,
       SessionState::kSafeCache,
       true,
       {}},
      {"computer_use",
       "cache_regenerable",
       RiskLevel::kSafeZeroLoss,
       SessionState::kSafeCache,
       true,
       {}},
      {"terminal-output",
       "cache_regenerable",
       RiskLevel::kSafeZeroLoss,
       SessionState::kSafeCache,
       true,
       {}},
      {"misc", "hermes_artifact", RiskLevel::kCautionBackup, SessionState::kNeedsReview, false, {}},
  };

  SourceScanResult idle = scan(false);
  EXPECT_EQ(candidate(idle, "Hermes Cache / file-web"), nullptr);
  for (const Row& row : idle_rows) {
    // The display name keeps the folder's own spelling, as in "Hermes Cache / UV", even though
    // classification ignores case.
    const FolderCandidate* c = candidate(idle, std::string("Hermes Cache / ") + row.name);
    ASSERT_NE(c, nullptr) << row.name;
    EXPECT_EQ(c->path, fh_.path(std::string(".hermes/cache/") + row.name)) << row.name;
    EXPECT_EQ(c->impactCode, row.impact) << row.name;
    EXPECT_EQ(c->riskLevel, row.risk) << row.name;
    EXPECT_EQ(c->sessionState, row.state) << row.name;
    EXPECT_EQ(c->safeByDefault, row.safe) << row.name;
    EXPECT_EQ(c->minAgeHours, row.min_age) << row.name;
    EXPECT_FALSE(c->runningLock) << row.name;
    EXPECT_EQ(c->category, ItemCategory::kCache) << row.name;
  }
  EXPECT_EQ(candidate(idle, "Hermes Cache / web")->note,
            "Cache temporário efêmero do Hermes (seguro limpar)");
  EXPECT_EQ(candidate(idle, "Hermes Cache / misc")->note,
            "Subpasta de cache do Hermes — revisar antes de apagar");

  // While Hermes runs, "uv" is locked and everything else below "cache" is in use.
  SourceScanResult running = scan(true);
  for (const Row& row : idle_rows) {
    const FolderCandidate* c = candidate(running, std::string("Hermes Cache / ") + row.name);
    ASSERT_NE(c, nullptr) << row.name;
    // The package cache keeps its rating and gets the lock instead, which build_folder_item later
    // turns into a protected item.
    if (std::string(row.name) == "UV") {
      EXPECT_TRUE(c->runningLock) << row.name;
      EXPECT_EQ(c->impactCode, "pkg_cache_redownload") << row.name;
      continue;
    }
    EXPECT_FALSE(c->runningLock) << row.name;
    EXPECT_EQ(c->impactCode, "app_live_runtime") << row.name;
    EXPECT_EQ(c->riskLevel, RiskLevel::kCautionBackup) << row.name;
    EXPECT_EQ(c->sessionState, SessionState::kNeedsReview) << row.name;
    EXPECT_FALSE(c->safeByDefault) << row.name;
    // The minimum must be dropped for folders in use: build_folder_item would let a met 720 hours
    // override safeByDefault = false and select "Images" while Hermes is running.
    EXPECT_EQ(c->minAgeHours, std::nullopt) << row.name;
    EXPECT_EQ(c->note, "Em uso agora pelo agente — feche o agente antes de limpar") << row.name;
  }
}

TEST_F(HermesScannerTest, ProfilesAndCacheFoldersThatAreLinksAreNotListed) {
  fh_.make_folder(".hermes/cache/real");
  // Gives the links something to reveal: following linked-profile would list the "inner" folder
  // below its cache.
  fh_.make_folder("elsewhere/cache/inner");
  fh_.make_link(".hermes/cache/linked", fh_.path("elsewhere"));
  fh_.make_link(".hermes/profiles/linked-profile", fh_.path("elsewhere"));
  fh_.make_folder(".hermes/profiles/own/cache/p");
  SourceScanResult r = scan(false);
  std::vector<std::string> paths;
  for (const FolderCandidate& c : r.folderCandidates) {
    // Both links have "linked" in their names, so a candidate reached through either would show it
    // in its path.
    EXPECT_EQ(c.path.find("linked"), std::string::npos) << c.name << " " << c.path;
    paths.push_back(c.path);
  }
  // The real folders must still be listed; otherwise a scan that listed nothing would satisfy the
  // loop above.
  EXPECT_NE(std::find(paths.begin(), paths.end(), fh_.path(".hermes/cache/real")), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), fh_.path(".hermes/profiles/own/cache/p")),
            paths.end());
}

// With Hermes running, a subfolder counts as in use only below a folder named exactly "cache", in
// any case and at any of the levels tried: CACHE/inner/web qualifies through its grandparent,
// caches/web does not.
TEST_F(HermesScannerTest, LiveRuntimeNeedsAFolderNamedCacheAbove) {
  fh_.make_folder("store/web");
  fh_.make_folder("CACHE/inner/web");
  fh_.make_folder("caches/web");
  std::vector<FolderCandidate> plain, under_cache, near_miss;
  // Results are appended to the vector passed last, and "X" becomes the start of the display name,
  // giving "X Cache / web".
  classify_hermes_cache_dir(fh_.path("store"), "X", true, plain);
  classify_hermes_cache_dir(fh_.path("CACHE/inner"), "X", true, under_cache);
  classify_hermes_cache_dir(fh_.path("caches"), "X", true, near_miss);
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(under_cache.size(), 1u);
  ASSERT_EQ(near_miss.size(), 1u);
  EXPECT_EQ(plain[0].impactCode, "cache_regenerable");
  EXPECT_EQ(plain[0].name, "X Cache / web");
  EXPECT_EQ(under_cache[0].impactCode, "app_live_runtime");
  EXPECT_EQ(near_miss[0].impactCode, "cache_regenerable");
}

// The .deleted folder is offered as one whole, so "old" inside it gets no candidate of its own.
// Other names starting with a dot, and plain files, are not taken for profiles.
TEST_F(HermesScannerTest, ScansProfilesAndDeletedProfiles) {
  fh_.make_folder(".hermes/profiles/.deleted/old");
  fh_.make_folder(".hermes/profiles/work/cache/uv");
  fh_.make_folder(".hermes/profiles/bare");
  fh_.make_folder(".hermes/profiles/.hidden/cache/web");
  fh_.write_file(".hermes/profiles/loose", "");
  SourceScanResult r = scan(false);

  const FolderCandidate* deleted = candidate(r, "Perfis Deletados (.deleted)");
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ(deleted->path, fh_.path(".hermes/profiles/.deleted"));
  EXPECT_EQ(deleted->impactCode, "orphaned_session");
  EXPECT_EQ(deleted->category, ItemCategory::kSessionData);
  EXPECT_EQ(deleted->sessionState, SessionState::kOrphaned);
  EXPECT_EQ(deleted->riskLevel, RiskLevel::kSafeZeroLoss);
  EXPECT_TRUE(deleted->safeByDefault);
  EXPECT_EQ(deleted->note, "Perfis Hermes removidos aguardando limpeza");
  // Compares addresses, which works because candidate() points into the same vector, and so proves
  // that deleted profiles come first.
  EXPECT_EQ(&r.folderCandidates[0], deleted);

  const FolderCandidate* uv = candidate(r, "Hermes [work] Cache / uv");
  ASSERT_NE(uv, nullptr);
  EXPECT_EQ(uv->impactCode, "pkg_cache_redownload");
  // "bare" has no subfolders, yet it gets the same three fixed candidates as "work".
  for (const char* profile : {"work", "bare"}) {
    for (const char* label : {"Audio Cache", "Image Cache", "Terminal Sessions"}) {
      std::string name = std::string("Hermes [") + profile + "] " + label;
      const FolderCandidate* c = candidate(r, name);
      ASSERT_NE(c, nullptr) << name;
      EXPECT_EQ(c->note, "Cache interno do perfil Hermes") << name;
      EXPECT_EQ(c->impactCode, "cache_regenerable") << name;
    }
  }
  for (const FolderCandidate& c : r.folderCandidates) {
    EXPECT_EQ(c.name.find("hidden"), std::string::npos) << c.name;
    EXPECT_EQ(c.name.find("loose"), std::string::npos) << c.name;
  }
  // .deleted, work's uv, six fixed, and three per profile.
  EXPECT_EQ(r.folderCandidates.size(), 1u + 1u + 6u + 3u * 2u);
  // The temporary scan result lives until the end of this statement, so the returned pointer is
  // still valid here. The uv lock applies to profile caches as well as to the shared one.
  EXPECT_TRUE(candidate(scan(true), "Hermes [work] Cache / uv")->runningLock);
}

}  // namespace
}  // namespace quillmere
