// Black-box tests of the desktop face's module loading: copies of the real binary in a temporary
// folder, beside the module it was built with, beside none, or beside one that is not its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

namespace fs = std::filesystem;
using test_support::FakeHome;

// The module the binary was built with lies beside it.
std::string built_module() {
  return (fs::path(QUILLMERE_BINARY).parent_path() / "libquillmere-desktop.so").string();
}

// `from` at `to`: a hard link when the file system allows one (the program is large), else a
// copy.
void place(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::create_hard_link(from, to, error);
  if (error) fs::copy_file(from, to, error);
  ASSERT_FALSE(error) << from << " -> " << to << ": " << error.message();
}

class RunDesktopTest : public ::testing::Test {
 protected:
  // Runs the program of `folder` with no argument (the desktop face) and no display to open:
  // a module that gets to run says it cannot open one.
  platform::ChildResult run_desktop_face(const std::string& program) const {
    platform::ChildOptions options;
    options.capture_stderr = true;
    options.timeout = std::chrono::seconds(60);
    options.extra_env = {"HOME=" + home_.home(),
                         "XDG_CONFIG_HOME=" + home_.roaming(),
                         "XDG_DATA_HOME=" + home_.local(),
                         "XDG_RUNTIME_DIR=" + home_.make_folder(home_.root() + "/runtime"),
                         "DISPLAY=",
                         "WAYLAND_DISPLAY="};
    return platform::run_child({program}, options);
  }

  FakeHome home_;
};

TEST_F(RunDesktopTest, RunsOnlyTheModuleItWasBuiltWith) {
  const std::string hint = "; use --cli, --mcp, --help or --version\n";
  struct Case {
    const char* name;
    std::string module;  // placed as libquillmere-desktop.so; empty: none, "text": a text file
    std::string err;     // expected standard error, with <module> standing for the module's path
  };
  const Case cases[] = {
      {"its own module", built_module(),
       "quillmere: cannot open the display for the desktop window\n"},
      {"no module", "",
       "quillmere: this installation has no desktop window (<module> is missing)" + hint},
      {"module of another version", QUILLMERE_FOREIGN_MODULE,
       "quillmere: the desktop window cannot start (<module> belongs to another version of "
       "quillmere)" +
           hint},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = home_.make_folder(home_.root() + "/install" + std::to_string(n++));
    const std::string program = folder + "/quillmere";
    const std::string module = folder + "/libquillmere-desktop.so";
    place(QUILLMERE_BINARY, program);
    if (!c.module.empty()) place(c.module, module);

    platform::ChildResult r = run_desktop_face(program);
    ASSERT_TRUE(r.started) << c.name << ": " << r.error;
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name << ": nothing of a foreign module runs";
    std::string expected = c.err;
    if (auto at = expected.find("<module>"); at != std::string::npos) {
      expected.replace(at, 8, module);
    }
    EXPECT_EQ(r.err, expected) << c.name;
  }
}

TEST_F(RunDesktopTest, SaysWhyAModuleCannotLoad) {
  const std::string folder = home_.make_folder(home_.root() + "/install");
  const std::string program = folder + "/quillmere";
  place(QUILLMERE_BINARY, program);
  const std::string module = home_.write_file(folder + "/libquillmere-desktop.so", "text\n");

  platform::ChildResult r = run_desktop_face(program);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("quillmere: the desktop window cannot start (" + module, 0), 0) << r.err;
  EXPECT_TRUE(r.err.ends_with("); use --cli, --mcp, --help or --version\n")) << r.err;
}

}  // namespace
}  // namespace quillmere
