// The desktop face of the program, entered by the mode switch when no other face is asked for.
#pragma once

#include <string>
#include <vector>

namespace quillmere {

// Runs the tray application with the window and returns the process exit code; `args` are all
// arguments, the program path first. Normally it does not return: the tray's quit item ends the
// process with code 0. A build without the desktop writes one line on standard error saying so
// and returns 1; so does a desktop that cannot open the display.
int run_desktop(const std::vector<std::string>& args);

}  // namespace quillmere
