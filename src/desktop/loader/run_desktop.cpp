// The desktop face of the program: loads the desktop module from beside the executable and
// runs it, so that the other faces never load the window toolkit.
#include <iostream>
#include <string>
#include <vector>

#include "desktop/desktop_entry.h"
#include "desktop/desktop_module.h"
#include "platform/current_exe.h"
#include "platform/dynamic_module.h"

namespace quillmere {
namespace {

// One line on standard error, in the shape of the build without the window; returns 1.
int cannot_start(const std::string& why) {
  std::cerr << "quillmere: " << why << "; use --cli, --mcp, --help or --version\n";
  return 1;
}

}  // namespace

int run_desktop(const std::vector<std::string>& args) {
  const platform::ExePath exe = platform::current_exe();
  if (exe.error.failed()) {
    return cannot_start("the desktop window cannot start (the program's own path is unknown: " +
                        exe.error.message + ")");
  }
  const std::string folder = exe.path.substr(0, exe.path.rfind('/') + 1);
  const std::string path = folder + kDesktopModuleFile;

  platform::ModuleLoad load = platform::open_dynamic_module(path);
  if (load.error.not_found()) {
    return cannot_start("this installation has no desktop window (" + path + " is missing)");
  }
  if (load.error.failed()) {
    return cannot_start("the desktop window cannot start (" + path + ": " + load.error.message +
                        ")");
  }
  if (!load.ok()) return cannot_start("the desktop window cannot start (" + load.load_error + ")");

  const auto* mark =
      static_cast<const DesktopModuleMark*>(load.module.symbol(kDesktopModuleMarkSymbol));
  if (!mark || !is_own_desktop_module(*mark)) {
    return cannot_start("the desktop window cannot start (" + path +
                        " belongs to another version of quillmere)");
  }
  auto run = reinterpret_cast<DesktopModuleRun>(load.module.symbol(kDesktopModuleRunSymbol));
  if (!run) {
    return cannot_start("the desktop window cannot start (" + path + " has no entry point)");
  }
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return run(static_cast<int>(args.size()), argv.data());
}

}  // namespace quillmere
