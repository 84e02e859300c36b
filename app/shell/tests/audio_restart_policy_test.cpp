#include "shell/audio_restart_policy.h"

#include <gtest/gtest.h>

namespace corvane::app {
namespace {

AudioRestartPolicy::Time at(double seconds) {
  return AudioRestartPolicy::Time{} + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                          std::chrono::duration<double>(1000.0 + seconds));
}

TEST(AudioRestartPolicyTest, AllowsFiveWithinTenSeconds) {
  AudioRestartPolicy policy;
  for (double s : {0.0, 1.0, 2.0, 3.0, 4.0}) EXPECT_TRUE(policy.allowRestart(at(s))) << s;
  EXPECT_FALSE(policy.allowRestart(at(5)));
  EXPECT_EQ(policy.recent.size(), 5u);
  EXPECT_TRUE(policy.allowRestart(at(10)));  // the one at 0 s is exactly ten seconds old
  EXPECT_EQ(policy.recent, (std::vector<AudioRestartPolicy::Time>{at(1), at(2), at(3), at(4), at(10)}));
}

TEST(AudioRestartPolicyTest, ARefusalStillPrunesAndFutureDatesCount) {
  AudioRestartPolicy full{1, std::chrono::duration<double>(10.0), {at(0), at(5)}};
  EXPECT_FALSE(full.allowRestart(at(12)));  // refused, but the date at 0 s is gone
  EXPECT_EQ(full.recent, std::vector<AudioRestartPolicy::Time>{at(5)});
  // A date later than now (the clock was set back) stays and counts.
  AudioRestartPolicy back{1, std::chrono::duration<double>(10.0), {at(30)}};
  EXPECT_FALSE(back.allowRestart(at(12)));
  EXPECT_EQ(back.recent.size(), 1u);
  EXPECT_TRUE(back.allowRestart(at(40)));
}

}  // namespace
}  // namespace corvane::app
