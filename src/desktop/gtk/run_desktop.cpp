// The desktop face of the shipped program: the window and the tray, never automation.
#include "desktop/desktop_entry.h"
#include "desktop/gtk/desktop_app.h"

namespace quillmere {

int run_desktop(const std::vector<std::string>& args) {
  return desktop_gtk::run_desktop_app(args, {});
}

}  // namespace quillmere
