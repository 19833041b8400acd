// A desktop module of another version, for the tests of the module loader: its mark names
// version 0.0.0, and its entry point, which a program must never call, says it ran.
#include <cstdio>

#include "desktop/desktop_module.h"

extern "C" {

__attribute__((
    visibility("default"))) extern const quillmere::DesktopModuleMark quillmere_desktop_module_mark;
constinit const quillmere::DesktopModuleMark quillmere_desktop_module_mark = {
    quillmere::kDesktopModuleMagic, quillmere::kDesktopModuleAbi, "0.0.0"};

__attribute__((visibility("default"))) int quillmere_desktop_module_run(int argc,
                                                                        const char* const* argv);
int quillmere_desktop_module_run(int /*argc*/, const char* const* /*argv*/) {
  std::puts("the foreign module ran");
  return 42;
}

}  // extern "C"
