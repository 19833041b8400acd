// The one temporary folder the tests use: a fake user home with its known folders, and the
// folders, files of given sizes, FIFOs, links and times a test builds in it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/known_folders.h"

namespace quillmere::test_support {

// The current UTC time in whole Unix seconds.
std::int64_t now_epoch();

// `now` minus `hours` hours, in whole seconds (fractions truncated toward zero).
std::int64_t hours_before(std::int64_t now, double hours);

// A fresh temporary folder (named with ASCII letters and digits only) holding a fake home, removed
// with everything in it on destruction. Relative paths given to the methods are relative to home();
// absolute paths are used as they are (they should lie inside root()). Every method creates the
// missing parent folders and returns the absolute path it made. A failure is a test failure
// (ADD_FAILURE), never a crash.
//
// Creating an entry changes its parent folder's time, so set times after building a tree:
// set_tree_time() sets every entry below a folder first and the folder last.
class FakeHome {
 public:
  FakeHome();
  ~FakeHome();
  FakeHome(const FakeHome&) = delete;
  FakeHome& operator=(const FakeHome&) = delete;

  // The temporary folder (absolute, no trailing "/"); home() lies inside it, and so may other
  // folders a test needs outside the home (root() + "/elsewhere").
  const std::string& root() const { return root_; }
  // root()/home: the fake profile folder.
  const std::string& home() const { return home_; }
  // home()/.config and home()/.local/share: roaming and local application data, as the
  // platform layer resolves them when no XDG variable is set. Not created until used.
  std::string roaming() const { return home_ + "/.config"; }
  std::string local() const { return home_ + "/.local/share"; }
  // The known folders of this home (home(), roaming(), local()), for code that takes them;
  // nothing in the environment changes (HomeEnvironment does that for code that cannot).
  platform::KnownFolders folders() const { return {home_, roaming(), local()}; }
  // local()/Trash: the home Trash the platform layer picks for these folders.
  std::string trash() const { return local() + "/Trash"; }

  // home() + "/" + relative, or `relative` itself when it is absolute.
  std::string path(const std::string& relative) const;

  // A folder and its parents.
  std::string make_folder(const std::string& relative) const;
  // A file with exactly `content`.
  std::string write_file(const std::string& relative, const std::string& content) const;
  // A file of `size` bytes (sparse: its length is `size`, nothing is written).
  std::string write_sized_file(const std::string& relative, std::uint64_t size) const;
  // A named pipe (FIFO); opening it for reading would block until a writer comes.
  std::string make_fifo(const std::string& relative) const;
  // A symbolic link at `relative` pointing to `target` (written as given).
  std::string make_link(const std::string& relative, const std::string& target) const;

  // Removes an entry and everything below it (links themselves, never their targets); a
  // missing entry is no failure.
  void remove(const std::string& relative) const;

  // Sets the modification time of one entry (links followed) to `epoch` Unix seconds.
  void set_time(const std::string& relative, std::int64_t epoch) const;
  // Sets the modification time of every entry below a folder, children first, then of the
  // folder itself (links are not followed below the root, their targets keep their times).
  void set_tree_time(const std::string& relative, std::int64_t epoch) const;

  // A declarative tree entry for build(): a folder when `folder` is set, else a file of `size`
  // bytes (or of `content` when given); `time` sets its modification time after the whole tree
  // exists, deepest entries first.
  struct Entry {
    std::string path;
    bool folder = false;
    std::uint64_t size = 0;
    std::optional<std::string> content;
    std::optional<std::int64_t> time;
  };
  static Entry folder(std::string path, std::optional<std::int64_t> time = std::nullopt);
  static Entry file(std::string path, std::uint64_t size,
                    std::optional<std::int64_t> time = std::nullopt);
  static Entry text(std::string path, std::string content,
                    std::optional<std::int64_t> time = std::nullopt);

  // Creates every entry, then sets the requested times, deepest paths first, so a folder's
  // time is not changed again by creating or timing what is inside it.
  void build(const std::vector<Entry>& entries) const;

 private:
  std::string root_;
  std::string home_;
};

// Writes exactly `text` to `path` (absolute), creating the missing parent folders. A failure is
// a test failure.
void write_text(const std::string& path, const std::string& text);

// The bytes of the file at `path` (links followed), or "" when it cannot be read.
std::string read_text(const std::string& path);

// Whether anything, a dangling link too, is at `path` (links not followed).
bool present(const std::string& path);

// Points HOME, XDG_CONFIG_HOME and XDG_DATA_HOME at a fake home while it lives (XDG variables
// at home/.config and home/.local/share), and restores the previous values afterwards. For
// tests that run code which resolves the known folders itself.
class HomeEnvironment {
 public:
  explicit HomeEnvironment(const FakeHome& home);
  ~HomeEnvironment();
  HomeEnvironment(const HomeEnvironment&) = delete;
  HomeEnvironment& operator=(const HomeEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace quillmere::test_support
