/*
 * Checks that a BootClock sleep returns true after its full time and false when stopped.
 */
#include "session/boot_clock.h"

#include <thread>

#include <gtest/gtest.h>

namespace corvane::app::session {
namespace {

using namespace std::chrono_literals;

TEST(BootClockTest, SleepsTheWholeTimeAndEndsEarlyOnStop) {
  BootClock clock;
  const auto before = clock.steadyNow();
  EXPECT_TRUE(clock.sleepFor(20ms, {}));
  EXPECT_GE(clock.steadyNow() - before, 20ms);

  std::stop_source stop;
  // The stop may arrive before or during the sleep; both must give false.
  std::jthread stopper([&] { stop.request_stop(); });
  EXPECT_FALSE(clock.sleepFor(1h, stop.get_token())) << "a stop ends an hour-long sleep";
  EXPECT_FALSE(clock.sleepFor(1ms, stop.get_token()));
}

}  // namespace
}  // namespace corvane::app::session
