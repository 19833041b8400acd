/*
 * Drives remove_entry, the path a deletion takes from request to StepResult, against real files in
 * a temporary home. A request carries the path, the mode, the failure wording and hooks; the
 * shared context carries the protected folders, the roots, the held paths and the Trash. The tests
 * pin down the order of events: refusals come first, then the prepare hook, then the removal, and
 * on_gone runs once the entry is no longer there. They also check that an entry replaced along the
 * way is left alone.
 */
#include "cleanup/removal_funnel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::present;
using test_support::write_text;

// A home with a workspace root below it; entries are reached from that root.
class RemovalFunnelTest : public ::testing::Test {
 protected:
  RemovalFunnelTest() {
    // Canonical, so that a link in the location of the temporary folder itself plays no part; the
    // tests place their own links where they want them.
    home_ = fs::canonical(temp_.home()).string();
    root_ = home_ + "/work";
    fs::create_directories(root_);
    context_.protected_folders = protected_folders(home_, {});
    context_.home_trash = home_ + "/.local/share/Trash";
    // The two roots are nested, so an entry under root_ has two candidates. The walk is expected
    // to start from the deeper one.
    context_.roots = {home_, root_};
  }

  // A request for `path` whose hooks record that they ran.
  RemovalRequest request(const std::string& path, DeleteMode mode) {
    RemovalRequest r;
    r.path = path;
    r.mode = mode;
    // An invented size that differs from the five bytes the tests usually write. A result of 42
    // therefore shows that the freed bytes come from the request and are not measured on disk.
    r.size_bytes = 42;
    // The reason replaces the {} placeholder, so a reason "it is locked" reads "Failed here: it is
    // locked".
    r.failure_text = "Failed here: {}";
    // Returning nullopt lets the removal go on; returning a text refuses it. The hooks write to
    // members of the fixture, so the request itself can be returned by value.
    r.prepare = [this]() -> std::optional<std::string> {
      prepared_ = true;
      return std::nullopt;
    };
    r.on_gone = [this] { ++gone_calls_; };
    return r;
  }

  FakeHome temp_;
  std::string home_;
  std::string root_;
  RemovalContext context_;
  bool prepared_ = false;
  int gone_calls_ = 0;
};

// Every refusal leaves the entry in place and runs no hook besides what came before it.
TEST_F(RemovalFunnelTest, RefusalsComeBeforeAnyRemoval) {
  write_text(root_ + "/kept/file", "xxxxx");
  write_text(home_ + "/elsewhere/file", "xxxxx");
  fs::create_directory_symlink(home_ + "/elsewhere", root_ + "/via_link");
  struct Case {
    const char* name;
    std::string path;
    bool pinned;
    std::string error_start;
  };
  // Pinned and protected paths answer with their own fixed texts, while a link on the way is
  // worded through the request's failure text. Only the start is compared, which leaves the detail
  // after "Failed here: " open.
  const Case cases[] = {
      {"pinned", root_ + "/kept", true, kPinnedItemText},
      {"home folder", home_, false, kProtectedPathText},
      {"link on the way", root_ + "/via_link/file", false, "Failed here: "},
  };
  for (const Case& c : cases) {
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      prepared_ = false;
      RemovalRequest r = request(c.path, mode);
      r.pinned = c.pinned;
      const StepResult removal = remove_entry(r, context_);
      EXPECT_EQ(removal.kind, StepKind::kRefused) << c.name;
      // rfind with position 0 can only match at the very start, so this is a starts-with test.
      EXPECT_EQ(removal.text.rfind(c.error_start, 0), 0u) << c.name << ": " << removal.text;
      EXPECT_EQ(removal.freed_bytes, 0u) << c.name;
      EXPECT_FALSE(prepared_) << c.name;
      EXPECT_EQ(gone_calls_, 0) << c.name;
    }
  }
  EXPECT_TRUE(present(root_ + "/kept/file"));
  EXPECT_TRUE(present(home_ + "/elsewhere/file"));
}

// An entry that is already missing counts as success: on_gone runs so the caller can drop it, but
// no bytes are claimed. The bytes EF BF BD encode U+FFFD, the character put in place of
// undecodable input. A missing path that contains it may name a file that still exists under its
// raw bytes, so it must be reported as a failure and on_gone must not run again.
TEST_F(RemovalFunnelTest, AMissingEntryIsGoneUnlessItsNameLostBytes) {
  const StepResult gone =
      remove_entry(request(root_ + "/missing", DeleteMode::kPermanent), context_);
  EXPECT_EQ(gone.kind, StepKind::kGone);
  EXPECT_EQ(gone.freed_bytes, 0u);
  EXPECT_EQ(gone_calls_, 1);

  const StepResult lossy =
      remove_entry(request(root_ + "/bad\xef\xbf\xbd", DeleteMode::kRecycleBin), context_);
  EXPECT_EQ(lossy.kind, StepKind::kFailed);
  EXPECT_EQ(lossy.text, "Failed here: its name on disk is not valid UTF-8");
  EXPECT_EQ(lossy.path, root_ + "/bad\xef\xbf\xbd");
  EXPECT_EQ(gone_calls_, 1);
}

TEST_F(RemovalFunnelTest, PrepareMayRefuseAtTheLastMoment) {
  write_text(root_ + "/locked/file", "xxxxx");
  RemovalRequest r = request(root_ + "/locked", DeleteMode::kPermanent);
  // The hook's text becomes the reason, and the outcome is a refusal, not a failure, because
  // nothing was attempted yet.
  r.prepare = [] { return std::optional<std::string>("it is locked"); };
  const StepResult removal = remove_entry(r, context_);
  EXPECT_EQ(removal.kind, StepKind::kRefused);
  EXPECT_EQ(removal.text, "Failed here: it is locked");
  EXPECT_TRUE(present(root_ + "/locked/file"));
  EXPECT_EQ(gone_calls_, 0);
}

TEST_F(RemovalFunnelTest, RemovesInEitherModeAndReportsTheFreedBytes) {
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    const bool permanent = mode == DeleteMode::kPermanent;
    // Each mode gets its own name, so the last check can find the trashed entry under files/ in
    // the Trash without mixing it up with the deleted one.
    const std::string path = root_ + (permanent ? "/for_good" : "/to_trash");
    write_text(path + "/file", "xxxxx");
    gone_calls_ = 0;
    const StepResult removal = remove_entry(request(path, mode), context_);
    EXPECT_EQ(removal.kind, StepKind::kDone) << removal.text;
    EXPECT_EQ(removal.freed_bytes, 42u);
    EXPECT_TRUE(prepared_);
    EXPECT_EQ(gone_calls_, 1);
    EXPECT_FALSE(present(path));
  }
  EXPECT_TRUE(present(context_.home_trash + "/files/to_trash/file"));
}

// A caller's own permanent removal runs instead of deleting the tree, given the walk from the
// entry's root; its failure is worded with the request's text.
TEST_F(RemovalFunnelTest, APermanentRemovalOfItsOwnGetsTheWalkFromTheRoot) {
  // The entry sits two levels below the root, which tells a walk from root_ apart from one that
  // starts at the entry's parent, root_/sub.
  write_text(root_ + "/sub/entry/file", "xxxxx");
  RemovalRequest r = request(root_ + "/sub/entry", DeleteMode::kPermanent);
  std::string walked_from;
  r.remove_permanently = [&](const platform::EntryWalk& walk, const platform::EntryId&) {
    walked_from = walk.root;
    // The result names no path and no errno. The step then falls back to the requested path and
    // keeps code 0.
    return platform::RemoveResult{platform::RemoveOutcome::kFailed, "git said no", {}, 0};
  };
  const StepResult removal = remove_entry(r, context_);
  EXPECT_EQ(walked_from, root_);
  EXPECT_EQ(removal.kind, StepKind::kFailed);
  EXPECT_EQ(removal.text, "Failed here: git said no");
  EXPECT_EQ(removal.path, root_ + "/sub/entry");
  EXPECT_EQ(removal.code, 0);
  EXPECT_TRUE(present(root_ + "/sub/entry/file"));
  EXPECT_EQ(gone_calls_, 0);
}

// A removal that fails deep in the tree names that entry and the errno of the call that failed.
TEST_F(RemovalFunnelTest, AFailedRemovalNamesTheEntryAndErrnoItFailedAt) {
  write_text(root_ + "/entry/deep/file", "xxxxx");
  RemovalRequest r = request(root_ + "/entry", DeleteMode::kPermanent);
  const std::string deep = root_ + "/entry/deep/file";
  // The callback only reports a failure and deletes nothing, so the test needs no file that really
  // resists deletion. Here the result does name a path, and that path must replace the requested
  // one in the step.
  r.remove_permanently = [&](const platform::EntryWalk&, const platform::EntryId&) {
    return platform::RemoveResult{platform::RemoveOutcome::kFailed,
                                  deep + ": Operation not permitted", deep, EPERM};
  };
  const StepResult removal = remove_entry(r, context_);
  EXPECT_EQ(removal.kind, StepKind::kFailed);
  EXPECT_EQ(removal.text, "Failed here: " + deep + ": Operation not permitted");
  EXPECT_EQ(removal.path, deep);
  EXPECT_EQ(removal.code, EPERM);
}

// A move to the Trash the system refuses names the entry and the errno; the entry stays.
TEST_F(RemovalFunnelTest, AFailedMoveToTheTrashNamesTheEntryAndErrno) {
  const std::string entry = root_ + "/stuck.txt";
  write_text(entry, "kept");
  // The immutable attribute makes the kernel refuse to rename the file with EPERM. Setting it
  // takes special rights and a file system that supports it, so the test is skipped where that
  // fails.
  if (!platform::run_child({"chattr", "+i", entry}).ok()) {
    GTEST_SKIP() << "chattr +i does not work here";
  }
  const StepResult removal = remove_entry(request(entry, DeleteMode::kRecycleBin), context_);
  // Cleared before the checks, since an immutable file could not be deleted with the temporary
  // home either.
  platform::run_child({"chattr", "-i", entry});
  EXPECT_EQ(removal.kind, StepKind::kFailed);
  EXPECT_EQ(removal.text.rfind("Failed here: " + entry + ": ", 0), 0u) << removal.text;
  EXPECT_EQ(removal.path, entry);
  EXPECT_EQ(removal.code, EPERM);
  EXPECT_TRUE(present(entry));
  EXPECT_EQ(gone_calls_, 0);
}

// An entry holding a listed entry that must stay is refused, naming it; the entry itself, what
// lies below it and a sibling whose name only starts alike are not.
TEST_F(RemovalFunnelTest, AnEntryHoldingAKeptOneIsRefusedNamingIt) {
  const std::string kept = root_ + "/outer/.claude/worktrees/pinned";
  write_text(kept + "/work.txt", "unpushed");
  write_text(root_ + "/outer/build/out", "x");
  write_text(root_ + "/outer-2/file", "x");
  // Only the innermost folder is listed; that the folders above it are refused must follow from
  // the paths.
  context_.held = {kept};
  struct Case {
    const char* name;
    std::string path;
    bool refused;
  };
  const Case cases[] = {
      {"the folder holding it", root_ + "/outer", true},
      {"a folder between", root_ + "/outer/.claude", true},
      {"a sibling named alike", root_ + "/outer-2", false},
      {"a folder beside it", root_ + "/outer/build", false},
  };
  for (const Case& c : cases) {
    for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
      // Nothing is written again between the two modes, so for the allowed cases the second mode
      // meets an entry that is already missing. ok() therefore has to hold for kGone as well as
      // for kDone.
      const StepResult removal = remove_entry(request(c.path, mode), context_);
      if (c.refused) {
        EXPECT_EQ(removal.kind, StepKind::kRefused) << c.name;
        EXPECT_EQ(removal.text, kHoldsKeptItemText + kept) << c.name;
      } else {
        EXPECT_TRUE(removal.ok()) << c.name << ": " << removal.text;
      }
    }
  }
  EXPECT_TRUE(present(kept + "/work.txt"));
}

// Whatever takes an entry's place once its checks have passed is never deleted: the removal
// deletes only the entry it checked (or the one the caller checked before).
TEST_F(RemovalFunnelTest, AnEntrySwappedAfterItsChecksIsNeverDeleted) {
  write_text(home_ + "/Documents/report.txt", "quarterly");
  for (DeleteMode mode : {DeleteMode::kPermanent, DeleteMode::kRecycleBin}) {
    const bool permanent = mode == DeleteMode::kPermanent;
    SCOPED_TRACE(permanent ? "permanent" : "trash");
    const std::string entry = root_ + "/entry";
    write_text(entry + "/file", "x");
    // Called with the entry's path after the checks and before the removal. It moves the checked
    // folder aside and puts a link to the user's documents in its place, the worst moment for a
    // swap.
    context_.before_removal = [&](const std::string& path) {
      ASSERT_EQ(path, entry);
      fs::rename(entry, root_ + "/entry-moved");
      fs::create_directory_symlink(home_ + "/Documents", entry);
    };
    const StepResult removal = remove_entry(request(entry, mode), context_);
    if (permanent) {
      // A failure and not a refusal, because the checks had already passed. For the Trash the kind
      // of result is left open; what counts there is that both folders survive.
      EXPECT_EQ(removal.kind, StepKind::kFailed);
      EXPECT_NE(removal.text.find("is no longer the entry that was checked"), std::string::npos)
          << removal.text;
    }
    EXPECT_TRUE(present(home_ + "/Documents/report.txt"));
    EXPECT_TRUE(present(root_ + "/entry-moved/file"));
    // The hook refers to this pass's local entry, so it is dropped before that goes out of scope.
    context_.before_removal = nullptr;
    fs::remove_all(root_ + "/entry-moved");
    // Removes the link itself and not the folder behind it. If the link is already gone, this does
    // nothing.
    fs::remove(entry);
  }
}

TEST_F(RemovalFunnelTest, AnEntryThatIsNotTheOneCheckedBeforeIsLeftAlone) {
  write_text(root_ + "/first/file", "x");
  write_text(root_ + "/second/file", "x");
  // Takes the identity of the first folder ahead of time, as a caller would that checks an entry
  // and asks for its removal later.
  const platform::EntryParent way = platform::open_entry_parent(root_ + "/first", {});
  const std::optional<platform::EntryId> first = platform::entry_id(way);
  ASSERT_TRUE(first.has_value());
  RemovalRequest r = request(root_ + "/second", DeleteMode::kPermanent);
  // The identity belongs to /first but the path to /second. The mismatch is found before the
  // prepare hook runs, hence kRefused here, unlike the later swap, which ends in kFailed.
  r.expected_id = first;
  const StepResult removal = remove_entry(r, context_);
  EXPECT_EQ(removal.kind, StepKind::kRefused);
  EXPECT_EQ(removal.text,
            "Failed here: " + root_ + "/second is no longer the entry that was checked");
  EXPECT_FALSE(prepared_);
  EXPECT_TRUE(present(root_ + "/second/file"));

  RemovalRequest same = request(root_ + "/first", DeleteMode::kPermanent);
  same.expected_id = first;
  EXPECT_EQ(remove_entry(same, context_).kind, StepKind::kDone);
}

}  // namespace
}  // namespace quillmere
