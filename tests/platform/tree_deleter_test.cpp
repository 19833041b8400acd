/*
 * Runs remove_tree on real folders, links, mounts and processes, and checks both the outcome it
 * reports and what is left on disk. Each test builds its tree under the fixture's scratch folder,
 * makes the call, then looks at the entries that had to go and those that had to stay. Tests that
 * need a mount, chattr, a lower descriptor limit or root skip themselves where the machine does
 * not allow it, so a passing run may have covered less than the whole list. Attributes and limits
 * that would hinder later steps are put back before the results are judged.
 */
#include "platform/tree_deleter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "platform/child_process.h"
#include "support/fake_home.h"
#include "support/private_mount.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;
using test_support::present;
using test_support::read_text;
using test_support::write_text;

// GoogleTest builds a new fixture object for each test, so no test shares a FakeHome object with
// another and names such as "tree" can be used again.
class TreeDeleterTest : public ::testing::Test {
 protected:
  FakeHome scratch_;
};

TEST_F(TreeDeleterTest, RemovesAWholeTreeWithAwkwardEntries) {
  const std::string tree = scratch_.path("tree");
  write_text(tree + "/a/b/c/deep.txt", "deep");
  write_text(tree + "/.hidden", "");
  // The bytes 0xFF and 0xFE never occur in valid UTF-8, but a Linux file name may hold them, so
  // names must pass through the removal as raw bytes. The space after \xfe also ends the hex
  // escape.
  write_text(tree + "/bad\xff\xfe name", "invalid utf-8");
  fs::create_directories(tree + "/empty/inner");
  // Opening a FIFO for reading blocks until a writer comes, so a removal that opened each entry
  // would hang here.
  ASSERT_TRUE(run_child({"mkfifo", tree + "/pipe"}).ok());
  fs::create_symlink(tree + "/missing", tree + "/dangling");
  // A relative target is resolved from the link's own folder, so this link names itself and
  // following it ends in ELOOP. The dangling link above ends in ENOENT instead. Both can go only
  // if the removal acts on the link's own name.
  fs::create_symlink("loop", tree + "/loop");

  RemoveResult result = remove_tree(tree);
  EXPECT_EQ(result.outcome, RemoveOutcome::kRemoved) << result.error;
  EXPECT_FALSE(present(tree));
}

TEST_F(TreeDeleterTest, NeverFollowsLinksInsideTheTree) {
  const std::string outside = scratch_.path("outside");
  write_text(outside + "/keep.txt", "precious");
  const std::string tree = scratch_.path("tree");
  write_text(tree + "/file.txt", "x");
  // Both kinds of link are tried at different levels: one to a folder at the top, one to a file
  // inside a subfolder. Each leads to keep.txt, so following either would show up in the last
  // check.
  fs::create_directory_symlink(outside, tree + "/to-folder");
  fs::create_directories(tree + "/sub");
  fs::create_symlink(outside + "/keep.txt", tree + "/sub/to-file");

  RemoveResult result = remove_tree(tree);
  EXPECT_EQ(result.outcome, RemoveOutcome::kRemoved) << result.error;
  EXPECT_FALSE(present(tree));
  EXPECT_EQ(read_text(outside + "/keep.txt"), "precious");
}

TEST_F(TreeDeleterTest, RemovesALinkItemAsTheLink) {
  const std::string target = scratch_.path("target");
  write_text(target + "/keep.txt", "precious");
  const std::string link = scratch_.path("link");
  // Here the link is the item itself, not something met during the walk, so the very first look at
  // the path must not follow it either.
  fs::create_directory_symlink(target, link);

  RemoveResult result = remove_tree(link);
  EXPECT_EQ(result.outcome, RemoveOutcome::kRemoved) << result.error;
  EXPECT_FALSE(present(link));
  EXPECT_EQ(read_text(target + "/keep.txt"), "precious");
}

TEST_F(TreeDeleterTest, ResolvesOnlyTheParentFolder) {
  const std::string real_parent = scratch_.path("real");
  write_text(real_parent + "/item/file.txt", "x");
  fs::create_directory_symlink(real_parent, scratch_.path("alias"));

  // The link is in the parent part of the path, which is resolved: alias/item means real/item. The
  // item goes from the real folder while the alias stays.
  RemoveResult result = remove_tree(scratch_.path("alias/item"));
  EXPECT_EQ(result.outcome, RemoveOutcome::kRemoved) << result.error;
  EXPECT_FALSE(present(real_parent + "/item"));
  EXPECT_TRUE(present(scratch_.path("alias")));
}

TEST_F(TreeDeleterTest, RemovesASingleFile) {
  const std::string file = scratch_.path("file.bin");
  write_text(file, "abc");
  EXPECT_EQ(remove_tree(file).outcome, RemoveOutcome::kRemoved);
  EXPECT_FALSE(present(file));
}

TEST_F(TreeDeleterTest, ReportsAMissingEntryAsGone) {
  EXPECT_EQ(remove_tree(scratch_.path("nothing")).outcome, RemoveOutcome::kGone);
  // A missing parent folder counts the same as a missing last name: there is nothing to delete,
  // which is not a failure.
  EXPECT_EQ(remove_tree(scratch_.path("no-parent/nothing")).outcome, RemoveOutcome::kGone);
}

TEST_F(TreeDeleterTest, RefusesPathsThatNameNoEntry) {
  write_text(scratch_.path("a/keep.txt"), "x");
  // A removal needs an absolute path whose last part is a real name. The root and the empty path
  // have no such part, and "." and ".." name a folder by another route: a/b/.. would mean a, whose
  // keep.txt is checked at the end.
  for (const std::string& path : {std::string("/"), std::string(""), std::string("relative/x"),
                                  scratch_.path("a/."), scratch_.path("a/b/..")}) {
    RemoveResult result = remove_tree(path);
    EXPECT_EQ(result.outcome, RemoveOutcome::kFailed) << path;
    EXPECT_FALSE(result.error.empty()) << path;
  }
  EXPECT_TRUE(present(scratch_.path("a/keep.txt")));
}

TEST_F(TreeDeleterTest, RefusesToCrossIntoAMountedFileSystem) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string tree = scratch_.path("tree");
  write_text(tree + "/keep-before.txt", "x");
  test_support::TmpfsMount mount(tree + "/sub/mnt");
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  // This must come after the mount. Written earlier, the file would land in the folder underneath
  // and be hidden by the tmpfs.
  write_text(tree + "/sub/mnt/on-tmpfs.txt", "mounted data");

  RemoveResult result = remove_tree(tree);
  EXPECT_EQ(result.outcome, RemoveOutcome::kFailed);
  EXPECT_NE(result.error.find("mounted"), std::string::npos) << result.error;
  EXPECT_EQ(read_text(tree + "/sub/mnt/on-tmpfs.txt"), "mounted data");
  // A walk that deleted siblings until it met the mount would also end in kFailed. This entry
  // outside the mount shows that the refusal comes before the first deletion.
  EXPECT_TRUE(present(tree + "/keep-before.txt")) << "refused before removing anything";
}

TEST_F(TreeDeleterTest, RefusesAMountPointItem) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  // The mount point is the item itself, so no step from a parent inside the tree to a child
  // reveals the change of file system.
  test_support::TmpfsMount mount(scratch_.path("mnt"));
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  write_text(scratch_.path("mnt/data.txt"), "mounted data");

  RemoveResult result = remove_tree(scratch_.path("mnt"));
  EXPECT_EQ(result.outcome, RemoveOutcome::kFailed);
  EXPECT_EQ(read_text(scratch_.path("mnt/data.txt")), "mounted data");
}

// Without a readable mount table (no /proc in a container or chroot) a bind mount keeps the
// device number, so only the folder's own mount-root mark tells the walk to stop.
TEST_F(TreeDeleterTest, StopsAtABindMountEvenWithoutAMountTable) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  write_text(scratch_.path("elsewhere/data.txt"), "bound data");
  const std::string tree = scratch_.path("tree");
  fs::create_directories(tree + "/sub/bound");
  fs::create_directories(scratch_.path("bound-item"));
  // One target lies inside a tree and the other is itself the item to remove. Both show the same
  // elsewhere folder, so one data.txt reveals a deletion through either of them.
  for (const std::string& target : {tree + "/sub/bound", scratch_.path("bound-item")}) {
    ChildResult bound = run_child({"mount", "--bind", scratch_.path("elsewhere"), target});
    if (!bound.ok()) GTEST_SKIP() << "no bind mount can be made here: " << bound.error;
  }
  {
    // An empty tmpfs over /proc hides mountinfo. The object lives only in this block, whose scope
    // ends before the umount commands below.
    test_support::TmpfsMount hidden_proc("/proc");
    if (!hidden_proc.ok()) GTEST_SKIP() << "/proc cannot be covered here: " << hidden_proc.error();
    // Without this check the test could pass with the mount table still readable and prove nothing
    // about the case it is for.
    ASSERT_FALSE(present("/proc/self/mountinfo"));

    for (const std::string& path : {tree, scratch_.path("bound-item")}) {
      RemoveResult result = remove_tree(path);
      EXPECT_EQ(result.outcome, RemoveOutcome::kFailed) << path;
      EXPECT_EQ(read_text(scratch_.path("elsewhere/data.txt")), "bound data") << path;
    }
  }
  // The bind mounts were made by plain commands, so no object here undoes them. With -l the mount
  // is detached at once, even if something still uses it.
  run_child({"umount", "-l", tree + "/sub/bound"});
  run_child({"umount", "-l", scratch_.path("bound-item")});
}

// Lowers the soft limit of open files for as long as it lives.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t soft) {
    ok_ = ::getrlimit(RLIMIT_NOFILE, &old_) == 0;
    rlimit lowered = old_;
    lowered.rlim_cur = soft;
    // The && chain stops early, so the limit is changed only if the old one was read and the new
    // one is not higher. With an old soft limit of 1024, asking for 45 sets 45; with an old limit
    // of 20 nothing is set and ok() is false. The hard limit is kept, so the soft one can be
    // raised again without privilege.
    ok_ = ok_ && soft <= old_.rlim_cur && ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~OpenFileLimit() {
    // Restores only what the constructor really changed; after a failed getrlimit old_ would hold
    // no usable limits.
    if (ok_) ::setrlimit(RLIMIT_NOFILE, &old_);
  }
  // A copy would restore the limit in its own destructor, while the first object still counts on
  // the lowered one.
  OpenFileLimit(const OpenFileLimit&) = delete;
  OpenFileLimit& operator=(const OpenFileLimit&) = delete;

  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  bool ok_ = false;
};

std::size_t open_descriptors() {
  std::size_t count = 0;
  // The iterator holds a descriptor of its own while it lists the folder, and that one is counted
  // too. With only 0, 1 and 2 open, the result is 4.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

TEST_F(TreeDeleterTest, RemovesATreeDeeperThanTheOpenFileLimitWhole) {
  // A walk that kept one descriptor open for each level would need about 300, far more than the 40
  // spare ones allowed below.
  constexpr int kDepth = 300;
  const std::string tree = scratch_.path("deep");
  std::string level = tree;
  for (int i = 0; i < kDepth; ++i) {
    // Beside each deeper folder a file and a folder of its own, met before or after it.
    write_text(level + "/f.txt", "x");
    write_text(level + "/side/leaf.txt", "y");
    // After the loop the path has grown by 300 times "/d", or 600 characters. That is well below
    // PATH_MAX, so the test strains the number of open files and not the path length.
    level += "/d";
  }
  write_text(level + "/bottom.txt", "z");

  // Declared outside the block so that the limit is back to normal before the expectations look at
  // the disk.
  RemoveResult result;
  {
    // The limit is relative to what the process already has open: with 5 descriptors counted it
    // becomes 45.
    OpenFileLimit limit(static_cast<rlim_t>(open_descriptors() + 40));
    if (!limit.ok()) GTEST_SKIP() << "the open-file limit cannot be lowered here";
    result = remove_tree(tree);
  }
  EXPECT_EQ(result.outcome, RemoveOutcome::kRemoved) << result.error;
  EXPECT_FALSE(present(tree));
}

TEST_F(TreeDeleterTest, RefusesAWayThroughALinkBelowTheTrustedFolder) {
  const std::string outside = scratch_.path("outside");
  write_text(outside + "/item/keep.txt", "precious");
  const std::string root = scratch_.path("root");
  fs::create_directories(root);
  fs::create_directory_symlink(outside, root + "/hop");

  // The trusted folder is root, and the way from it to the item passes through hop, a link that
  // leads outside. Compare ResolvesOnlyTheParentFolder, where no trusted folder is given and a
  // link in the parent part is accepted.
  RemoveResult result = remove_tree(root + "/hop/item", EntryWalk{root, {}});
  EXPECT_EQ(result.outcome, RemoveOutcome::kFailed);
  EXPECT_NE(result.error.find("is a link below"), std::string::npos) << result.error;
  EXPECT_EQ(read_text(outside + "/item/keep.txt"), "precious");

  // The trusted folder itself may be a link.
  RemoveResult through_root = remove_tree(root + "/hop/item", EntryWalk{root + "/hop", {}});
  // The same path is now accepted because the link is the trusted folder and nothing below it is a
  // link. This call really deletes the item in outside, so it has to come after the check of
  // keep.txt.
  EXPECT_EQ(through_root.outcome, RemoveOutcome::kRemoved) << through_root.error;
  EXPECT_FALSE(present(outside + "/item"));
}

// Given the identity the caller checked, only that entry is deleted: a folder, file or link put
// in its place is left as it is, and so is whatever a link names.
TEST_F(TreeDeleterTest, DeletesOnlyTheEntryWhoseIdentityWasChecked) {
  write_text(scratch_.path("Documents/report.txt"), "quarterly");
  // Opens the parent folder and asks it for the identity of the entry. The result is optional, and
  // each case asserts that it holds a value before using it.
  const auto id_of = [](const std::string& path) { return entry_id(open_entry_parent(path, {})); };
  struct Case {
    const char* name;
    // Puts something else at `entry` (the checked folder moved to `moved`), or nothing.
    std::function<void(const std::string& entry, const std::string& moved)> swap;
    RemoveOutcome outcome;
  };
  const Case cases[] = {
      {"the same folder", nullptr, RemoveOutcome::kRemoved},
      {"a link to another folder",
       [&](const std::string& entry, const std::string& moved) {
         fs::rename(entry, moved);
         // The link leads to a folder with real content, so a deletion that went through it would
         // lose report.txt, which is checked after the loop.
         fs::create_directory_symlink(scratch_.path("Documents"), entry);
       },
       RemoveOutcome::kFailed},
      {"another folder",
       [&](const std::string& entry, const std::string& moved) {
         // The checked folder is moved and not deleted. Its inode stays in use, so the new folder
         // cannot be given the same number and pass for the old one.
         fs::rename(entry, moved);
         write_text(entry + "/other.txt", "other");
       },
       RemoveOutcome::kFailed},
      {"a file",
       [&](const std::string& entry, const std::string& moved) {
         fs::rename(entry, moved);
         write_text(entry, "file");
       },
       RemoveOutcome::kFailed},
  };
  for (const Case& c : cases) {
    // Each case has its own name because the refused ones leave both the entry and the moved
    // folder behind.
    const std::string entry = scratch_.path(std::string("checked-") + c.name);
    const std::string moved = entry + "-moved";
    write_text(entry + "/inside.txt", "x");
    // The identity is taken before the swap, as by a caller who looks first and deletes later.
    const std::optional<EntryId> checked = id_of(entry);
    ASSERT_TRUE(checked.has_value()) << c.name;
    if (c.swap) c.swap(entry, moved);
    RemoveResult result = remove_tree(entry, {}, checked);
    EXPECT_EQ(result.outcome, c.outcome) << c.name << ": " << result.error;
    if (c.swap) {
      EXPECT_TRUE(present(entry)) << c.name;
      EXPECT_TRUE(present(moved + "/inside.txt")) << c.name;
    } else {
      EXPECT_FALSE(present(entry)) << c.name;
    }
  }
  EXPECT_TRUE(present(scratch_.path("Documents/report.txt")));
}

// A top folder that another process removes between the look at it and its opening was removed
// by nobody here: gone, not removed.
TEST_F(TreeDeleterTest, ATopFolderThatVanishesOnceLookedAtIsGone) {
  const std::string tree = scratch_.path("tree");
  write_text(tree + "/file.txt", "x");
  RemoveTreeOptions options;
  options.on_step = [&](TreeStep step, const std::string& path) {
    // The hook runs inside remove_tree, so the rename falls exactly between the look and the
    // opening. It acts on the top folder only. Moving the tree instead of deleting it lets the
    // last line show that its file was not touched.
    if (step == TreeStep::kLooked && path == tree) fs::rename(tree, tree + "-moved");
  };
  RemoveResult result = remove_tree(tree, {}, std::nullopt, options);
  EXPECT_EQ(result.outcome, RemoveOutcome::kGone) << result.error;
  EXPECT_EQ(read_text(tree + "-moved/file.txt"), "x");
}

// A folder's name given as `last` goes after every other entry of the top folder, so a removal
// that stops half-way keeps it.
TEST_F(TreeDeleterTest, RemovesTheNamedEntryOfTheTopFolderLast) {
  const std::string tree = scratch_.path("tree");
  write_text(tree + "/.git", "gitdir: /somewhere\n");
  // Folders are listed in no fixed order. With twelve other entries, .git would come last by
  // chance in only about one run of thirteen if each order were equally likely.
  for (int i = 0; i < 12; ++i) write_text(tree + "/f" + std::to_string(i) + "/x", "x");
  std::vector<std::string> top;
  RemoveTreeOptions options;
  options.last = ".git";
  options.on_step = [&](TreeStep step, const std::string& path) {
    // Keeps only direct entries of the top folder: tree/f0 has tree as its parent and is kept,
    // tree/f0/x has tree/f0 and is left out. That gives 12 folders and .git, 13 in all.
    if (step == TreeStep::kRemoving && fs::path(path).parent_path() == tree) top.push_back(path);
  };
  RemoveResult result = remove_tree(tree, {}, std::nullopt, options);
  EXPECT_EQ(result.outcome, RemoveOutcome::kRemoved) << result.error;
  ASSERT_EQ(top.size(), 13u);
  EXPECT_EQ(top.back(), tree + "/.git");
}

// Sets or clears a file attribute with chattr ("+i", "-a", ...); false when this file system or
// this user cannot.
bool change_attribute(const std::string& flag, const std::string& path) {
  return run_child({"chattr", flag, path}).ok();
}

// With check_first, an entry that cannot go - immutable, append-only - is found before
// anything is removed, and named.
TEST_F(TreeDeleterTest, ChecksTheWholeTreeFirstAndRemovesNothingWhenAnEntryCannotGo) {
  struct Case {
    const char* name;
    const char* blocked;  // relative to the tree
    const char* flag;
    const char* reason;
  };
  const Case cases[] = {
      {"immutable file", "deep/er/locked.bin", "i", "immutable"},
      {"append-only folder", "logs", "a", "append-only"},
      {"immutable folder", "deep", "i", "immutable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name comes from the flag and the first letter of the blocked path: "tree-id", "tree-al"
    // and "tree-id" again. The third case therefore writes over the tree of the first, which works
    // because the flag has been cleared by then.
    const std::string tree = scratch_.path(std::string("tree-") + c.flag + c.blocked[0]);
    write_text(tree + "/.git", "gitdir: /somewhere\n");
    write_text(tree + "/a.txt", "a");
    write_text(tree + "/deep/er/locked.bin", "b");
    write_text(tree + "/logs/today.log", "c");
    const std::string blocked = tree + "/" + c.blocked;
    if (!change_attribute(std::string("+") + c.flag, blocked)) {
      GTEST_SKIP() << "chattr +" << c.flag << " does not work here";
    }
    RemoveTreeOptions options;
    options.check_first = true;
    RemoveResult result = remove_tree(tree, {}, std::nullopt, options);
    // Cleared before any expectation, because a flag left on would block the next case and the
    // clean-up of the scratch folder.
    change_attribute(std::string("-") + c.flag, blocked);
    EXPECT_EQ(result.outcome, RemoveOutcome::kFailed);
    // rfind with position 0 asks whether the text starts with the blocked path and a colon, so a
    // message that only mentions the path further on does not pass.
    EXPECT_EQ(result.error.rfind(blocked + ": ", 0), 0u) << result.error;
    EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    EXPECT_EQ(read_text(tree + "/a.txt"), "a");
    EXPECT_TRUE(present(tree + "/.git"));
    EXPECT_EQ(read_text(tree + "/logs/today.log"), "c");
  }
}

// A failure names the entry it concerns, which may lie deep in the tree, and the errno of the
// call that failed; a check that stops the removal names the entry with no errno.
TEST_F(TreeDeleterTest, AFailureNamesItsEntryAndTheErrnoOfTheCallThatFailed) {
  struct Case {
    const char* name;
    const char* removed;  // relative to the tree, "" for the tree itself
    bool check_first;
    int code;
  };
  // Linux answers EPERM when an immutable file is unlinked. The third case stops at the check,
  // where no call has failed, so its code is 0.
  const Case cases[] = {
      {"unlinking a file deep in the tree", "", false, EPERM},
      {"unlinking the file asked for", "deep/er/locked.bin", false, EPERM},
      {"checked first", "", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The distance from the start of the array is the index of the case, which gives tree-0,
    // tree-1 and tree-2.
    const std::string tree = scratch_.path("tree-" + std::to_string(&c - cases));
    write_text(tree + "/deep/er/locked.bin", "b");
    const std::string blocked = tree + "/deep/er/locked.bin";
    if (!change_attribute("+i", blocked)) GTEST_SKIP() << "chattr +i does not work here";
    RemoveTreeOptions options;
    options.check_first = c.check_first;
    const std::string removed = *c.removed == '\0' ? tree : tree + "/" + c.removed;
    const RemoveResult result = remove_tree(removed, {}, std::nullopt, options);
    change_attribute("-i", blocked);
    EXPECT_EQ(result.outcome, RemoveOutcome::kFailed);
    // The path is that of the locked file even when the whole tree was asked for, so a caller can
    // point to the entry that stands in the way.
    EXPECT_EQ(result.path, blocked) << result.error;
    EXPECT_EQ(result.code, c.code) << result.error;
    EXPECT_TRUE(present(blocked));
  }
}

// What only permissions stop, for a caller who is not root: a folder it cannot write, an entry of
// another user in a folder with the sticky bit. Run as "nobody" in a child process when this
// process is root (whom permissions do not stop).
TEST_F(TreeDeleterTest, ChecksPermissionsOfTheCallerFirst) {
  const std::string base = scratch_.path("shared");
  fs::create_directories(base);
  // The way down must be open to the other user.
  for (fs::path p = base; p != p.root_path(); p = p.parent_path()) {
    if (p.string().size() < fs::temp_directory_path().string().size()) break;
    fs::permissions(p, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  }
  // An id of -1 tells chown to leave the group as it is.
  const gid_t kSameGroup = static_cast<gid_t>(-1);
  const bool root = ::geteuid() == 0;
  const uid_t caller = root ? 65534 : ::geteuid();
  struct Case {
    const char* name;
    std::function<void(const std::string& tree)> make;
    const char* blocked;
  };
  const Case cases[] = {
      {"a folder without write permission",
       [&](const std::string& tree) {
         write_text(tree + "/ro/file", "x");
         // Nobody has write permission here, the owner included. The caller will own the folder
         // and can list it, but cannot unlink the file in it.
         fs::permissions(tree + "/ro", fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
       },
       "ro"},
      {"another user's entry in a sticky folder",
       [&](const std::string& tree) {
         write_text(tree + "/sticky/theirs", "x");
         // Everyone may write here, but the sticky bit lets only the owner of the entry, the owner
         // of the folder or root unlink. The folder goes to user 0 and the file to user 1, so user
         // 65534 is none of these.
         fs::permissions(tree + "/sticky", fs::perms::all | fs::perms::sticky_bit);
         if (::chown((tree + "/sticky").c_str(), root ? 0 : caller, 0) != 0) return;
         if (::chown((tree + "/sticky/theirs").c_str(), root ? 1 : 0, 0) != 0) return;
       },
       "sticky/theirs"},
  };
  // Past this line root is true, so caller is 65534 and the chown calls in the cases use 0 for the
  // folder and 1 for the file.
  if (!root) GTEST_SKIP() << "needs root to give entries to other users";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string tree = base + "/tree-" + std::to_string(&c - cases);
    write_text(tree + "/a.txt", "a");
    c.make(tree);
    // The rest of the tree belongs to the caller.
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
      const std::string path = entry.path().string();
      // Entries below sticky keep the owners given by make; handing them to the caller would
      // remove the very obstacle under test.
      if (path.find("/sticky") == std::string::npos) {
        ASSERT_EQ(::lchown(path.c_str(), caller, kSameGroup), 0);
      }
    }
    // The iterator does not report the tree itself, so it is handed over here. base follows
    // because unlinking the tree needs write permission in its parent, and the refusal must come
    // from the blocked entry alone.
    ASSERT_EQ(::chown(tree.c_str(), caller, kSameGroup), 0);
    ASSERT_EQ(::chown(base.c_str(), caller, kSameGroup), 0);
    // The child has its own copy of memory, so its result comes back as text through a pipe.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      // The group goes first, since after setuid the process no longer has the right to change it.
      // The child leaves by _exit, which runs no destructors or exit handlers, so its copy of the
      // fixture cleans up nothing.
      if (::setgid(65534) != 0 || ::setuid(caller) != 0) ::_exit(3);
      RemoveTreeOptions options;
      options.check_first = true;
      const RemoveResult result = remove_tree(tree, {}, std::nullopt, options);
      const std::string answer =
          (result.outcome == RemoveOutcome::kFailed ? "failed " : "other ") + result.error;
      if (::write(pipe_fds[1], answer.data(), answer.size()) < 0) ::_exit(4);
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string answer;
    char buffer[512];
    // read returns 0 only when no write end is left open, which is why the parent closed its own
    // first. Reading before waitpid also keeps a long answer from filling the pipe and blocking
    // the child.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
      answer.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit code 3 means the change of user failed and 4 that the answer could not be written. In
    // both cases the text in the pipe would prove nothing.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(answer.rfind("failed " + tree + "/" + c.blocked + ": ", 0), 0u) << answer;
    EXPECT_EQ(read_text(tree + "/a.txt"), "a") << "nothing was removed";
  }
}

}  // namespace
}  // namespace quillmere::platform
