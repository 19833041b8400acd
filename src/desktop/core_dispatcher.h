// The window's commands that read the desktop core: get_settings and get_last_scan.
#pragma once

#include <string>

#include "desktop/desktop_core.h"
#include "desktop/ipc_dispatcher.h"

namespace quillmere {

// Answers two commands inline, on the calling thread; every other name is not found. Takes no
// arguments, so the page's argument object is not looked at.
//  - get_settings: reloads settings.json into the state (get_settings of app_state.h) and
//    answers the record's compact JSON; a poisoned copy answers kSettingsLockError.
//  - get_last_scan: the stored report's compact JSON, null before the first stored report;
//    a poisoned report lock answers kLastScanReadError.
class CoreDispatcher final : public IpcDispatcher {
 public:
  explicit CoreDispatcher(DesktopCore core) : core_(std::move(core)) {}

  void dispatch(const std::string& cmd, const std::string& args_json, IpcDone done) override;

 private:
  DesktopCore core_;
};

}  // namespace quillmere
