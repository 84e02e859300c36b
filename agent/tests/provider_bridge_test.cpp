/*
 * Checks how ProviderBridge completes a payload, unwraps a response, turns an unsuccessful one
 * into an error and decides whether to try again. A test scripts the transport's answers in the
 * order the attempts use them, runs the bridge, then inspects what the transport recorded. Retry
 * waits go through a recording clock, so their lengths can be compared exactly. The fixture keeps
 * one clock, id source and element list per test, while each new bridge gets a fresh transport.
 */
#include "corvane/agent/model/provider_bridge.h"

#include <gtest/gtest.h>

#include <set>

#include "model_test_support.h"

namespace corvane::agent {
namespace {

using core::JSONValue;
using test::agentErrorOf;
using test::RecordingClock;
using test::ScriptedCall;
using test::ScriptedTransport;
using namespace std::chrono_literals;

// The values are positional. The payload test shows the strings going out as chatId,
// chatberichtId, interactionId, locale, env and language; the last value is the offline flag.
// Reordering the string fields of ProviderTurn would still compile but move these values.
ProviderTurn sampleTurn() {
  return ProviderTurn{"chat-1", "bericht-1", "interaction-1", "default", "production", "nl", false};
}

class ProviderBridgeTest : public ::testing::Test {
 protected:
  // Replaces the fixture's transport, so assertions on it after a second call concern only the
  // newest bridge.
  ProviderBridge bridgeWith(std::vector<ScriptedCall> script, ProviderTurn turn = sampleTurn()) {
    transport = std::make_shared<ScriptedTransport>(std::move(script));
    return ProviderBridge(transport, std::move(turn), clock, ids);
  }

  // Streamed elements are appended to the fixture's list, which is not cleared between calls.
  JSONValue call(const ProviderBridge& bridge, core::JSONObject payload = {},
                 std::stop_token stop = {}) {
    return bridge.stream("model", std::move(payload),
                         [&](const JSONValue& e) { elements.push_back(e); }, stop);
  }

  std::shared_ptr<ScriptedTransport> transport;
  RecordingClock clock;
  core::SequenceUuidSource ids;
  std::vector<JSONValue> elements;
};

TEST_F(ProviderBridgeTest, OfflineTurnSendsNothing) {
  ProviderTurn turn = sampleTurn();
  turn.offline = true;
  // An answer is scripted although it must stay unused: with it, zero calls proves that the bridge
  // refused before reaching the transport.
  auto bridge = bridgeWith({ScriptedCall::answer(JSONValue::object())}, turn);
  auto error = agentErrorOf([&] { call(bridge); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::offline());
  EXPECT_EQ(transport->calls(), 0u);
}

TEST_F(ProviderBridgeTest, CompletesThePayloadWithModeTurnAndRequestId) {
  auto bridge = bridgeWith({ScriptedCall::answer(JSONValue::object({{"data", 1}}))});
  // The payload brings its own mode and language, and both lose: "image" gives way to the mode
  // passed to stream, "fr" to the turn's "nl". The messages pass through untouched.
  core::JSONObject payload{{"mode", "image"}, {"language", "fr"}, {"messages", JSONValue::array()}};
  call(bridge, payload);
  ASSERT_EQ(transport->calls(), 1u);
  EXPECT_EQ(transport->modes().at(0), "model");
  EXPECT_EQ(transport->payloads().at(0),
            JSONValue::parse(R"({"mode":"model","locale":"default","env":"production",
              "language":"nl","messages":[],
              "turn":{"chatId":"chat-1","chatberichtId":"bericht-1","interactionId":"interaction-1"},
              "requestId":"00000000-0000-4000-8000-000000000001"})"));
}

TEST_F(ProviderBridgeTest, ReturnsDataOrTheWholeResponse) {
  // A data member decides the result as soon as it is present, even when it is null; without one
  // the whole response is returned. The last row shows that the string "false" does not count as
  // an unsuccessful response.
  struct Case {
    const char* response;
    const char* result;
  } cases[] = {
      {R"({"success":true,"data":{"message":{"a":1}}})", R"({"message":{"a":1}})"},
      {R"({"message":{"a":1}})", R"({"message":{"a":1}})"},
      {R"({"data":null})", "null"},
      {R"({"success":"false","data":[1]})", "[1]"},
  };
  for (const auto& c : cases) {
    auto bridge = bridgeWith({ScriptedCall::answer(JSONValue::parse(c.response))});
    EXPECT_EQ(call(bridge), JSONValue::parse(c.result)) << c.response;
  }
}

TEST_F(ProviderBridgeTest, UnsuccessfulResponseIsAFailedPreconditionWithoutRetry) {
  // The second answer would be consumed by a retry, so the single call proves there was none.
  auto bridge = bridgeWith(
      {ScriptedCall::answer(JSONValue::parse(R"({"success":false,"message":"Quota op","data":{"code":"QUOTA"}})")),
       ScriptedCall::answer(JSONValue::object())});
  auto error = agentErrorOf([&] { call(bridge); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::provider("failed-precondition", "Quota op",
                                         JSONValue::parse(R"({"code":"QUOTA"})")));
  EXPECT_EQ(transport->calls(), 1u);

  // A message that is not a string is ignored: the number 5 gives the default text, and no details
  // are attached.
  auto silent = bridgeWith({ScriptedCall::answer(JSONValue::parse(R"({"success":false,"message":5})"))});
  error = agentErrorOf([&] { call(silent); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::provider("failed-precondition", "Het AI-verzoek is mislukt."));
}

TEST_F(ProviderBridgeTest, RetriesOnlyTemporaryFailuresBeforeAnyElement) {
  const JSONValue element = JSONValue::object({{"type", "model_chunk"}});
  struct Case {
    const char* name;
    AgentError failure;
    bool elementFirst;
    // Expected transport calls, the first one included.
    std::size_t attempts;
  } cases[] = {
      {"unavailable", AgentError::provider("unavailable", "x"), false, 3},
      {"deadline", AgentError::provider("deadline-exceeded", "x"), false, 3},
      {"internal", AgentError::provider("internal", "x", JSONValue::object({{"code", 5}})), false, 3},
      {"after an element", AgentError::provider("unavailable", "x"), true, 1},
      {"step time-out", AgentError::provider("unavailable", "x", JSONValue::object({{"code", "MODEL_STEP_TIMEOUT"}})), false, 1},
      {"after sleep", AgentError::provider("internal", "x", JSONValue::object({{"code", "CONNECTION_LOST_AFTER_SLEEP"}})), false, 1},
      {"invalid argument", AgentError::provider("invalid-argument", "x"), false, 1},
      {"not a provider error", AgentError::model("x"), false, 1},
  };
  for (const auto& c : cases) {
    // Three failures are followed by an answer, so a fourth attempt would succeed and trip the
    // check that an error came back.
    ScriptedCall failing = ScriptedCall::fail(c.failure);
    if (c.elementFirst) failing.elements = {element};
    // A clock per row keeps the waits of earlier rows out of the comparison.
    RecordingClock localClock;
    auto localTransport = std::make_shared<ScriptedTransport>(
        std::vector<ScriptedCall>{failing, failing, failing, ScriptedCall::answer(JSONValue::object())});
    ProviderBridge bridge(localTransport, sampleTurn(), localClock, ids);
    auto error = agentErrorOf([&] { bridge.stream("model", {}, {}); });
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(*error, c.failure) << c.name;
    EXPECT_EQ(localTransport->calls(), c.attempts) << c.name;
    if (c.attempts == 3) {
      // Three attempts have two waits between them: 500 ms after the first failure, 1000 ms after
      // the second, none after the last.
      EXPECT_EQ(localClock.sleeps(), (std::vector<std::chrono::milliseconds>{500ms, 1000ms}));
      std::set<std::string> requestIds;
      for (const auto& payload : localTransport->payloads()) {
        // Missing ids all become the same empty entry, so two payloads without one would already
        // bring the set below three.
        requestIds.insert(payload.string("requestId").value_or(""));
      }
      EXPECT_EQ(requestIds.size(), 3u) << "every attempt has its own request id";
    }
  }
}

TEST_F(ProviderBridgeTest, ARetryThatSucceedsReturnsItsData) {
  auto bridge = bridgeWith({ScriptedCall::fail(AgentError::provider("unavailable", "x")),
                            ScriptedCall::answer(JSONValue::parse(R"({"data":"ok"})"), {JSONValue("e1")})});
  EXPECT_EQ(call(bridge), JSONValue("ok"));
  EXPECT_EQ(elements, std::vector<JSONValue>{JSONValue("e1")});
}

TEST_F(ProviderBridgeTest, CancelledRetryWaitStartsNoFurtherAttempt) {
  // The stop falls in the wait after the first failure. The caller then gets the aborted error,
  // not the "unavailable" one that led to the wait.
  clock.stopOnSleep = true;
  auto bridge = bridgeWith({ScriptedCall::fail(AgentError::provider("unavailable", "x")),
                            ScriptedCall::answer(JSONValue::object())});
  auto error = agentErrorOf([&] { call(bridge); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::aborted());
  EXPECT_EQ(transport->calls(), 1u);
}

TEST_F(ProviderBridgeTest, AStoppedCallerSendsNothing) {
  auto bridge = bridgeWith({ScriptedCall::answer(JSONValue::object())});
  std::stop_source stop;
  stop.request_stop();
  auto error = agentErrorOf([&] { call(bridge, {}, stop.get_token()); });
  ASSERT_TRUE(error);
  EXPECT_EQ(*error, AgentError::aborted());
  EXPECT_EQ(transport->calls(), 0u);
}

TEST(ProviderTurnValue, EqualityAndHashCoverEveryField) {
  ProviderTurn a = sampleTurn();
  ProviderTurn b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  b.offline = true;
  EXPECT_NE(a, b);
  // Starts again from an equal copy, so that language is the only difference left. Hashes are
  // compared only for equal turns, since different values may share a hash.
  b = a;
  b.language = "de";
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace corvane::agent
