// The desktop face of the program: loads the desktop module the executable carries and runs it,
// so that the other faces never load the window toolkit.
#include <iostream>
#include <string>
#include <vector>

#include "desktop/desktop_entry.h"
#include "desktop/loader/embedded_module.h"
#include "desktop/loader/module_start.h"
#include "platform/memory_release.h"

namespace quillmere {

int run_desktop(const std::vector<std::string>& args) {
  const std::span<const unsigned char> bytes = embedded_desktop_module();
  DesktopModuleStart start = start_desktop_module(bytes);
  // The copy in the memory file is the one in use; the executable's pages need not stay.
  platform::forget_file_pages(bytes.data(), bytes.size());
  if (!start.ok()) {
    std::cerr << "quillmere: the desktop window cannot start (" << start.error
              << "); use --cli, --mcp, --help or --version\n";
    return 1;
  }
  std::vector<const char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  return start.run(static_cast<int>(args.size()), argv.data());
}

}  // namespace quillmere
