#include <gtest/gtest.h>

#include "composer/dictation_module.h"

namespace corvane::composer {
namespace {

// The real microphone, made by the library on the first start, on the GUI
// thread as dictation starts it (here, not in the ThreadSanitizer run: the
// sound server's client runs threads of its own). Whether this machine has
// an input device varies, so either answer is fine; it must start, stop
// and start again with the same answer.
TEST(SystemMicrophoneTest, ComesFromTheLibraryOnItsFirstStart) {
  SystemMicrophone microphone;
  const bool started = microphone.start([](std::span<const std::int16_t>) {});
  microphone.stop();
  EXPECT_EQ(microphone.start([](std::span<const std::int16_t>) {}), started);
  microphone.stop();
}

}  // namespace
}  // namespace corvane::composer
