// quillmere-webdriver-host: the desktop program for tests, never installed. With "--automation"
// WebKitWebDriver may drive it (each session in a window of its own, rendered with OpenGL so
// that screenshots work); otherwise it is the same program as `quillmere` in its desktop mode,
// and with "--cli" or "--mcp" first it is that face of `quillmere` (so the command lines the
// dashboard shows for this executable run as written). When QUILLMERE_TEST_JOURNAL names a file,
// every event sent to the pages, every show and hide of the window "main", every making and
// letting go of its web view and every page command called and answered is appended to it, one
// line each. QUILLMERE_TEST_VIEW_RELEASE_MS, when set, replaces the delay after which a hidden
// window lets its web view go. With "--hold-scans" the program starts no scan of its own (no
// initial scan, none on the interval); the scans the page or the tray menu ask for still run.
// Its scans never see the machine's processes: QUILLMERE_TEST_PROCESSES may name a file with one
// made-up process per line (the image name, then its arguments, separated by tabs); without it
// nothing runs.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/process_entry.h"
#include "desktop/gtk/desktop_app.h"
#include "scanner/process_snapshot.h"

namespace {

// The processes listed in the file `path` names (see above); none when it is unset or unreadable.
std::vector<quillmere::ProcessInfo> test_processes(const char* path) {
  std::vector<quillmere::ProcessInfo> processes;
  if (!path || !*path) return processes;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    quillmere::ProcessInfo process;
    process.pid = 1000 + static_cast<std::uint32_t>(processes.size());
    std::istringstream fields(line);
    std::getline(fields, process.name, '\t');
    for (std::string arg; std::getline(fields, arg, '\t');) process.args.push_back(arg);
    processes.push_back(std::move(process));
  }
  return processes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  if (args.size() > 1 && (args[1] == "--cli" || args[1] == "--mcp")) {
    return quillmere::run_process_entry(args);
  }
  quillmere::desktop_gtk::DesktopAppOptions options;
  options.allow_automation = std::find(args.begin(), args.end(), "--automation") != args.end();
  // WebKit takes WebDriver screenshots from composited frames only.
  options.use_gl = options.allow_automation;
  options.scheduled_scans = std::find(args.begin(), args.end(), "--hold-scans") == args.end();
  options.capture_processes = [] {
    return quillmere::snapshot_from_processes(
        test_processes(std::getenv("QUILLMERE_TEST_PROCESSES")), 0);
  };
  if (const char* path = std::getenv("QUILLMERE_TEST_JOURNAL"); path && *path) {
    auto journal = std::make_shared<std::ofstream>(path, std::ios::app);
    options.journal = [journal](const std::string& line) {
      *journal << line << '\n' << std::flush;
    };
  }
  if (const char* ms = std::getenv("QUILLMERE_TEST_VIEW_RELEASE_MS"); ms && *ms) {
    options.view_release_delay = std::chrono::milliseconds(std::strtol(ms, nullptr, 10));
  }
  return quillmere::desktop_gtk::run_desktop_app(args, options);
}
