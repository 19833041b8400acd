/*
 * Exercises build_folder_item, which turns a FolderCandidate and the folder it names into an
 * optional ScanItem, and apply_pin, which then lays the user's pins over a finished item. The
 * tests create folders through the fixture, set their times, and pass in both the process snapshot
 * and the current time, so neither real processes nor the wall clock affects the outcome. Creation
 * has to come before the time setting, because adding an entry refreshes its parent folder's
 * mtime. Table rows carry a name that is printed when a check fails.
 */
#include "scanner/folder_item.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "files/path_key.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;

// Every `now` handed to build_folder_item is an offset from this value, which makes the ages
// exact: kModified + 7200 is an age of 2.0 hours.
constexpr std::int64_t kModified = 1700000000;  // the folders' mtime, whole seconds

class FolderItemTest : public ::testing::Test {
 protected:
  // A folder holding `bytes` in one file, both modified at kModified.
  std::string folder(const std::string& name, std::size_t bytes) {
    dir_.write_sized_file(name + "/data", bytes);
    // Must follow the write, which stamps the new file and its folder with the current time; in
    // the other order the expected ages would not hold.
    dir_.set_tree_time(name, kModified);
    return dir_.path(name);
  }
  // Leaves app, category, risk, session state and minimum age at their defaults, so a test sets
  // just the fields it is about. The idle rows of RunningRules rely on those defaults being a
  // safe, zero-loss cache.
  FolderCandidate candidate(const std::string& path) {
    FolderCandidate c;
    c.name = "Cache";
    c.path = path;
    c.impactCode = "cache_rebuildable";
    c.note = "note";
    c.safeByDefault = true;
    return c;
  }

  test_support::FakeHome dir_;
  // Left as constructed, it stands for a machine where none of the tools is running.
  ProcessSnapshot idle_;
};

// The lower size limit is inclusive: 4095 bytes give no item, 4096 bytes do. An empty or missing
// folder is likewise answered with an empty optional.
TEST_F(FolderItemTest, SizeThreshold) {
  struct Case {
    const char* name;
    std::size_t bytes;
    bool item;
  };
  const Case cases[] = {{"4095 bytes", 4095, false},
                        {"4096 bytes", 4096, true},
                        {"empty", 0, false},
                        {"large", 1 << 20, true}};
  for (const Case& c : cases) {
    auto item = build_folder_item(candidate(folder(c.name, c.bytes)), idle_, kModified);
    EXPECT_EQ(item.has_value(), c.item) << c.name;
    // An absent item was already judged by the check above, and dereferencing the empty optional
    // would be undefined. The size must equal the file's byte count exactly, with nothing added
    // for the folder entry itself.
    if (item) {
      EXPECT_EQ(item->sizeBytes, c.bytes) << c.name;
    }
  }
  EXPECT_FALSE(build_folder_item(candidate(dir_.path("missing")), idle_, kModified));
}

TEST_F(FolderItemTest, FillsEveryField) {
  // Capitals and a space in the name let the id and the path be told apart: the id uses the folded
  // key, while the path keeps its spelling.
  std::string path = folder("Mixed Case", 5000);
  FolderCandidate c = candidate(path);
  c.idPrefix = "cache";
  c.app = AppKind::kCursor;
  c.category = ItemCategory::kCache;
  auto item = build_folder_item(c, idle_, kModified + 7200);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->id, "cache::" + path_key(path));
  // Comparing with path_key(path) alone would also pass if the key kept capitals; finding the
  // lower-case text proves that the folding happened.
  EXPECT_NE(item->id.find("mixed case"), std::string::npos);
  EXPECT_EQ(item->path, path);
  EXPECT_EQ(item->app, AppKind::kCursor);
  EXPECT_EQ(item->appLabel, "Cursor");
  EXPECT_EQ(item->name, "Cache");
  EXPECT_EQ(item->sessionNote, "note");
  EXPECT_EQ(item->lastModifiedEpoch, kModified);
  EXPECT_DOUBLE_EQ(item->ageHours, 2.0);
  EXPECT_EQ(item->impactCode, "cache_rebuildable");
  EXPECT_TRUE(item->safeToAutoSelect);
  EXPECT_FALSE(item->activeReason);
  // Pins play no part while the item is built; apply_pin sets this flag later.
  EXPECT_FALSE(item->isPinned);
  EXPECT_EQ(item->heavyArtifactsBytes, 0u);
  EXPECT_FALSE(item->branch);
}

// A minimum age, when present, replaces safeByDefault in both directions: 719 of 720 hours is
// refused although the default is true, and exactly 720 is accepted although the default is false.
// Without a minimum the default passes through, however old the folder is.
TEST_F(FolderItemTest, AgeAgainstMinAgeHours) {
  std::string path = folder("aged", 5000);
  struct Case {
    const char* name;
    std::optional<double> min_age;
    bool safe_by_default;
    std::int64_t now;
    bool safe;
    // Expected hours, as (now - mtime) / 3600. An mtime one hour ahead of `now` must give 0, not
    // -1, and therefore fails a minimum of 1 hour.
    double age;
  };
  const Case cases[] = {
      {"719 h of 720", 720.0, true, kModified + 719 * 3600, false, 719},
      {"exactly 720 h", 720.0, false, kModified + 720 * 3600, true, 720},
      {"mtime in the future", 1.0, true, kModified - 3600, false, 0},
      {"no minimum, safe by default", std::nullopt, true, kModified, true, 0},
      {"no minimum, not safe by default", std::nullopt, false, kModified + 999999, false,
       999999 / 3600.0},
  };
  for (const Case& c : cases) {
    FolderCandidate fc = candidate(path);
    fc.minAgeHours = c.min_age;
    fc.safeByDefault = c.safe_by_default;
    auto item = build_folder_item(fc, idle_, c.now);
    ASSERT_TRUE(item) << c.name;
    EXPECT_EQ(item->safeToAutoSelect, c.safe) << c.name;
    EXPECT_DOUBLE_EQ(item->ageHours, c.age) << c.name;
  }
}

// The rules have an order. A running lock comes first, then a cache whose own tool is running
// becomes live runtime data, and otherwise the candidate's values stay as they are. Another tool
// running, or a category other than kCache, does not trigger the second rule.
TEST_F(FolderItemTest, RunningRules) {
  std::string path = folder("running", 5000);
  ProcessSnapshot claude_running;
  claude_running.claude = true;
  ProcessSnapshot all_running;
  // Every flag used here is raised at once, so the git workspace row shows that no running tool
  // makes such a folder live.
  all_running.claude = all_running.cursor = all_running.antigravity = true;
  all_running.codex_chat_gpt = all_running.hermes = true;
  struct Case {
    const char* name;
    AppKind app;
    ItemCategory category;
    // Goes into runningLock, which is obeyed without consulting the snapshot: one locked row uses
    // idle_ and must still come out as protected.
    bool lock;
    const ProcessSnapshot* snapshot;
    const char* impact;
    SessionState state;
    RiskLevel risk;
    bool safe;
    // Text is expected only for locked items. A live cache is downgraded to needing review but
    // carries no reason.
    std::optional<std::string> reason;
  };
  const Case cases[] = {
      {"idle cache keeps its values", AppKind::kClaude, ItemCategory::kCache, false, &idle_,
       "cache_rebuildable", SessionState::kSafeCache, RiskLevel::kSafeZeroLoss, true, std::nullopt},
      {"running claude cache", AppKind::kClaude, ItemCategory::kCache, false, &claude_running,
       "app_live_runtime", SessionState::kNeedsReview, RiskLevel::kCautionBackup, false,
       std::nullopt},
      {"other tool running only", AppKind::kCursor, ItemCategory::kCache, false, &claude_running,
       "cache_rebuildable", SessionState::kSafeCache, RiskLevel::kSafeZeroLoss, true, std::nullopt},
      {"running lock wins", AppKind::kClaude, ItemCategory::kCache, true, &claude_running,
       "app_running_lock", SessionState::kActive, RiskLevel::kProtectedActive, false,
       "Claude em execução (em uso)"},
      {"running lock while idle", AppKind::kCodexChatGpt, ItemCategory::kSessionData, true, &idle_,
       "app_running_lock", SessionState::kActive, RiskLevel::kProtectedActive, false,
       "Codex / ChatGPT em execução (em uso)"},
      {"git workspace never live", AppKind::kGitWorkspace, ItemCategory::kCache, false,
       &all_running, "cache_rebuildable", SessionState::kSafeCache, RiskLevel::kSafeZeroLoss, true,
       std::nullopt},
      {"non-cache of a running tool", AppKind::kClaude, ItemCategory::kArchivedHistory, false,
       &claude_running, "cache_rebuildable", SessionState::kSafeCache, RiskLevel::kSafeZeroLoss,
       true, std::nullopt},
  };
  for (const Case& c : cases) {
    FolderCandidate fc = candidate(path);
    fc.app = c.app;
    fc.category = c.category;
    fc.runningLock = c.lock;
    // No minimum age is set and safeByDefault is true, so a false safeToAutoSelect in this table
    // can come only from the running rules.
    auto item = build_folder_item(fc, *c.snapshot, kModified);
    ASSERT_TRUE(item) << c.name;
    EXPECT_EQ(item->impactCode, c.impact) << c.name;
    EXPECT_EQ(item->sessionState, c.state) << c.name;
    EXPECT_EQ(item->riskLevel, c.risk) << c.name;
    EXPECT_EQ(item->safeToAutoSelect, c.safe) << c.name;
    EXPECT_EQ(item->activeReason, c.reason) << c.name;
    EXPECT_EQ(item->category, c.category) << c.name;
  }
}

// Work kept in a cache or scratch folder (a repository of any kind) is never zero loss, and a
// folder whose own time stays old while work goes on inside is as young as its newest entry.
TEST_F(FolderItemTest, RepositoriesInsideAndTheNewestEntryDecide) {
  // Used by the second table. Seen 720 hours after kModified, an entry with this time is 620 hours
  // old, which falls short of the 720-hour minimum.
  const std::int64_t newer = kModified + 100 * 3600;
  struct Case {
    const char* name;
    // The rows' lambdas capture nothing, so they convert to this plain function pointer; `folder`
    // arrives as the path of the row's own folder.
    void (*build)(const test_support::FakeHome& home, const std::string& folder);
    const char* repository;  // below the folder; "" is the folder itself; nullptr: none
    std::int64_t modified;   // the item's time once the tree's times are set
  };
  const Case cases[] = {
      {"a clone deep inside",
       [](const test_support::FakeHome& h, const std::string& f) {
         // The repository reported is the folder that contains .git, found several levels down,
         // not the .git folder itself.
         h.make_folder(f + "/myapp/src/.git/objects");
       },
       "myapp/src", kModified},
      {"a worktree's .git file",
       [](const test_support::FakeHome& h, const std::string& f) {
         // A .git file marks a checkout just as a .git folder does, and the test never creates the
         // target it names.
         h.write_file(f + "/wt/.git", "gitdir: /elsewhere\n");
       },
       "wt", kModified},
      {"a bare repository",
       [](const test_support::FakeHome& h, const std::string& f) {
         // A bare repository has no .git entry, so it has to be recognised by objects, refs and
         // HEAD standing together, and the folder holding them is the one reported.
         h.make_folder(f + "/experiments.git/objects");
         h.make_folder(f + "/experiments.git/refs/heads");
         h.write_file(f + "/experiments.git/HEAD", "ref: refs/heads/main\n");
       },
       "experiments.git", kModified},
      {"the folder is a checkout itself",
       [](const test_support::FakeHome& h, const std::string& f) { h.make_folder(f + "/.git"); },
       "", kModified},
      {"the folder is a bare repository itself",
       [](const test_support::FakeHome& h, const std::string& f) {
         h.make_folder(f + "/objects");
         h.make_folder(f + "/refs");
         h.write_file(f + "/HEAD", "ref: refs/heads/main\n");
       },
       "", kModified},
      {"a repository behind a link is not this folder's",
       [](const test_support::FakeHome& h, const std::string& f) {
         // The real repository lies outside the scanned folder and is reachable only through the
         // link, so finding it would mean that the search had left the folder.
         h.make_folder("elsewhere/repo/.git");
         h.make_link(f + "/repo", h.path("elsewhere/repo"));
       },
       nullptr, kModified},
      {"a HEAD FIFO with objects and refs is no repository and blocks nothing",
       [](const test_support::FakeHome& h, const std::string& f) {
         // Opening a FIFO for reading waits for a writer, so HEAD's type must be checked before
         // its content is read; otherwise this row would hang.
         h.make_folder(f + "/odd/objects");
         h.make_folder(f + "/odd/refs");
         h.make_fifo(f + "/odd/HEAD");
       },
       nullptr, kModified},
      {"plain cache files", [](const test_support::FakeHome&, const std::string&) {}, nullptr,
       kModified},
  };
  int i = 0;
  for (const Case& c : cases) {
    const std::string name = "case" + std::to_string(i++);
    // The 5000 bytes lift each folder over the 4096-byte limit. Several rows add only empty
    // folders and would otherwise yield no item at all.
    const std::string path = dir_.write_sized_file(name + "/data", 5000);
    c.build(dir_, dir_.path(name));
    // Runs after build, whose new entries would otherwise leave current times in the tree.
    dir_.set_tree_time(name, c.modified);
    FolderCandidate fc = candidate(dir_.path(name));
    fc.minAgeHours = 1.0;
    // At 24 hours against a minimum of 1, age alone would allow automatic selection, so a refusal
    // below is due to the repository.
    auto item = build_folder_item(fc, idle_, kModified + 24 * 3600);
    ASSERT_TRUE(item) << c.name;
    if (c.repository == nullptr) {
      EXPECT_EQ(item->impactCode, "cache_rebuildable") << c.name;
      EXPECT_EQ(item->riskLevel, RiskLevel::kSafeZeroLoss) << c.name;
      EXPECT_TRUE(item->safeToAutoSelect) << c.name;
      EXPECT_EQ(item->sessionNote, "note") << c.name;
      continue;
    }
    std::string held = dir_.path(name);
    // An empty string means the folder itself, and appending a bare slash would not match the path
    // in the note.
    if (*c.repository != '\0') held += std::string("/") + c.repository;
    EXPECT_EQ(item->impactCode, "nested_checkout") << c.name;
    EXPECT_EQ(item->riskLevel, RiskLevel::kCautionBackup) << c.name;
    EXPECT_EQ(item->sessionState, SessionState::kNeedsReview) << c.name;
    EXPECT_FALSE(item->safeToAutoSelect) << c.name;
    EXPECT_EQ(item->sessionNote, "Holds a git repository (" + held + ") \u2014 note") << c.name;
    EXPECT_EQ(item->category, ItemCategory::kCache) << c.name;
  }

  // Work inside a folder leaves the folder's own time alone; its newest entry is what counts.
  struct Aged {
    const char* name;
    const char* touched;  // below the folder, set to `newer`; nullptr: nothing
    std::int64_t modified;
  };
  const Aged aged[] = {
      {"a file deep inside was written", "scratch/myapp/src/main.c", newer},
      {"a folder deep inside got a new entry", "scratch/myapp/src", newer},
      {"nothing newer inside", nullptr, kModified},
  };
  for (const Aged& a : aged) {
    const std::string name = std::string("aged-") + a.name;
    dir_.write_sized_file(name + "/scratch/myapp/src/main.c", 5000);
    // A walk that followed this link would leave the folder and wander through the whole file
    // system.
    dir_.make_link(name + "/scratch/new-link", "/");
    dir_.set_tree_time(name, kModified);
    // Applied last, since set_tree_time would overwrite it.
    if (a.touched != nullptr) dir_.set_time(name + "/" + a.touched, newer);
    FolderCandidate fc = candidate(dir_.path(name));
    fc.minAgeHours = 720.0;
    auto item = build_folder_item(fc, idle_, kModified + 720 * 3600);
    ASSERT_TRUE(item) << a.name;
    EXPECT_EQ(item->lastModifiedEpoch, a.modified) << a.name;
    EXPECT_DOUBLE_EQ(item->ageHours,
                     static_cast<double>(kModified + 720 * 3600 - a.modified) / 3600.0)
        << a.name;
    // Untouched folders are exactly 720 hours old and just qualify; touched ones count as 620
    // hours old and do not.
    EXPECT_EQ(item->safeToAutoSelect, a.touched == nullptr) << a.name;
  }
}

// A pin matches by equality of whole keys, in which case and a trailing slash make no difference.
// It is not a prefix match: pinning Tools leaves Tools/Cache unpinned, and so does pinning
// Tools/Cache2.
TEST_F(FolderItemTest, PinsMatchByPathKey) {
  auto built = build_folder_item(candidate(folder("Tools/Cache", 5000)), idle_, kModified);
  ASSERT_TRUE(built);
  struct Case {
    const char* name;
    std::set<std::string> pins;
    bool pinned;
  };
  const Case cases[] = {
      {"same path upper case, trailing slash", {path_key(dir_.path("TOOLS/CACHE/"))}, true},
      {"exact key", {path_key(dir_.path("Tools/Cache"))}, true},
      {"parent only", {path_key(dir_.path("Tools"))}, false},
      {"longer sibling", {path_key(dir_.path("Tools/Cache2"))}, false},
      {"no pins", {}, false},
  };
  for (const Case& c : cases) {
    std::vector<ScanItem> items;
    // The outcome is read from `items`, which must gain exactly one element whether or not a pin
    // matches.
    apply_pin(c.pins, items, *built);
    ASSERT_EQ(items.size(), 1u) << c.name;
    const ScanItem& item = items[0];
    EXPECT_EQ(item.isPinned, c.pinned) << c.name;
    EXPECT_EQ(item.sizeBytes, built->sizeBytes) << c.name;
    EXPECT_EQ(item.category, built->category) << c.name;
    EXPECT_EQ(item.id, built->id) << c.name;
    // A pin overrides state, risk, impact, reason and automatic selection, while id, size and
    // category checked above stay those of the built item.
    if (c.pinned) {
      EXPECT_EQ(item.sessionState, SessionState::kProtected) << c.name;
      EXPECT_EQ(item.riskLevel, RiskLevel::kProtectedActive) << c.name;
      EXPECT_EQ(item.impactCode, "pinned") << c.name;
      EXPECT_FALSE(item.safeToAutoSelect) << c.name;
      EXPECT_EQ(item.activeReason, "Protegido manualmente pelo usuário") << c.name;
    } else {
      EXPECT_EQ(item.impactCode, built->impactCode) << c.name;
      EXPECT_EQ(item.safeToAutoSelect, built->safeToAutoSelect) << c.name;
    }
  }
}

}  // namespace
}  // namespace quillmere
