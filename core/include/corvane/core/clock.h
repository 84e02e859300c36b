#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace corvane::core {

// The time source every module uses, so tests can move time by hand. Wall
// time is for stored dates; steady time for durations, expiry and caches.
class Clock {
 public:
  using SystemTime = std::chrono::system_clock::time_point;
  using SteadyTime = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual SystemTime now() const = 0;
  virtual SteadyTime steadyNow() const = 0;
  // steadyNow() to within a few milliseconds, for hot paths whose deadlines
  // are far coarser (cache lifetimes) and cannot afford a precise read.
  virtual SteadyTime steadyNowCoarse() const { return steadyNow(); }

  // Waits `duration` of this clock's time. Returns false, early, when stop is
  // requested on `stop`; true when the time passed.
  virtual bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) = 0;

  // The real clock.
  static Clock& system();
};

// Milliseconds since 1970-01-01 UTC of a wall time.
std::int64_t toUnixMillis(Clock::SystemTime time);
Clock::SystemTime fromUnixMillis(std::int64_t millis);

// A clock that moves only when told to. Sleepers wake when advance() carries
// the clock past their deadline, or when their stop token triggers.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(SystemTime start = SystemTime{std::chrono::seconds{1'700'000'000}});

  SystemTime now() const override;
  SteadyTime steadyNow() const override;
  bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) override;

  void advance(std::chrono::nanoseconds by);
  // Number of threads currently inside sleepFor(); lets a test wait until a
  // worker is parked before it moves time.
  int sleepers() const;
  // Blocks until at least `count` threads sleep on this clock.
  void waitForSleepers(int count) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable_any changed_;
  SystemTime wall_;
  std::chrono::nanoseconds elapsed_{0};
  int sleepers_ = 0;
};

// Sleeps on the system clock; false when cancelled.
bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop);

}  // namespace corvane::core
