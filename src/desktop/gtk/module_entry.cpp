// The desktop module's exports: the mark that ties it to its program and the entry point that
// runs the window and the tray (desktop_module.h).
#include <string>
#include <vector>

#include "desktop/desktop_module.h"
#include "desktop/gtk/desktop_app.h"

extern "C" {

// Plain data, set when the library is built, so the program can check it before running any
// code of the module.
__attribute__((
    visibility("default"))) extern const quillmere::DesktopModuleMark quillmere_desktop_module_mark;
constinit const quillmere::DesktopModuleMark quillmere_desktop_module_mark =
    quillmere::desktop_module_mark();

__attribute__((visibility("default"))) int quillmere_desktop_module_run(int argc,
                                                                        const char* const* argv) {
  const std::vector<std::string> args(argv, argv + argc);
  return quillmere::desktop_gtk::run_desktop_app(args, {});
}

}  // extern "C"
