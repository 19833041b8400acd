// The time source and the sleep of the desktop core, replaceable in tests.
#pragma once

#include <cstdint>

#include "desktop/core/stop_signal.h"

namespace quillmere {

class DesktopClock {
 public:
  virtual ~DesktopClock() = default;

  // The current UTC time in Unix seconds.
  virtual std::int64_t now_epoch() = 0;

  // Sleeps `seconds` (any value up to 2^64−1); false when `stop` ended the sleep early or was
  // already requested, true when the whole time passed.
  virtual bool sleep_for(std::uint64_t seconds, StopSignal& stop) = 0;
};

// The system clock, and a sleep that `stop` can end.
class SystemClock final : public DesktopClock {
 public:
  std::int64_t now_epoch() override;
  bool sleep_for(std::uint64_t seconds, StopSignal& stop) override;
};

}  // namespace quillmere
