/*
 * Supplies the real clock and a manual one whose time moves only through advance(). Both offer a
 * sleep that a stop token can cut short and that tells by its result whether it ran its course.
 * The manual clock keeps its start time fixed and derives wall and steady time from one elapsed
 * duration, so the two move together; its mutex guards that duration and the count of sleepers,
 * and one condition serves both.
 */
#include "corvane/core/clock.h"

#include <time.h>

#include <thread>

namespace corvane::core {
namespace {

class SystemClock final : public Clock {
 public:
  SystemTime now() const override { return std::chrono::system_clock::now(); }
  SteadyTime steadyNow() const override { return std::chrono::steady_clock::now(); }
  SteadyTime steadyNowCoarse() const override {
    // The same clock steady_clock reads, at tick resolution (a few ms), served
    // from the vDSO without reading the hardware counter.
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) return steadyNow();
    return SteadyTime{std::chrono::duration_cast<SteadyTime::duration>(std::chrono::seconds{ts.tv_sec} +
                                                                         std::chrono::nanoseconds{ts.tv_nsec})};
  }

  bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) override {
    if (stop.stop_requested()) return false;
    if (duration <= std::chrono::nanoseconds::zero()) return true;
    // A private mutex and condition: the wait ends at the deadline or when
    // the stop callback of condition_variable_any wakes us.
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    const auto deadline = std::chrono::steady_clock::now() + duration;
    // The predicate is never true, so a spurious wake-up goes back to waiting for the same
    // deadline.
    cv.wait_until(lock, stop, deadline, [] { return false; });
    return !stop.stop_requested();
  }
};

}  // namespace

Clock& Clock::system() {
  static SystemClock clock;
  return clock;
}

std::int64_t toUnixMillis(Clock::SystemTime time) {
  // The cast truncates towards zero: 1.5 ms before the epoch becomes -1, not -2.
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

Clock::SystemTime fromUnixMillis(std::int64_t millis) {
  return Clock::SystemTime{std::chrono::duration_cast<Clock::SystemTime::duration>(
      std::chrono::milliseconds{millis})};
}

bool sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) {
  return Clock::system().sleepFor(duration, std::move(stop));
}

ManualClock::ManualClock(SystemTime start) : wall_(start) {}

Clock::SystemTime ManualClock::now() const {
  std::lock_guard lock(mutex_);
  return wall_ + std::chrono::duration_cast<SystemTime::duration>(elapsed_);
}

Clock::SteadyTime ManualClock::steadyNow() const {
  std::lock_guard lock(mutex_);
  return SteadyTime{std::chrono::duration_cast<SteadyTime::duration>(elapsed_)};
}

bool ManualClock::sleepFor(std::chrono::nanoseconds duration, std::stop_token stop) {
  std::unique_lock lock(mutex_);
  // Counted from the time at entry: at 5 s elapsed, a sleep of 10 s ends once advance() has
  // brought the total to 15 s.
  const auto deadline = elapsed_ + duration;
  ++sleepers_;
  // Wakes waitForSleepers(), which waits on the same condition.
  changed_.notify_all();
  // Yields the predicate's value, so a sleep whose deadline is already reached returns true even
  // when a stop was requested, unlike the system clock's.
  const bool reached = changed_.wait(lock, stop, [&] { return elapsed_ >= deadline; });
  --sleepers_;
  changed_.notify_all();
  return reached;
}

void ManualClock::advance(std::chrono::nanoseconds by) {
  {
    std::lock_guard lock(mutex_);
    elapsed_ += by;
  }
  changed_.notify_all();
}

int ManualClock::sleepers() const {
  std::lock_guard lock(mutex_);
  return sleepers_;
}

// Call this before advance() when another thread is to sleep: a sleeper that arrives after the
// advance sets its deadline from the later time and keeps waiting.
void ManualClock::waitForSleepers(int count) const {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return sleepers_ >= count; });
}

}  // namespace corvane::core
