/*
 * Checks the minimum version rule from the bottom up: comparing two version texts, reading a
 * requirement out of a JSON document, and the gate that fetches that document and publishes the
 * result. The gate tests supply the read as a callback and the steady time through a fake clock,
 * then wait for checkFinished, as a check ends only after check() has returned. A requirement
 * arises only from a valid minimum above the running version; failed, late or malformed answers
 * leave the application usable.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "shell/minimum_version_gate.h"
#include "shell/minimum_version_policy.h"

namespace corvane::app {
namespace {

using minimum_version::compareVersions;

// The expected value is the sign of a against b, or nullopt when either text is no version.
struct CompareCase {
  const char* a;
  const char* b;
  std::optional<int> expected;
};

class VersionComparison : public ::testing::TestWithParam<CompareCase> {};

TEST_P(VersionComparison, FollowsTheDottedRules) {
  const auto& c = GetParam();
  EXPECT_EQ(compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// Parts compare as numbers, so 1.9 is below 1.10, and missing parts count as zero. What follows a
// minus or plus is dropped: 2.0.1 against 2.0+7 compares 2.0.1 with 2.0.0 and gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, VersionComparison,
    ::testing::Values(CompareCase{"1.2", "1.2.0", 0}, CompareCase{"1.9", "1.10", -1},
                      CompareCase{"2.0", "v2.0.0-beta", 0}, CompareCase{"2.0.1", "2.0+7", 1},
                      CompareCase{" 1.0\n", "1.0", 0}, CompareCase{"1.0", "1..2", std::nullopt},
                      CompareCase{"1.0", "2.0a", std::nullopt}, CompareCase{"1.0", "-1", std::nullopt},
                      CompareCase{"1.0", "V.1", std::nullopt}, CompareCase{"1.0", "", std::nullopt},
                      CompareCase{"1.0", "99999999999999999999", std::nullopt},
                      CompareCase{"", "1.0", std::nullopt}));

// The minimum is a JSON value rather than a text, so that a test can pass the wrong type. Without
// a url the downloadUrls key is left out altogether.
core::JSONValue document(core::JSONValue minimum, const char* url = nullptr) {
  core::JSONValue doc = core::JSONValue::object({{"linux", std::move(minimum)}});
  if (url) doc.mutableObject()->set("downloadUrls", core::JSONValue::object({{"linux", core::JSONValue(std::string(url))}}));
  return doc;
}

TEST(MinimumVersionPolicy, RequiresOnlyAnOlderRunningVersion) {
  const auto doc = document(core::JSONValue(" v2.0.0-beta \n"), "  https://example.test/get  ");
  const auto requirement = minimum_version::requirement(&doc, "linux", "1.9");
  ASSERT_TRUE(requirement);
  // Trimmed, but with its prefix and suffix kept: those are ignored only when comparing.
  EXPECT_EQ(requirement->minimum, "v2.0.0-beta");
  EXPECT_EQ(requirement->downloadURL, "https://example.test/get");
  EXPECT_FALSE(minimum_version::requirement(&doc, "linux", "2.0"));
  EXPECT_FALSE(minimum_version::requirement(&doc, "macos", "1.0"));
  // A number is no version text, so 2 demands nothing even from 1.0.
  const auto number = document(core::JSONValue(2));
  EXPECT_FALSE(minimum_version::requirement(&number, "linux", "1.0"));
  EXPECT_FALSE(minimum_version::requirement(nullptr, "linux", "1.0"));
  // An invalid running version (no version at all) gives no requirement.
  const auto valid = document(core::JSONValue("2.0"));
  EXPECT_FALSE(minimum_version::requirement(&valid, "linux", ""));
}

TEST(MinimumVersionPolicy, DownloadAddressMustBeHttpsWithAHost) {
  for (const char* bad : {"http://example.test/x", "https:///x", "https://", "ftp://example.test"}) {
    const auto doc = document(core::JSONValue("9.0"), bad);
    // A bad address costs only the address; the requirement itself stands.
    const auto requirement = minimum_version::requirement(&doc, "linux", "1.0");
    ASSERT_TRUE(requirement) << bad;
    EXPECT_FALSE(requirement->downloadURL) << bad;
  }
}

// Time moves only when a test changes steady, and a sleep returns at once, so waits made through
// this clock take no real time.
struct FakeClock final : core::Clock {
  SteadyTime steady{};
  SystemTime now() const override { return SystemTime{}; }
  SteadyTime steadyNow() const override { return steady; }
  bool sleepFor(std::chrono::nanoseconds, std::stop_token) override { return true; }
};

TEST(MinimumVersionGateTest, FailsOpenAndSkipsQuietRechecks) {
  FakeClock clock;
  // Atomic because the read callback may run on another thread than the test.
  std::atomic<int> reads{0};
  std::atomic<bool> fail{false};
  MinimumVersionGate gate(
      "linux", "1.0",
      [&](std::stop_token) -> MinimumVersionGate::DocumentRead {
        ++reads;
        if (fail) return std::nullopt;
        return std::optional<core::JSONValue>(document(core::JSONValue("0.5")));
      },
      clock, {std::chrono::milliseconds(2000), std::chrono::milliseconds(10), std::chrono::seconds(60)});
  // Connected before the first check, so its signal cannot be missed.
  QSignalSpy finished(&gate, &MinimumVersionGate::checkFinished);
  gate.check(false);
  EXPECT_TRUE(gate.isChecking());
  gate.check(false);  // refused while one runs
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_EQ(reads, 1);
  EXPECT_FALSE(gate.required());

  gate.check(false);  // within the quiet minute: no read
  EXPECT_FALSE(gate.isChecking());
  // Just past the 60 seconds of quiet time given to the gate above.
  clock.steady += std::chrono::seconds(61);
  fail = true;
  gate.check(false);
  ASSERT_TRUE(finished.wait(5000));
  // One read from the first check and two from this one.
  EXPECT_EQ(reads, 3);  // the failed read was retried once
  EXPECT_FALSE(gate.required());
  gate.check(false);  // after a failed read the next check reads again
  EXPECT_TRUE(gate.isChecking());
  ASSERT_TRUE(finished.wait(5000));
}

TEST(MinimumVersionGateTest, PublishesAndClearsTheRequirement) {
  FakeClock clock;
  std::atomic<bool> strict{true};
  MinimumVersionGate gate(
      "linux", "1.0",
      [&](std::stop_token) -> MinimumVersionGate::DocumentRead {
        // The running version is 1.0, so a minimum of 2.0 sets the requirement and an equal 1.0
        // lifts it.
        return std::optional<core::JSONValue>(document(core::JSONValue(strict ? "2.0" : "1.0")));
      },
      clock);
  QSignalSpy finished(&gate, &MinimumVersionGate::checkFinished);
  gate.check(false);
  ASSERT_TRUE(finished.wait(5000));
  ASSERT_TRUE(gate.required());
  EXPECT_EQ(gate.minimumVersionText(), "2.0");
  strict = false;
  gate.check(false);  // no quiet time while a requirement is in force
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_FALSE(gate.required());
}

TEST(MinimumVersionGateTest, AReadPastItsTimeOutChangesNothing) {
  FakeClock clock;
  MinimumVersionGate gate(
      "linux", "1.0",
      [&](std::stop_token stop) -> MinimumVersionGate::DocumentRead {
        // Takes up to 100 times 5 ms, far beyond the 50 ms allowed, unless asked to stop. The 9.0
        // it then returns would set a requirement if it were still accepted.
        for (int i = 0; i < 100 && !stop.stop_requested(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::optional<core::JSONValue>(document(core::JSONValue("9.0")));
      },
      clock, {std::chrono::milliseconds(50), std::chrono::milliseconds(10), std::chrono::seconds(60)});
  QSignalSpy finished(&gate, &MinimumVersionGate::checkFinished);
  gate.check(true);
  ASSERT_TRUE(finished.wait(5000));
  EXPECT_FALSE(gate.required());
  // The 800 ms below outlast the 500 ms a read can take, so a late answer would arrive while this
  // spy listens.
  QSignalSpy changed(&gate, &MinimumVersionGate::requirementChanged);
  EXPECT_FALSE(changed.wait(800));  // the late answers are dropped
}

}  // namespace
}  // namespace corvane::app
