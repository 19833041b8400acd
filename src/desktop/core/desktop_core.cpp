/*
 * Requests the stop before closing the scan lock, so a cycle turned away already finds the stop
 * requested.
 */
#include "desktop/core/desktop_core.h"

namespace quillmere {

void begin_quit(const DesktopCore& core) {
  core.stop->request();
  core.state->scan_lock.close();
}

}  // namespace quillmere
