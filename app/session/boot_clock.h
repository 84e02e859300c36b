#pragma once

#include "corvane/core/clock.h"

namespace corvane::app::session {

// The system clock whose steady time is CLOCK_BOOTTIME: it keeps counting
// while the machine sleeps, so a wait of 300 s ends 300 s after it began
// even when the lid was closed in between. Sleeps wait on a CLOCK_BOOTTIME
// timer and end early on stop.
class BootClock final : public core::Clock {
 public:
  SystemTime now() const override;
  SteadyTime steadyNow() const override;
  bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) override;

  static BootClock& shared();
};

}  // namespace corvane::app::session
