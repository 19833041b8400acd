// The tray application with its window: start-up, the set-up hook, the tray and window
// handlers, and quitting.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "scanner/process_snapshot.h"

namespace quillmere::desktop_gtk {

// How long the window stays hidden before its web view is let go.
inline constexpr std::chrono::milliseconds kViewReleaseDelay = std::chrono::seconds(60);

struct DesktopAppOptions {
  // Accept WebDriver sessions, each in a window of its own, and leave "main" hidden; the process
  // ends (code 0) when the last such window closes. Such a process neither claims its desktop
  // nor opens the wake channel, so sessions may run side by side. Default: false. The shipped
  // program never sets it; only the test host does, for its "--automation" argument.
  bool allow_automation = false;
  // Let GDK and WebKit use OpenGL. Default false: GDK's OpenGL probe alone loads the GL stack
  // into the tray-resident process (about 50 MB), and the dashboard renders well in software.
  // The test host turns it on for WebDriver sessions, whose screenshots wait for a composited
  // frame that software rendering never produces.
  bool use_gl = false;
  // How long "main" stays hidden before its web view and WebKit's processes are let go; the
  // next show makes them again. Default: kViewReleaseDelay. Only the test host shortens it.
  std::chrono::milliseconds view_release_delay = kViewReleaseDelay;
  // Gets one line on the UI thread for each event sent to the pages ("event <name> <payload>"),
  // each time "main" is shown or hidden ("window shown", "window hidden"), each time its web
  // view is made or let go ("view made", "view released") and for each page command called and
  // answered ("call <cmd>", "answer <cmd>"). Default: none.
  std::function<void(const std::string& line)> journal;
  // Run the scan scheduler (the initial scan, then one each interval). Default: true. The
  // shipped program never turns it off; the test host does for "--hold-scans", so that a
  // report a test hands the page is not replaced by a scan of the program's own.
  bool scheduled_scans = true;
  // The running processes each scan judges activity by. Default (empty): the machine's own list.
  // Only the test host replaces it, so that the agents running where the tests run never show
  // on the page.
  std::function<ProcessSnapshot()> capture_processes;
};

// Runs the desktop program on the calling thread, which becomes the UI thread:
//  1. unless automation is allowed, claims the desktop (single_instance.h): a later launch on a
//     desktop that has its process hands over to it through the wake channel and returns 0
//     (a launch from another installation first writes the duplicate message on standard
//     error); the first records itself and looks for other installations;
//  2. opens the display (none: one line on standard error, returns 1), loads the settings and
//     builds the state (desktop_startup.h) around the real backend;
//  3. creates the hidden window "main", the tray menu and the tray icon, and registers the
//     command dispatcher with the page host;
//  4. the set-up hook: stores the status line, reports a duplicate found at start, starts the
//     wake listener and the scheduler (failure: one line on standard error, returns 101);
//  5. shows "main" unless the program starts minimised (or automation is allowed);
//  6. runs the main loop.
// Without a tray host, one line on standard error says so, "main" is shown even when starting
// minimised and closing it ends the program (code 0), so it never runs out of reach. "Sair" ends
// the process with code 0 at once, also during a scan; the function itself returns only in the
// cases above.
int run_desktop_app(const std::vector<std::string>& args, const DesktopAppOptions& options);

}  // namespace quillmere::desktop_gtk
