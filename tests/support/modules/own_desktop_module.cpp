// A desktop module that carries the mark of this very build, for the tests of the module loader:
// its entry point says it ran and returns 42, so a test sees the loader call it.
#include <cstdio>

#include "desktop/desktop_module.h"

extern "C" {

__attribute__((
    visibility("default"))) extern const quillmere::DesktopModuleMark quillmere_desktop_module_mark;
constinit const quillmere::DesktopModuleMark quillmere_desktop_module_mark =
    quillmere::desktop_module_mark();

__attribute__((visibility("default"))) int quillmere_desktop_module_run(int argc,
                                                                        const char* const* argv);
int quillmere_desktop_module_run(int argc, const char* const* argv) {
  std::printf("the module ran with %d argument(s), the first %s\n", argc, argv[0]);
  std::fflush(stdout);
  return 42;
}

}  // extern "C"
