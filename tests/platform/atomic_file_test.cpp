/*
 * Exercises file writing, reading, renaming, removing and folder creation against real files under
 * a FakeHome. A test sets the scene through home_, calls the function in question, then checks the
 * returned status together with what is left on disk. Written content is read back through
 * read_whole_file, while hard links, symbolic links and names_in listings show how a write reached
 * the disk. Failure checks keep a missing path, told by not_found(), apart from other errors.
 */
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/fake_home.h"

namespace quillmere::platform {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;

// Sorted because directory_iterator promises no order. Comparing the full list makes a stray
// temporary file fail a test, since dot files are listed too; subfolders are not entered.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each TEST_F, so files made by one test are not seen
  // by the next.
  FakeHome home_;
};

TEST_F(AtomicFileTest, WritesNewFileWithExactBytesAndNoLeftovers) {
  std::string folder = home_.make_folder("cfg");
  // The explicit length keeps the embedded NUL, where a plain literal would be cut. It counts 12
  // text bytes, the NUL, 0xff and the literal's own terminator, so the payload ends in 00 ff 00.
  std::string bytes("{\n  \"a\": 1\n}\0\xff", 15);
  SysError err = write_file_atomically(folder + "/settings.json", bytes);
  ASSERT_FALSE(err.failed()) << err.message;
  FileRead read = read_whole_file(folder + "/settings.json");
  ASSERT_EQ(read.status, ReadStatus::kOk);
  EXPECT_EQ(read.bytes, bytes);
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.json"});
}

TEST_F(AtomicFileTest, ReplacesExistingContentWhole) {
  // The old content is far longer than the new, so a write that failed to drop the old tail would
  // show up as extra bytes.
  std::string path = home_.write_file("cfg/f.json", std::string(10000, 'x'));
  ASSERT_FALSE(write_file_atomically(path, "short").failed());
  EXPECT_EQ(read_whole_file(path).bytes, "short");
  // Empty content is a valid write: the file must stay, read as kOk with no bytes, and not turn
  // into a missing one.
  ASSERT_FALSE(write_file_atomically(path, "").failed());
  FileRead read = read_whole_file(path);
  EXPECT_EQ(read.status, ReadStatus::kOk);
  EXPECT_EQ(read.bytes, "");
}

// A second name for the old file still shows the old bytes: the new content arrived as a new
// file renamed over the name, never by writing into the file a reader may have open.
TEST_F(AtomicFileTest, ReplacesByRenameNeverWritingIntoTheOldFile) {
  std::string path = home_.write_file("cfg/settings.json", "old content");
  std::string second = home_.path("cfg/second-name");
  fs::create_hard_link(path, second);
  ASSERT_FALSE(write_file_atomically(path, "new").failed());
  EXPECT_EQ(read_whole_file(path).bytes, "new");
  EXPECT_EQ(read_whole_file(second).bytes, "old content");
  // The count falls from 2 to 1 because path now names a new file, leaving the old one reachable
  // through second only.
  EXPECT_EQ(fs::hard_link_count(path), 1u);
}

// A file cannot be renamed over a folder, so the write has to fail, and with an error other than
// not-found because the target does exist. The final listing shows that the failed attempt also
// cleaned up after itself.
TEST_F(AtomicFileTest, LeavesFolderInPlaceOfTargetAlone) {
  std::string folder = home_.make_folder("cfg");
  home_.write_file("cfg/settings.json/inside.txt", "keep");
  SysError err = write_file_atomically(folder + "/settings.json", "new");
  EXPECT_TRUE(err.failed());
  EXPECT_FALSE(err.not_found());
  EXPECT_EQ(read_whole_file(folder + "/settings.json/inside.txt").bytes, "keep");
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"settings.json"});
}

TEST_F(AtomicFileTest, MissingFolderIsNotFound) {
  SysError err = write_file_atomically(home_.path("absent/settings.json"), "x");
  EXPECT_TRUE(err.failed());
  EXPECT_TRUE(err.not_found()) << err.message;
  // The writer must not create the parent folder on its own; that is left to create_folders.
  EXPECT_FALSE(fs::exists(home_.path("absent")));
}

// Renaming acts on the name, not on what a link points to, so the link gives way to a regular file
// and its former target keeps its bytes.
TEST_F(AtomicFileTest, ReplacesLinkItselfAndKeepsItsTarget) {
  std::string target = home_.write_file("elsewhere.txt", "target");
  std::string link = home_.make_link("cfg/link.json", target);
  ASSERT_FALSE(write_file_atomically(link, "new").failed());
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(read_whole_file(link).bytes, "new");
  EXPECT_EQ(read_whole_file(target).bytes, "target");
}

TEST_F(AtomicFileTest, WritesBareNameIntoItsFolderWhenGivenRelativePath) {
  std::string folder = home_.make_folder("rel");
  std::error_code ec;
  fs::path old = fs::current_path();
  // The current folder belongs to the whole process, so it is restored before the first ASSERT,
  // which could otherwise return early and leave later tests in the wrong place. The error_code
  // overload keeps the restore from throwing.
  fs::current_path(folder);
  SysError err = write_file_atomically("plain.txt", "here");
  fs::current_path(old, ec);
  ASSERT_FALSE(err.failed()) << err.message;
  EXPECT_EQ(read_whole_file(folder + "/plain.txt").bytes, "here");
}

TEST_F(AtomicFileTest, ReadTellsNotFoundApartFromOtherFailures) {
  home_.write_file("file.txt", "data");
  home_.make_folder("folder");
  home_.make_fifo("fifo");
  home_.make_link("dangling", home_.path("nowhere"));
  home_.make_link("to-file", home_.path("file.txt"));
  struct Case {
    const char* name;
    std::string path;
    ReadStatus status;
  };
  // Links are followed, so a dangling one counts as not found. Passing through a regular file is a
  // failure instead, because something is there but is no folder. The fifo has no writer, and an
  // ordinary blocking open for reading would wait for one forever.
  const Case cases[] = {
      {"regular file", home_.path("file.txt"), ReadStatus::kOk},
      {"link to a file", home_.path("to-file"), ReadStatus::kOk},
      {"missing file", home_.path("missing.txt"), ReadStatus::kNotFound},
      {"missing folder on the way", home_.path("no/such.txt"), ReadStatus::kNotFound},
      {"dangling link", home_.path("dangling"), ReadStatus::kNotFound},
      {"folder", home_.path("folder"), ReadStatus::kFailed},
      {"fifo (must not block)", home_.path("fifo"), ReadStatus::kFailed},
      {"file used as a folder", home_.path("file.txt/x"), ReadStatus::kFailed},
  };
  for (const Case& c : cases) {
    FileRead read = read_whole_file(c.path);
    EXPECT_EQ(read.status, c.status) << c.name << ": " << read.error.message;
    if (c.status == ReadStatus::kOk) {
      EXPECT_EQ(read.bytes, "data") << c.name;
    } else {
      // Both kinds of failure, not-found included, must carry an error with a message and hand
      // back no partial content.
      EXPECT_TRUE(read.error.failed()) << c.name;
      EXPECT_FALSE(read.error.message.empty()) << c.name;
      EXPECT_TRUE(read.bytes.empty()) << c.name;
    }
  }
}

// The limit is inclusive: 4 bytes pass with a limit of 4, while a limit of 3 gives EFBIG and no
// bytes at all, not the first three.
TEST_F(AtomicFileTest, ReadRefusesMoreThanTheLimit) {
  home_.write_file("four.txt", "data");
  EXPECT_EQ(read_whole_file(home_.path("four.txt"), 4).bytes, "data");
  FileRead over = read_whole_file(home_.path("four.txt"), 3);
  EXPECT_EQ(over.status, ReadStatus::kFailed);
  EXPECT_EQ(over.error.code, EFBIG);
  EXPECT_TRUE(over.bytes.empty());
}

TEST_F(AtomicFileTest, CreatesNestedFoldersAndAcceptsExistingOnes) {
  std::string deep = home_.path("a/b/c");
  ASSERT_FALSE(create_folders(deep).failed());
  EXPECT_TRUE(fs::is_directory(deep));
  // Repeating the call must succeed, so callers need not check for the folder first; a trailing
  // slash makes no difference.
  EXPECT_FALSE(create_folders(deep).failed());
  EXPECT_FALSE(create_folders(deep + "/").failed());
  // A link to a folder is accepted as a step on the way, so "to-a/b/d" creates d inside the real
  // a/b.
  home_.make_link("to-a", home_.path("a"));
  EXPECT_FALSE(create_folders(home_.path("to-a/b/d")).failed());
  EXPECT_TRUE(fs::is_directory(home_.path("a/b/d")));
}

TEST_F(AtomicFileTest, CreateFoldersRefusesFileOnTheWay) {
  home_.write_file("blocker", "x");
  SysError err = create_folders(home_.path("blocker/sub"));
  EXPECT_TRUE(err.failed());
  EXPECT_FALSE(err.not_found());
  // ENOTDIR rather than ENOENT tells the caller that a file blocks the path, which creating more
  // folders could not cure.
  EXPECT_EQ(err.code, ENOTDIR);
}

TEST_F(AtomicFileTest, RenameReplacesTargetAndRemoveReportsMissing) {
  std::string from = home_.write_file("from", "new");
  std::string to = home_.write_file("to", "old");
  ASSERT_FALSE(rename_file(from, to).failed());
  EXPECT_EQ(read_whole_file(to).bytes, "new");
  EXPECT_FALSE(fs::exists(from));
  EXPECT_FALSE(remove_file(to).failed());
  // The second removal is reported as not found instead of passing silently, so a caller that
  // accepts a missing file has to test not_found() itself.
  SysError again = remove_file(to);
  EXPECT_TRUE(again.failed());
  EXPECT_TRUE(again.not_found());
}

}  // namespace
}  // namespace quillmere::platform
