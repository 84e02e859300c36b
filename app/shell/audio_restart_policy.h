#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace corvane::app {

// How often a live voice transport may restart its audio engine after the
// engine reported a configuration change: at most `limit` restarts within a
// sliding `window`. A plain value owned by one transport (no lock); a new
// engine starts with a fresh policy.
struct AudioRestartPolicy {
  using Time = std::chrono::system_clock::time_point;

  std::int64_t limit = 5;
  std::chrono::duration<double> window{10.0};
  std::vector<Time> recent;

  // Drops the restarts that are `window` or more old (a date later than
  // `now`, from a clock set back, stays), then allows and records `now`
  // when fewer than `limit` remain.
  bool allowRestart(Time now);
};

}  // namespace corvane::app
