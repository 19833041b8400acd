// The parts every desktop thread shares, and the quit that lets the process end at once.
#pragma once

#include <memory>

#include "desktop/core/app_state.h"
#include "desktop/core/desktop_backend.h"
#include "desktop/core/desktop_clock.h"
#include "desktop/core/desktop_shell.h"
#include "desktop/core/stop_signal.h"

namespace quillmere {

// Held by counted references, so a detached thread (the scheduler, a background cycle) keeps
// everything it uses alive whatever the other threads do. Copy it freely; all copies share.
struct DesktopCore {
  std::shared_ptr<AppState> state;
  std::shared_ptr<DesktopBackend> backend;
  std::shared_ptr<DesktopShell> shell;
  std::shared_ptr<DesktopClock> clock;
  std::shared_ptr<StopSignal> stop;
};

// Starts quitting and returns at once, never waiting for a scan: requests `stop` (the
// scheduler's sleep ends and it starts no more cycles) and closes the scan lock (every waiting
// cycle answers kCycleCancelledError, no new cycle starts). A cycle already running finishes
// its current scan or removal on its own thread and then stops without storing, notifying or
// emitting anything.
//
// The window's quit item calls it and then ends the process with code 0 at once, flushing the
// standard streams and calling std::quick_exit(0), never exit() or a return from main: those
// run static destructors while a detached scan thread may still be using the scanner.
void begin_quit(const DesktopCore& core);

}  // namespace quillmere
