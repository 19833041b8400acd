/*
 * Runs move_to_trash on real files, links and mounts. On success the item must sit in files/ of a
 * trash folder with a matching .trashinfo in info/; on refusal it must still be where it was.
 * Items on the home's own file system go to the trash folder passed in, those on a separately
 * mounted tmpfs to a trash on that tmpfs. The mount tests work in a private mount namespace and
 * skip when no tmpfs can be mounted. The trash-list and trash-restore commands act as an
 * independent reader of the result.
 */
#include "platform/trash.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <regex>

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

class TrashTest : public ::testing::Test {
 protected:
  // The Path= line of a .trashinfo file, or "" when it has none.
  static std::string info_path(const std::string& info_file) {
    std::smatch match;
    std::string text = read_text(info_file);
    // The pattern needs a line end on both sides, so Path= counts only at the start of a complete
    // line that is not the first.
    static const std::regex kPath("\\nPath=([^\\n]*)\\n");
    return std::regex_search(text, match, kPath) ? match[1].str() : "";
  }

  static fs::perms mode_of(const std::string& path) {
    // The mask keeps the set-id and sticky bits along with rwx, so comparing with owner_all means
    // exactly 0700.
    return fs::status(path).permissions() & fs::perms::mask;
  }

  // trash-restore of everything trashed from `folder`: answers its question with entry 0.
  static ChildResult restore_first(const std::string& folder) {
    ChildOptions options;
    options.cwd = folder;
    options.capture_stderr = true;
    // The path travels as "$1", never spliced into the script.
    return run_child({"sh", "-c", "printf '0\\n' | trash-restore \"$1\"", "sh", folder}, options);
  }

  // Declared before environment_, which is initialised from it and, as members are destroyed in
  // reverse order, goes away first.
  FakeHome scratch_;
  // trash-restore finds the home Trash through HOME and XDG_DATA_HOME.
  test_support::HomeEnvironment environment_{scratch_};
};

TEST_F(TrashTest, MovesAFileIntoTheHomeTrashWithItsInfoFile) {
  const std::string file = scratch_.home() + "/project/notes.txt";
  write_text(file, "hello");

  // The trash folder is an explicit argument here, while the command line tools find theirs
  // through the environment.
  TrashResult result = move_to_trash(file, scratch_.trash());
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_FALSE(present(file));
  EXPECT_EQ(result.trash_dir, scratch_.trash());
  EXPECT_EQ(result.trashed_as, scratch_.trash() + "/files/notes.txt");
  EXPECT_EQ(read_text(result.trashed_as), "hello");
  EXPECT_EQ(result.info_file, scratch_.trash() + "/info/notes.txt.trashinfo");
  // regex_match has to cover the whole text, so an additional line or a missing final line end
  // fails the test.
  const std::regex info_shape(
      "\\[Trash "
      "Info\\]\\nPath=([^\\n]*)\\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\n");
  std::smatch match;
  std::string info = read_text(result.info_file);
  ASSERT_TRUE(std::regex_match(info, match, info_shape)) << info;
  EXPECT_EQ(match[1].str(), file);
  EXPECT_EQ(mode_of(scratch_.trash() + "/files"), fs::perms::owner_all);
  EXPECT_EQ(mode_of(scratch_.trash() + "/info"), fs::perms::owner_all);
}

TEST_F(TrashTest, TrashCliListsAndRestoresWhatWasTrashed) {
  const std::string folder = scratch_.home() + "/odd 100% dir";
  // The name mixes a two-byte UTF-8 letter, spaces and #, and the folder adds a percent sign, to
  // exercise the escaping of Path=.
  const std::string file = folder + "/r\xc3\xa9sum\xc3\xa9 #1.txt";
  // The explicit length 13 (6 + 1 + 5 + 1) keeps the zero byte and what follows it.
  const std::string bytes("binary\0bytes\n", 13);
  write_text(file, bytes);

  TrashResult result = move_to_trash(file, scratch_.trash());
  ASSERT_TRUE(result.ok()) << result.error;
  // Escaping works byte by byte: a space becomes %20, % becomes %25, # becomes %23 and the two
  // bytes of the accented letter become %C3%A9. Slashes stay as they are.
  EXPECT_EQ(info_path(result.info_file),
            scratch_.home() + "/odd%20100%25%20dir/r%C3%A9sum%C3%A9%20%231.txt");

  ChildOptions options;
  options.capture_stderr = true;
  ChildResult listed = run_child({"trash-list"}, options);
  ASSERT_TRUE(listed.ok()) << listed.error << listed.err;
  // trash-list prints the decoded path, so finding the original name shows that another program
  // can undo the escaping.
  EXPECT_NE(listed.out.find(file), std::string::npos) << listed.out;

  ChildResult restored = restore_first(folder);
  ASSERT_TRUE(restored.ok()) << restored.out << restored.err;
  EXPECT_EQ(read_text(file), bytes);
  EXPECT_FALSE(present(result.trashed_as));
  EXPECT_FALSE(present(result.info_file));
}

TEST_F(TrashTest, GivesATakenNameANewOneAndOverwritesNothing) {
  write_text(scratch_.home() + "/a/same.txt", "first");
  write_text(scratch_.home() + "/b/same.txt", "second");
  // A stray entry in files/ without an info file must survive too.
  write_text(scratch_.trash() + "/files/same.txt_2", "stray");

  TrashResult first = move_to_trash(scratch_.home() + "/a/same.txt", scratch_.trash());
  TrashResult second = move_to_trash(scratch_.home() + "/b/same.txt", scratch_.trash());
  ASSERT_TRUE(first.ok()) << first.error;
  ASSERT_TRUE(second.ok()) << second.error;
  EXPECT_NE(first.trashed_as, second.trashed_as);
  EXPECT_EQ(read_text(first.trashed_as), "first");
  EXPECT_EQ(read_text(second.trashed_as), "second");
  EXPECT_EQ(read_text(scratch_.trash() + "/files/same.txt_2"), "stray");
  EXPECT_EQ(info_path(first.info_file), scratch_.home() + "/a/same.txt");
  EXPECT_EQ(info_path(second.info_file), scratch_.home() + "/b/same.txt");
  // An info file left here would describe the stray entry with the path of b/same.txt.
  EXPECT_FALSE(present(scratch_.trash() + "/info/same.txt_2.trashinfo"))
      << "the info file of a name whose rename failed is removed again";
}

TEST_F(TrashTest, KeepsLongNamesWithin255Bytes) {
  // The loop stops at exactly 250 bytes, 125 characters; with .log the name has 254. Adding the 10
  // bytes of .trashinfo would give 264, over the limit of 255, so the name has to be shortened.
  std::string name;
  while (name.size() < 250) name += "\xc3\xa9";  // 2-byte characters: cuts must not split one
  name += ".log";
  // The second round trashes the same long name again, so the shortened name must also leave room
  // to become unique. The folder string doubles as the content, which shows that neither file
  // replaced the other.
  for (const char* folder : {"/x/", "/y/"}) {
    write_text(scratch_.home() + folder + name, folder);
    TrashResult result = move_to_trash(scratch_.home() + folder + name, scratch_.trash());
    ASSERT_TRUE(result.ok()) << result.error;
    std::string info_name = fs::path(result.info_file).filename().string();
    EXPECT_LE(info_name.size(), 255u);
    EXPECT_EQ(read_text(result.trashed_as), folder);
  }
}

TEST_F(TrashTest, TrashesALinkAsTheLinkAndLeavesItsTarget) {
  const std::string target = scratch_.home() + "/target";
  write_text(target + "/keep.txt", "precious");
  const std::string link = scratch_.home() + "/link";
  fs::create_directory_symlink(target, link);

  TrashResult result = move_to_trash(link, scratch_.trash());
  ASSERT_TRUE(result.ok()) << result.error;
  EXPECT_FALSE(present(link));
  // is_symlink looks at the entry itself, so this fails if the target folder was moved in place of
  // the link.
  EXPECT_TRUE(fs::is_symlink(result.trashed_as));
  EXPECT_EQ(read_text(target + "/keep.txt"), "precious");
  EXPECT_EQ(info_path(result.info_file), link);
}

TEST_F(TrashTest, RefusesAWayThroughALinkBelowTheTrustedFolder) {
  const std::string outside = scratch_.path("outside");
  write_text(outside + "/item/keep.txt", "precious");
  const std::string root = scratch_.home() + "/.codex";
  fs::create_directories(root);
  fs::create_directory_symlink(outside, root + "/hop");

  // The walk starts at root, and hop lies below it as a link, so the item must be refused although
  // it exists and could be reached.
  TrashResult result = move_to_trash(root + "/hop/item", scratch_.trash(), EntryWalk{root, {}});
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("is a link below"), std::string::npos) << result.error;
  EXPECT_EQ(read_text(outside + "/item/keep.txt"), "precious");
  EXPECT_FALSE(present(scratch_.trash() + "/info/item.trashinfo"));

  // The trusted folder itself may be a link; Path= then names the folder the link reaches.
  TrashResult through_root =
      move_to_trash(root + "/hop/item", scratch_.trash(), EntryWalk{root + "/hop", {}});
  ASSERT_TRUE(through_root.ok()) << through_root.error;
  // The same item that was refused above is moved now, because the link is the starting folder and
  // no longer a step below it.
  EXPECT_FALSE(present(outside + "/item"));
  EXPECT_EQ(info_path(through_root.info_file), outside + "/item");
}

TEST_F(TrashTest, FailsForMissingAndUnnamedEntries) {
  // One path names nothing that exists, while the root, a relative path and a final .. give no
  // usable entry name with a full path.
  for (const std::string& path : {scratch_.home() + "/missing", std::string("/"),
                                  std::string("relative"), scratch_.home() + "/.."}) {
    TrashResult result = move_to_trash(path, scratch_.trash());
    EXPECT_FALSE(result.ok()) << path;
  }
  // The .. case points at the parent of the home, so a wrong move would have taken the home away
  // with it.
  EXPECT_TRUE(present(scratch_.home()));
}

// A move the system refuses names the entry and the errno, and leaves no info file behind.
TEST_F(TrashTest, AFailedMoveNamesTheEntryAndTheErrno) {
  const std::string file = scratch_.home() + "/project/stuck.txt";
  write_text(file, "kept");
  // An immutable file cannot be renamed even by root, which gives a dependable EPERM. Setting the
  // flag needs privileges and file system support, hence the skip.
  if (!run_child({"chattr", "+i", file}).ok()) GTEST_SKIP() << "chattr +i does not work here";
  const TrashResult result = move_to_trash(file, scratch_.trash());
  // The flag is cleared before the checks, since an immutable file could not be deleted with the
  // scratch folder.
  run_child({"chattr", "-i", file});
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(result.error_path, file) << result.error;
  EXPECT_EQ(result.error_code, EPERM) << result.error;
  EXPECT_EQ(read_text(file), "kept");
  EXPECT_FALSE(present(scratch_.trash() + "/info/stuck.txt.trashinfo"));
}

TEST_F(TrashTest, UsesTheTrashOfTheItemsOwnFileSystem) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  test_support::TmpfsMount mount(scratch_.path("volume"));
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  const std::string file = mount.folder() + "/dir/file.txt";
  write_text(file, "on the volume");

  TrashResult result = move_to_trash(file, scratch_.trash());
  ASSERT_TRUE(result.ok()) << result.error;
  // A per-user trash at the top of a volume is named .Trash- plus the user id, so this expects to
  // run as user 0.
  const std::string expected_dir = mount.folder() + "/.Trash-0";
  EXPECT_EQ(result.trash_dir, expected_dir);
  EXPECT_EQ(read_text(expected_dir + "/files/file.txt"), "on the volume");
  // In a volume's trash Path= is relative to the top of that volume, so it stays valid when the
  // volume is mounted elsewhere.
  EXPECT_EQ(info_path(expected_dir + "/info/file.txt.trashinfo"), "dir/file.txt");
  EXPECT_EQ(mode_of(expected_dir), fs::perms::owner_all);
  EXPECT_FALSE(present(scratch_.trash() + "/files/file.txt"));
}

TEST_F(TrashTest, UsesAStickySharedTrashOnlyWhenItIsARealFolder) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  test_support::TmpfsMount sticky(scratch_.path("sticky"));
  test_support::TmpfsMount linked(scratch_.path("linked"));
  if (!sticky.ok() || !linked.ok()) {
    GTEST_SKIP() << "no tmpfs can be mounted here: " << sticky.error() << linked.error();
  }
  fs::create_directory(sticky.folder() + "/.Trash");
  // The sticky bit stops users from removing each other's entries in a folder that everyone can
  // write to.
  fs::permissions(sticky.folder() + "/.Trash", fs::perms::all | fs::perms::sticky_bit);
  // A link to a sticky folder is not a shared trash.
  fs::create_directory(linked.folder() + "/shared");
  fs::permissions(linked.folder() + "/shared", fs::perms::all | fs::perms::sticky_bit);
  // Apart from being reached through a link, this folder has the same mode as the accepted one, so
  // only the link can explain a different result.
  fs::create_directory_symlink(linked.folder() + "/shared", linked.folder() + "/.Trash");
  write_text(sticky.folder() + "/a.txt", "a");
  write_text(linked.folder() + "/b.txt", "b");

  TrashResult a = move_to_trash(sticky.folder() + "/a.txt", scratch_.trash());
  TrashResult b = move_to_trash(linked.folder() + "/b.txt", scratch_.trash());
  ASSERT_TRUE(a.ok()) << a.error;
  ASSERT_TRUE(b.ok()) << b.error;
  // A shared trash holds one folder per user id, here 0, with files/ and info/ inside it.
  EXPECT_EQ(a.trashed_as, sticky.folder() + "/.Trash/0/files/a.txt");
  EXPECT_EQ(info_path(a.info_file), "a.txt");
  EXPECT_EQ(b.trashed_as, linked.folder() + "/.Trash-0/files/b.txt");
  // Nothing may be created behind the link either, not even an empty folder for the user.
  EXPECT_TRUE(fs::is_empty(linked.folder() + "/shared"));
}

TEST_F(TrashTest, RefusesWithoutAUsableTrashAndNeverCopies) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  test_support::TmpfsMount mount(scratch_.path("readonly"));
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  write_text(mount.folder() + "/data.txt", "stays");
  // The file has to be written before this remount; afterwards neither a trash folder can be made
  // on the volume nor the file moved off it.
  ASSERT_TRUE(run_child({"mount", "-o", "remount,ro", mount.folder()}).ok());

  TrashResult result = move_to_trash(mount.folder() + "/data.txt", scratch_.trash());
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(read_text(mount.folder() + "/data.txt"), "stays");
  // The home trash is on another file system, where a rename cannot reach, so an entry here would
  // mean the data had been copied.
  EXPECT_FALSE(present(scratch_.trash() + "/files/data.txt"));
}

TEST_F(TrashTest, RefusesAMountPointItem) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  test_support::TmpfsMount mount(scratch_.home() + "/mounted");
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  write_text(mount.folder() + "/data.txt", "stays");

  // The folder passed in is itself the top of a mounted file system, although its path lies inside
  // the home.
  TrashResult result = move_to_trash(mount.folder(), scratch_.trash());
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(read_text(mount.folder() + "/data.txt"), "stays");
}

TEST_F(TrashTest, RefusesAFolderWithAFileSystemMountedInside) {
  QUILLMERE_RUN_IN_PRIVATE_MOUNT_NAMESPACE();
  const std::string folder = scratch_.home() + "/holder";
  write_text(folder + "/plain.txt", "x");
  // The mount sits two levels down, so looking only at the folder and its direct entries would
  // miss it.
  test_support::TmpfsMount mount(folder + "/inner/mnt");
  if (!mount.ok()) GTEST_SKIP() << "no tmpfs can be mounted here: " << mount.error();
  write_text(mount.folder() + "/data.txt", "stays");

  TrashResult result = move_to_trash(folder, scratch_.trash());
  EXPECT_FALSE(result.ok());
  EXPECT_EQ(read_text(mount.folder() + "/data.txt"), "stays");
  // The refusal covers the whole folder: the plain file beside the mount must not have been moved
  // on its own.
  EXPECT_TRUE(present(folder + "/plain.txt"));
}

}  // namespace
}  // namespace quillmere::platform
