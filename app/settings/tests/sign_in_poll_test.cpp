// The browser sign-in of connectors and MCP servers on a fake clock: one
// status call a second, at most 600 seconds, and every way it ends.
#include <gtest/gtest.h>

#include <vector>

#include "settings/sign_in_poll.h"

namespace corvane::settings {
namespace {

using core::JSONValue;
using Clock = std::chrono::system_clock;

// Stands in for the backend, the clock and the page display behind SignInPoll's callbacks, and
// records what reaches them. The callbacks capture this object, so it must outlive the poll it
// hands out.
struct FakeBackend {
  JSONValue startAnswer = JSONValue::object(
      {{"authorizationUrl", " https://login.example.org/start?x=1 "}, {"attemptId", "a1"},
       {"server", JSONValue::object({{"id", "srv"}})}});
  int completeAfter = -1;  // status calls before "completed"; -1 never
  bool failNow = false;
  std::vector<std::pair<std::string, JSONValue>> calls;
  Clock::time_point now{std::chrono::seconds(1'700'000'000)};
  std::vector<std::optional<std::string>> pages;
  bool cancel = false;

  SignInPoll poll() {
    SignInPoll p;
    p.call = [this](const std::string& name, const JSONValue& payload, std::stop_token) {
      calls.emplace_back(name, payload);
      // Matches the prefix, so startConnectorOAuth and startMcpOAuth both get the start answer.
      if (name.rfind("start", 0) == 0) return startAnswer;
      // The current call is already recorded and the start call must not count, hence the minus
      // one: with the start and three status calls recorded, statusCalls is 3.
      const int statusCalls = static_cast<int>(calls.size()) - 1;
      if (failNow) return JSONValue::object({{"failed", true}});
      return JSONValue::object({{"completed", completeAfter >= 0 && statusCalls >= completeAfter}});
    };
    p.pause = [this](std::chrono::seconds d, std::stop_token) {
      // Moves the fake clock instead of sleeping, so the elapsed time is exactly the sum of the
      // pauses and 600 seconds pass at once.
      now += d;
      return true;
    };
    p.now = [this] { return now; };
    p.pending = [this](const std::optional<std::string>& page) { pages.push_back(page); };
    p.cancelled = [this] { return cancel; };
    return p;
  }
};

TEST(SignInPoll, AsksEverySecondUntilTheAttemptCompletes) {
  FakeBackend backend;
  backend.completeAfter = 3;
  const auto start = backend.now;
  const JSONValue server = backend.poll().authorize(true, JSONValue::object({{"provider", "google"}}), true);
  EXPECT_EQ(server, JSONValue::object({{"id", "srv"}}));
  // One start call and three status calls. Three seconds pass as well, so there is a pause before
  // the first status call too.
  ASSERT_EQ(backend.calls.size(), 4u);
  EXPECT_EQ(backend.calls[0].first, "startConnectorOAuth");
  EXPECT_EQ(backend.calls[1].first, "getConnectorOAuthStatus");
  EXPECT_EQ(backend.calls[1].second, JSONValue::object({{"attemptId", "a1"}}));
  EXPECT_EQ(backend.now - start, std::chrono::seconds(3));
  ASSERT_EQ(backend.pages.size(), 2u);
  // The start answer has spaces around the address; they must be gone when the page is handed
  // over.
  EXPECT_EQ(backend.pages[0], "https://login.example.org/start?x=1");
  EXPECT_EQ(backend.pages[1], std::nullopt);
}

TEST(SignInPoll, GivesUpAfterSixHundredSeconds) {
  FakeBackend backend;
  const auto start = backend.now;
  try {
    backend.poll().authorize(false, JSONValue::object({{"connectorId", "c1"}}), true);
    FAIL() << "no error";
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.code(), SettingsErrorCode::authorization);
  }
  EXPECT_EQ(backend.calls[0].first, "startMcpOAuth");
  EXPECT_EQ(backend.calls.back().first, "getMcpOAuthStatus");
  // The start plus 600 status calls, one for each second up to and including the last.
  EXPECT_EQ(backend.calls.size(), 1u + 600u);
  EXPECT_EQ(backend.now - start, std::chrono::seconds(600));
  // The page is withdrawn after a timeout too, not only after success.
  EXPECT_EQ(backend.pages.back(), std::nullopt);
}

TEST(SignInPoll, EndsOnRefusalFailureOrCancelAndRefusesUnsafePages) {
  struct Case {
    const char* name;
    std::function<void(FakeBackend&)> setUp;
    bool access;
    SettingsErrorCode expected;
    // Expected calls, the start included: 0 when access is refused up front, 1 when the sign-in
    // ends on the start answer or a cancel, 2 when the first status reports failure.
    std::size_t calls;
  };
  const std::vector<Case> cases{
      {"no access", [](FakeBackend&) {}, false, SettingsErrorCode::access, 0},
      {"failed attempt", [](FakeBackend& b) { b.failNow = true; }, true, SettingsErrorCode::authorization, 2},
      {"cancelled", [](FakeBackend& b) { b.cancel = true; }, true, SettingsErrorCode::cancelled, 1},
      {"plain http page", [](FakeBackend& b) { b.startAnswer["authorizationUrl"] = "http://login.example.org/"; }, true,
       SettingsErrorCode::authorization, 1},
      {"page with a user", [](FakeBackend& b) { b.startAnswer["authorizationUrl"] = "https://u:p@login.example.org/"; },
       true, SettingsErrorCode::authorization, 1},
      {"no attempt", [](FakeBackend& b) { b.startAnswer["attemptId"] = ""; }, true, SettingsErrorCode::authorization, 1},
  };
  for (const Case& c : cases) {
    // A fresh backend for each case keeps recorded calls and altered answers from carrying over.
    FakeBackend backend;
    c.setUp(backend);
    try {
      backend.poll().authorize(true, JSONValue::object(), c.access);
      // Not fatal, unlike FAIL, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const SettingsError& error) {
      EXPECT_EQ(error.code(), c.expected) << c.name;
    }
    EXPECT_EQ(backend.calls.size(), c.calls) << c.name;
  }
}

}  // namespace
}  // namespace corvane::settings
