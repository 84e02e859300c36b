/*
 * Drives CallableMicrosoftBackend against a scripted callable instead of a server, with a
 * hand-moved clock. A test sets the answer, calls capabilities or execute, then reads the recorded
 * payloads to learn whether the backend was really asked. Capability answers and failures go
 * through a cache that the test owns and passes in with the clock, so moving the steady time is
 * what makes an entry lapse. The tool-call tests check which replies become a ToolFailure and
 * which errors come through as they are.
 */
#include "corvane/integrations/connectors/microsoft_backend.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/backend/functions.h"

namespace corvane::integrations {
namespace {

// Time stands still unless a test adds to steady, so cache lifetimes are exact and nothing waits.
// now() stays at the epoch, and sleepFor returns true at once.
struct FakeClock final : core::Clock {
  SteadyTime steady{};
  SystemTime now() const override { return SystemTime{}; }
  SteadyTime steadyNow() const override { return steady; }
  bool sleepFor(std::chrono::nanoseconds, std::stop_token) override { return true; }
};

// The callable keeps a pointer to this object, so it must outlive the CallableMicrosoftBackend
// built on it. The answer can be replaced between calls because it is looked up at each call.
struct Backend {
  std::vector<core::JSONValue> payloads;
  std::function<core::JSONValue()> answer;
  bool stopRequested = false;
  CallableMicrosoftBackend::Call call() {
    return [this](const std::string& name, const core::JSONValue& payload, std::stop_token stop) {
      EXPECT_EQ(name, "executeMicrosoftDesktopTool");
      // Overwritten at each call, so it tells about the latest one. The payload is stored before
      // answer() runs, which makes a throwing answer count as a call too.
      stopRequested = stop.stop_requested();
      payloads.push_back(payload);
      return answer();
    };
  }
};

TEST(MicrosoftBackendTest, ReadsCapabilitiesAndSharesOneEntryPerConnectorSet) {
  FakeClock clock;
  MicrosoftCapabilityCache cache;
  Backend backend;
  backend.answer = [] {
    return core::JSONValue::parse(
        R"({"config":{"microsoftWriteActions":{"send_mail":true,"delete":false,"move":"yes"}},"connectors":["outlook",3,null]})");
  };
  CallableMicrosoftBackend microsoft("u1", backend.call(), cache, clock);
  const auto first = microsoft.capabilities({"outlook", "onedrive"});
  // An action counts only when its value is the boolean true: false and the text "yes" both drop
  // out. In the connector list the number 3 and the null are skipped in the same way, leaving
  // "outlook".
  EXPECT_EQ(first.writeActions, std::set<std::string>{"send_mail"});
  EXPECT_EQ(first.connectors, std::vector<std::string>{"outlook"});
  EXPECT_EQ(microsoft.capabilities({"onedrive", "outlook"}), first);  // the same entry
  ASSERT_EQ(backend.payloads.size(), 1u);
  // The request keeps the caller's order, with "outlook" first although "onedrive" sorts before
  // it, while the cache treats both orders as the same set.
  EXPECT_EQ(backend.payloads[0].member("connectors")->arrayValue()->at(0).stringValue()->c_str(), std::string("outlook"));
  // 601 seconds is past the life of the entry, so the same question reaches the backend a second
  // time.
  clock.steady += std::chrono::seconds(601);
  microsoft.capabilities({"outlook", "onedrive"});
  EXPECT_EQ(backend.payloads.size(), 2u);
}

TEST(MicrosoftBackendTest, AFailureBlocksForAMinute) {
  FakeClock clock;
  MicrosoftCapabilityCache cache;
  Backend backend;
  // The return type has to be written out: a lambda that only throws would deduce void and not fit
  // the std::function.
  backend.answer = []() -> core::JSONValue { throw std::runtime_error("permission-denied"); };
  CallableMicrosoftBackend microsoft("u1", backend.call(), cache, clock);
  EXPECT_THROW(microsoft.capabilities({"outlook"}), std::runtime_error);  // the backend's own error first
  // Within the minute the refusal comes from the cache with its own error and text. The payload
  // count staying at one shows that the backend was left alone.
  try {
    microsoft.capabilities({"outlook"});
    FAIL();
  } catch (const MicrosoftBackendError& error) {
    EXPECT_STREQ(error.what(), "Microsoft-backend niet beschikbaar of toegang geweigerd.");
  }
  EXPECT_EQ(backend.payloads.size(), 1u);
  // After 61 seconds the block is over. The error alone would not prove that, the second recorded
  // payload does.
  clock.steady += std::chrono::seconds(61);
  EXPECT_THROW(microsoft.capabilities({"outlook"}), std::runtime_error);
  EXPECT_EQ(backend.payloads.size(), 2u);
}

TEST(MicrosoftBackendTest, AToolCallWithoutTextOutputFails) {
  FakeClock clock;
  MicrosoftCapabilityCache cache;
  Backend backend;
  // The output member is present but is a number, and a number is not turned into text.
  backend.answer = [] { return core::JSONValue::parse(R"({"output":42})"); };
  CallableMicrosoftBackend microsoft("u1", backend.call(), cache, clock);
  EXPECT_THROW(microsoft.execute({"outlook"}, "send_mail", core::JSONValue::object(), {}), agent::ToolFailure);
  backend.answer = [] { return core::JSONValue::parse(R"({"output":"verzonden"})"); };
  EXPECT_EQ(microsoft.execute({"outlook"}, "send_mail", core::JSONValue::object({{"to", core::JSONValue("a@b")}}), {}),
            "verzonden");
  EXPECT_EQ(*backend.payloads.back().member("toolName")->stringValue(), "send_mail");
  EXPECT_FALSE(backend.stopRequested);
  // The run's stop goes with the call, so a stop ends a call under way.
  std::stop_source stop;
  // Requested before the call starts, so the fake sees it at once. It merely records the flag and
  // still answers, which is why this call returns normally and its result is dropped.
  stop.request_stop();
  (void)microsoft.execute({"outlook"}, "send_mail", core::JSONValue::object(), stop.get_token());
  EXPECT_TRUE(backend.stopRequested);
}

// One row per error code. The expected text is compared with the ToolFailure's message or with the
// error's what(), depending on toolFailure.
struct CallFailure {
  const char* name;
  backend::FunctionsErrorCode code;
  const char* expected;  // the text the tool fails with
  bool toolFailure;      // a ToolFailure, or the backend's error unchanged
};

class MicrosoftToolCallFailure : public ::testing::TestWithParam<CallFailure> {};

// A backend that does not serve the callable fails the tool at once with a
// sentence for the model; every other backend error passes unchanged.
TEST_P(MicrosoftToolCallFailure, ReachesTheTool) {
  FakeClock clock;
  MicrosoftCapabilityCache cache;
  Backend backend;
  backend.answer = []() -> core::JSONValue {
    throw backend::FunctionsError(GetParam().code, "callable function \"executeMicrosoftDesktopTool\" failed");
  };
  CallableMicrosoftBackend microsoft("u1", backend.call(), cache, clock);
  // Both handlers check toolFailure, so an error of the wrong kind fails the test even if its text
  // happens to match.
  try {
    microsoft.execute({"outlook_email"}, "outlook_read_email", core::JSONValue::object({{"messageId", "m1"}}), {});
    FAIL() << "no failure";
  } catch (const agent::ToolFailure& failure) {
    EXPECT_TRUE(GetParam().toolFailure);
    EXPECT_EQ(failure.message(), GetParam().expected);
  } catch (const backend::FunctionsError& error) {
    EXPECT_FALSE(GetParam().toolFailure);
    EXPECT_EQ(error.code(), GetParam().code);
    EXPECT_STREQ(error.what(), GetParam().expected);
  }
  // One payload means that a failed call is not repeated and that execute sends no capability
  // request of its own first.
  EXPECT_EQ(backend.payloads.size(), 1u);
}

// The last argument names each case after its first field, such as "Unserved". GoogleTest needs
// these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Codes, MicrosoftToolCallFailure,
    ::testing::Values(CallFailure{"Unserved", backend::FunctionsErrorCode::unimplemented,
                                  "De tool outlook_read_email is niet beschikbaar op deze server.", true},
                      CallFailure{"Refused", backend::FunctionsErrorCode::permissionDenied,
                                  "callable function \"executeMicrosoftDesktopTool\" failed", false},
                      CallFailure{"SignedOut", backend::FunctionsErrorCode::unauthenticated,
                                  "callable function \"executeMicrosoftDesktopTool\" failed", false}),
    [](const ::testing::TestParamInfo<CallFailure>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace corvane::integrations
