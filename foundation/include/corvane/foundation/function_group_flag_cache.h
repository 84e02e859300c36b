#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>

#include "corvane/core/clock.h"
#include "corvane/foundation/function_groups.h"

namespace corvane::foundation {

// The flags document, loaded at most once per time-to-live for everyone.
// Freshness is measured on the monotonic clock, so a wall clock that jumps
// neither keeps stale flags forever nor reloads on every call. Callers that
// find no fresh entry while a load runs wait for that same load. A failed or
// empty load is kept like a good one.
class FunctionGroupFlagCache {
 public:
  // Reads the flags document: its fields, or nullopt when it does not exist;
  // throws when it cannot be read.
  using Loader = std::function<std::optional<core::JSONObject>()>;
  static constexpr std::chrono::seconds kDefaultTtl{300};

  explicit FunctionGroupFlagCache(Loader load, core::Clock& clock = core::Clock::system(),
                                  std::chrono::nanoseconds ttl = kDefaultTtl);
  FunctionGroupFlagCache(const FunctionGroupFlagCache&) = delete;
  FunctionGroupFlagCache& operator=(const FunctionGroupFlagCache&) = delete;

  // Never throws: a failed load gives flags without values.
  FunctionGroupFlags flags();

 private:
  struct Entry {
    core::Clock::SteadyTime at;
    std::uint64_t generation = 0;
    // Waited on by callers that come while the load runs.
    std::shared_future<FunctionGroupFlags> task;
    // The load's result once it ended: the warm path copies this (a
    // reference count) without touching the future.
    std::optional<FunctionGroupFlags> ready;
  };

  Loader load_;
  core::Clock& clock_;
  std::chrono::nanoseconds ttl_;
  std::mutex mutex_;
  std::optional<Entry> cached_;
  std::uint64_t generations_ = 0;
};

}  // namespace corvane::foundation
