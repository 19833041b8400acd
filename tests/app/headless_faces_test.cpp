// The faces without a window load nothing of the desktop: the real binary, with the system
// loader reporting every library it loads (LD_DEBUG=files).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "support/fake_home.h"

namespace quillmere {
namespace {

using test_support::FakeHome;

// The libraries of the desktop: window toolkit, web view, tray menu, update signatures, and the
// desktop module itself, which would be loaded from a memory file through its descriptor.
const char* const kDesktopLibraries[] = {"libgtk-",           "libgdk-",        "libwebkit2gtk",
                                         "libjavascriptcore", "libdbusmenu",    "libsodium",
                                         "quillmere-desktop", "/proc/self/fd/", "memfd"};

TEST(HeadlessFacesTest, LoadNoLibraryOfTheDesktop) {
  FakeHome home;
  const std::vector<std::vector<std::string>> faces = {
      {"--version"}, {"--help"}, {"--cli", "summary"}, {"--cli", "mcp-config"}, {"--mcp"}};
  for (const auto& args : faces) {
    std::vector<std::string> argv{QUILLMERE_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::ChildOptions options;
    options.capture_stderr = true;
    options.extra_env = {"HOME=" + home.home(), "XDG_CONFIG_HOME=" + home.roaming(),
                         "XDG_DATA_HOME=" + home.local(), "LD_DEBUG=files"};
    platform::ChildResult r = platform::run_child(argv, options);
    const std::string& face = args.back();
    ASSERT_TRUE(r.ok()) << face << ": " << r.error << r.err;
    ASSERT_NE(r.err.find("file=libc.so"), std::string::npos) << face << ": no loader report";
    std::istringstream report(r.err);
    for (std::string line; std::getline(report, line);) {
      if (line.find("file=") == std::string::npos) continue;
      for (const char* library : kDesktopLibraries) {
        EXPECT_EQ(line.find(library), std::string::npos) << face << " loads " << line;
      }
    }
  }
}

}  // namespace
}  // namespace quillmere
