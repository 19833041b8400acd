/*
 * Builds and removes a temporary home on the real file system, and can point the process
 * environment at it. The FakeHome methods resolve their argument through path(), then create,
 * remove or time the entry, reporting errors as test failures so that the test goes on. Times come
 * after creation, because adding an entry to a folder updates that folder's own time; build()
 * therefore works in two passes. HomeEnvironment keeps the old variables and puts them back when
 * it is destroyed.
 */
#include "fake_home.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <gtest/gtest.h>

namespace quillmere::test_support {
namespace {

namespace fs = std::filesystem;

// The file clock may count from another epoch than Unix time, so the seconds go through from_sys()
// instead of being used as a raw count.
fs::file_time_type file_time_of(std::int64_t epoch) {
  return std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(epoch)));
}

void make_parents(const std::string& path) {
  std::error_code ec;
  // A bare file name has an empty parent, which create_directories() would reject; a parent that
  // already exists is no error.
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) ADD_FAILURE() << "cannot create " << parent << ": " << ec.message();
}

// Counts slashes, so /a/b gives 2 and /a/b/c gives 3. Only the order of absolute paths matters to
// the callers, who put children before their parents.
std::size_t depth_of(const std::string& path) {
  return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

}  // namespace

std::int64_t now_epoch() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The product is truncated before the subtraction: 1.5 hours takes off 5400 seconds, and a
// negative value gives a later time.
std::int64_t hours_before(std::int64_t now, double hours) {
  return now - static_cast<std::int64_t>(hours * 3600.0);
}

FakeHome::FakeHome() {
  std::error_code ec;
  // Letters and digits only: agents that encode paths into folder names ("-" for every other
  // character) then decode a fixture path without loss unless a test adds such characters.
  std::string pattern = (fs::temp_directory_path(ec) / "qmhomeXXXXXX").string();
  if (ec) pattern = "/tmp/qmhomeXXXXXX";
  // mkdtemp() replaces the six X characters inside the string itself, so pattern holds the real
  // folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
  }
  root_ = pattern;
  home_ = root_ + "/home";
  fs::create_directories(home_, ec);
  if (ec) ADD_FAILURE() << "cannot create " << home_ << ": " << ec.message();
}

FakeHome::~FakeHome() {
  std::error_code ec;
  if (!root_.empty()) fs::remove_all(root_, ec);
}

std::string FakeHome::path(const std::string& relative) const {
  if (!relative.empty() && relative.front() == '/') return relative;
  if (relative.empty()) return home_;
  return home_ + "/" + relative;
}

std::string FakeHome::make_folder(const std::string& relative) const {
  std::string p = path(relative);
  std::error_code ec;
  fs::create_directories(p, ec);
  if (ec) ADD_FAILURE() << "cannot create folder " << p << ": " << ec.message();
  return p;
}

std::string FakeHome::write_file(const std::string& relative, const std::string& content) const {
  std::string p = path(relative);
  write_text(p, content);
  return p;
}

std::string FakeHome::write_sized_file(const std::string& relative, std::uint64_t size) const {
  std::string p = write_file(relative, "");
  std::error_code ec;
  // write_file() has just truncated the file to nothing, so growing it here yields only zero
  // bytes, even where an older file had content.
  fs::resize_file(p, size, ec);
  if (ec) ADD_FAILURE() << "cannot size " << p << ": " << ec.message();
  return p;
}

std::string FakeHome::make_fifo(const std::string& relative) const {
  std::string p = path(relative);
  make_parents(p);
  if (mkfifo(p.c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo " << p << ": " << std::strerror(errno);
  }
  return p;
}

std::string FakeHome::make_link(const std::string& relative, const std::string& target) const {
  std::string p = path(relative);
  make_parents(p);
  std::error_code ec;
  // The target is stored as text and need not exist, so a dangling link can be made; an entry
  // already at p makes this fail.
  fs::create_symlink(target, p, ec);
  if (ec) ADD_FAILURE() << "cannot link " << p << " -> " << target << ": " << ec.message();
  return p;
}

void FakeHome::remove(const std::string& relative) const {
  std::string p = path(relative);
  std::error_code ec;
  fs::remove_all(p, ec);
  if (ec) ADD_FAILURE() << "cannot remove " << p << ": " << ec.message();
}

void FakeHome::set_time(const std::string& relative, std::int64_t epoch) const {
  std::string p = path(relative);
  std::error_code ec;
  fs::last_write_time(p, file_time_of(epoch), ec);
  if (ec) ADD_FAILURE() << "cannot set the time of " << p << ": " << ec.message();
}

void FakeHome::set_tree_time(const std::string& relative, std::int64_t epoch) const {
  std::string top = path(relative);
  std::vector<std::string> entries;
  std::error_code ec;
  // symlink_status() does not follow links, so a top that is a link or a plain file skips the walk
  // and only gets the final set_time().
  if (fs::is_directory(fs::symlink_status(top, ec))) {
    for (auto it = fs::recursive_directory_iterator(top, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_symlink(ec)) continue;  // never touch a link's target
      // Paths are gathered before any time is set, so the walk is finished when the changes begin.
      entries.push_back(it->path().string());
    }
  }
  // Deepest first: a child's time never changes its parent's, but keep the order obvious.
  std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return depth_of(a) > depth_of(b);
  });
  for (const std::string& entry : entries) set_time(entry, epoch);
  set_time(top, epoch);
}

FakeHome::Entry FakeHome::folder(std::string path, std::optional<std::int64_t> time) {
  Entry e;
  e.path = std::move(path);
  e.folder = true;
  e.time = time;
  return e;
}

FakeHome::Entry FakeHome::file(std::string path, std::uint64_t size,
                               std::optional<std::int64_t> time) {
  Entry e;
  e.path = std::move(path);
  e.size = size;
  e.time = time;
  return e;
}

FakeHome::Entry FakeHome::text(std::string path, std::string content,
                               std::optional<std::int64_t> time) {
  Entry e;
  e.path = std::move(path);
  e.content = std::move(content);
  e.time = time;
  return e;
}

// In an entry, folder wins over content, and content over size. An empty but present content still
// counts as text.
void FakeHome::build(const std::vector<Entry>& entries) const {
  for (const Entry& e : entries) {
    if (e.folder) {
      make_folder(e.path);
    } else if (e.content) {
      write_file(e.path, *e.content);
    } else {
      write_sized_file(e.path, e.size);
    }
  }
  // Pointers into entries avoid copying; they stay valid because the vector is const and outlives
  // this call.
  std::vector<const Entry*> timed;
  for (const Entry& e : entries) {
    if (e.time) timed.push_back(&e);
  }
  std::stable_sort(timed.begin(), timed.end(), [this](const Entry* a, const Entry* b) {
    // Depth is taken from resolved paths, so relative and absolute entries compare fairly: a/b
    // under /tmp/x/home counts 5 slashes, the same as /tmp/x/home/a/b.
    return depth_of(path(a->path)) > depth_of(path(b->path));
  });
  for (const Entry* e : timed) set_time(e->path, *e->time);
}

void write_text(const std::string& path, const std::string& text) {
  make_parents(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes the buffer, so the check below also catches a write that fails only at that
  // point, besides a failed open.
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool present(const std::string& path) {
  std::error_code ec;
  // A dangling link has the type symlink here, not not_found, so it counts as present.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

HomeEnvironment::HomeEnvironment(const FakeHome& home) {
  const std::pair<const char*, std::string> values[] = {
      {"HOME", home.home()}, {"XDG_CONFIG_HOME", home.roaming()}, {"XDG_DATA_HOME", home.local()}};
  for (const auto& [name, value] : values) {
    const char* old = std::getenv(name);
    // The old value is copied before setenv() can invalidate the pointer from getenv(). An unset
    // variable is kept as nullopt, distinct from one set to empty, so the destructor knows whether
    // to set or unset it. Nested instances must end in reverse order, or an outer value comes back
    // too early.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
}

HomeEnvironment::~HomeEnvironment() {
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->second) {
      setenv(it->first.c_str(), it->second->c_str(), 1);
    } else {
      unsetenv(it->first.c_str());
    }
  }
}

}  // namespace quillmere::test_support
