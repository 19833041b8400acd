// The desktop face's module: loaded from the bytes the executable carries, checked against this
// build, and never looked for on disk, so a program alone in its folder (as an update leaves it)
// starts its window.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "desktop/loader/module_start.h"
#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;

std::vector<unsigned char> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> text_bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Runs `program` with no argument (the desktop face) and no display to open: a module that gets
// to run says it cannot open one.
platform::ChildResult run_desktop_face(const FakeHome& home, const std::string& program) {
  platform::ChildOptions options;
  options.capture_stderr = true;
  options.timeout = std::chrono::seconds(60);
  options.extra_env = {"HOME=" + home.home(),
                       "XDG_CONFIG_HOME=" + home.roaming(),
                       "XDG_DATA_HOME=" + home.local(),
                       "XDG_RUNTIME_DIR=" + home.root() + "/runtime",
                       "DISPLAY=",
                       "WAYLAND_DISPLAY="};
  return platform::run_child({program}, options);
}

TEST(RunDesktopTest, ProgramAloneInItsFolderStartsItsWindow) {
  FakeHome home;
  home.make_folder(home.root() + "/runtime");
  const std::string folder = home.make_folder(home.root() + "/app");
  const std::string program = folder + "/quillmere";
  fs::copy_file(QUILLMERE_BINARY, program);
  // No module file anywhere the program could look: not beside it, not in the build folder.
  ASSERT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  ASSERT_FALSE(fs::exists(fs::path(QUILLMERE_BINARY).parent_path() / "libquillmere-desktop.so"));

  platform::ChildResult r = run_desktop_face(home, program);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quillmere: cannot open the display for the desktop window\n");
}

TEST(ModuleStartTest, StartsOnlyAModuleOfThisBuild) {
  const MemoryFileMaker no_memory_files = [](const std::string& name,
                                             std::span<const unsigned char>) {
    platform::MemoryFile file;
    file.error = platform::sys_error(ENOSYS, name);
    return file;
  };
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    MemoryFileMaker maker;
    std::string error;  // expected; "the desktop module: ..." when only its start is known
  };
  const Case cases[] = {
      {"module of this build", file_bytes(QUILLMERE_OWN_MODULE), platform::make_memory_file, ""},
      {"module of another version", file_bytes(QUILLMERE_FOREIGN_MODULE),
       platform::make_memory_file, "the desktop module belongs to another version of quillmere"},
      {"not a library", text_bytes("not a library\n"), platform::make_memory_file,
       "the desktop module: "},
      {"no bytes", {}, platform::make_memory_file, "the desktop module: "},
      {"no memory files", file_bytes(QUILLMERE_OWN_MODULE), no_memory_files,
       "no memory file for the desktop module (" + platform::error_text(ENOSYS) + ")"},
  };
  for (const Case& c : cases) {
    DesktopModuleStart start = start_desktop_module(c.bytes, c.maker);
    if (c.error.empty()) {
      ASSERT_TRUE(start.ok()) << c.name << ": " << start.error;
      EXPECT_EQ(start.error, "") << c.name;
      const char* argv[] = {"quillmere", nullptr};
      testing::internal::CaptureStdout();
      EXPECT_EQ(start.run(1, argv), 42) << c.name;
      EXPECT_EQ(testing::internal::GetCapturedStdout(),
                "the module ran with 1 argument(s), the first quillmere\n")
          << c.name;
      continue;
    }
    EXPECT_FALSE(start.ok()) << c.name;
    EXPECT_FALSE(start.module) << c.name;
    if (c.error.ends_with(": ")) {
      EXPECT_TRUE(start.error.starts_with(c.error)) << c.name << ": " << start.error;
      EXPECT_EQ(start.error.find("/proc/self/fd/"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(start.error, c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace quillmere
