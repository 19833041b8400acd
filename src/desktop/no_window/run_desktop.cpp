// The desktop face of a build made without the window (QUILLMERE_DESKTOP off).
#include <iostream>

#include "desktop/desktop_entry.h"

namespace quillmere {

int run_desktop(const std::vector<std::string>& /*args*/) {
  std::cerr << "quillmere: this build has no desktop window (configured with "
               "-DQUILLMERE_DESKTOP=OFF); use --cli, --mcp, --help or --version\n";
  return 1;
}

}  // namespace quillmere
