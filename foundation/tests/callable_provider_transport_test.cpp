/*
 * Checks how a model request travels through CallableProviderTransport and a FunctionGateway to a
 * callable, and how messages, results and failures come back. The parameterised tests run against
 * the backends of gatewayFactories(): each registers a handler on the harness, sends a request and
 * inspects what arrives. The steps inside the transport (reading elements, converting errors,
 * counting characters, checking a request) are also called directly as static functions, with
 * scripted input where needed. The gateway is built on the harness's backend and the transport on
 * the gateway, so they are set up in that order and released in reverse.
 */
#include "corvane/foundation/callable_provider_transport.h"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>

#include "corvane/backend/firebase/firebase_options.h"
#include "corvane/backend/functions.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/http_client.h"
#include "corvane/testing/temp_dir.h"
#include "gateway_harness.h"

namespace corvane::foundation::testing {
namespace {

using agent::AgentError;
using agent::AgentErrorCode;
using core::JSONValue;

// Details are compared as a whole optional, so passing std::nullopt demands that the error carries
// none.
void expectProviderError(const AgentError& e, const std::string& code, const std::string& message,
                         const std::optional<JSONValue>& details) {
  EXPECT_EQ(e.code(), AgentErrorCode::provider);
  EXPECT_EQ(e.providerCode(), code);
  EXPECT_EQ(e.providerMessage(), message);
  EXPECT_EQ(e.details(), details);
}

class TransportTest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    gateway_ = std::make_unique<FunctionGateway>(backend());
    transport_ = std::make_unique<CallableProviderTransport>(*gateway_);
  }
  void TearDown() override {
    // The transport was given the gateway and the gateway the backend, so both go, in this order,
    // before the base class tears down what they were built on.
    transport_.reset();
    gateway_.reset();
    GatewayTest::TearDown();
  }
  // "generateAIResponse" answers with the request it saw after two messages.
  void serveEcho() {
    harness().registerCallable("generateAIResponse", [this](const JSONValue& data, const auto& emit) {
      ++calls_;
      emit(JSONValue::object({{"type", "model_chunk"}, {"n", 1}}));
      emit(JSONValue::object({{"type", "model_chunk"}, {"n", 2}}));
      return JSONValue::object({{"success", true}, {"echo", data}});
    });
  }
  CallableProviderTransport& transport() { return *transport_; }
  // Atomic, so the count holds whichever thread a backend runs the handler on.
  std::atomic<int> calls_{0};

 private:
  std::unique_ptr<FunctionGateway> gateway_;
  std::unique_ptr<CallableProviderTransport> transport_;
};

TEST_P(TransportTest, RefusesBadModesAndNonObjectPayloadsBeforeSending) {
  serveEcho();
  // The first three rows fail on the mode: wrong case, unknown and empty. The other three have the
  // valid mode "model" but an array, a text and a null as payload.
  const std::pair<std::string, JSONValue> cases[] = {
      {"Model", JSONValue::object()},        {"summary", JSONValue::object()}, {"", JSONValue::object()},
      {"model", JSONValue::array({1})},      {"model", JSONValue("text")},     {"model", JSONValue()},
  };
  for (const auto& [mode, payload] : cases) {
    SCOPED_TRACE(mode + " " + payload.jsonString());
    try {
      transport().stream(mode, payload, [](const JSONValue&) {}, {});
      ADD_FAILURE() << "accepted";
    } catch (const AgentError& e) {
      expectProviderError(e, "invalid-argument", "Ongeldig AI-verzoek.",
                          JSONValue::object({{"code", "INVALID_REQUEST"}}));
    }
  }
  // The handler counts its calls, so zero shows that the transport refused the requests itself and
  // the backend never saw them.
  EXPECT_EQ(calls_, 0);
}

TEST_P(TransportTest, SizeLimitCountsCharactersOfTheCompactText) {
  harness().registerCallable("generateAIResponse", [this](const JSONValue& data, const auto&) {
    ++calls_;
    return JSONValue::object({{"length", data.string("p").value_or("").size()}});
  });
  // {"p":"..."} adds 8 characters to the text.
  const std::size_t limit = CallableProviderTransport::kMaxPayloadCharacters;
  // The frame is six characters before the text and two after it, so limit - 8 letters make a
  // payload of exactly the limit, which must pass. The later limit - 7 makes limit + 1, the
  // smallest payload to be refused.
  const auto atLimit = JSONValue::object({{"p", std::string(limit - 8, 'x')}});
  // If the compact form ever gained a space, the two requests would no longer sit on either side
  // of the limit, so the test stops here.
  ASSERT_EQ(atLimit.jsonString().size(), limit);
  try {
    EXPECT_EQ(transport().request("model", atLimit).integer("length"), static_cast<std::int64_t>(limit - 8));
  } catch (const AgentError& e) {
    ADD_FAILURE() << e.providerCode() << ": " << e.what();
  }
  EXPECT_EQ(calls_, 1);

  try {
    transport().request("model", JSONValue::object({{"p", std::string(limit - 7, 'x')}}));
    ADD_FAILURE() << "accepted";
  } catch (const AgentError& e) {
    expectProviderError(e, "invalid-argument", "Het AI-verzoek is te groot.",
                        JSONValue::object({{"code", "PAYLOAD_TOO_LARGE"}}));
  }
  // Still one call, the one at the limit: the oversized request was stopped before it reached the
  // handler.
  EXPECT_EQ(calls_, 1);
}

TEST_P(TransportTest, ForwardsMessagesInOrderAndReturnsTheResult) {
  serveEcho();
  const auto payload = JSONValue::object({{"mode", "model"}, {"requestId", "r-1"}});
  std::vector<JSONValue> seen;
  const auto result = transport().stream("model", payload, [&](const JSONValue& e) { seen.push_back(e); }, {});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].integer("n"), 1);
  EXPECT_EQ(seen[1].integer("n"), 2);
  // The payload travels unchanged; the mode is not added to it.
  EXPECT_EQ(result, JSONValue::object({{"success", true}, {"echo", payload}}));
}

TEST_P(TransportTest, ChatTitleRequestReturnsOnlyTheResult) {
  serveEcho();
  // The handler emits two messages here as well, but request() takes no element handler, so they
  // are dropped and the result alone comes back.
  const auto result = transport().request("chat-title", JSONValue::object({{"q", 1}}));
  EXPECT_EQ(result.member("echo")->integer("q"), 1);
}

TEST_P(TransportTest, RoutesThroughTheChatGroupWhenItIsOn) {
  // This handler returns its input, which makes the envelope visible: the payload {"a":1} arrives
  // as the data of an object whose action is generateAIResponse. The flag has to be written before
  // the request that should follow it.
  harness().registerCallable("backendChat", [](const JSONValue& data, const auto&) { return data; });
  harness().writeFlags(JSONValue::object({{"chat", true}}));
  const auto payload = JSONValue::object({{"a", 1}});
  EXPECT_EQ(transport().request("model", payload),
            JSONValue::object({{"action", "generateAIResponse"}, {"data", payload}}));
}

TEST_P(TransportTest, FunctionFailureBecomesProviderErrorWithItsDetails) {
  harness().registerCallable("generateAIResponse", [](const JSONValue&, const auto&) -> JSONValue {
    throw backend::FunctionsError(backend::FunctionsErrorCode::resourceExhausted, "Even geduld.",
                                  JSONValue::object({{"code", "PROVIDER_BUSY"}}));
  });
  try {
    transport().request("model", JSONValue::object());
    FAIL() << "no error";
  } catch (const AgentError& e) {
    expectProviderError(e, "resource-exhausted", "Even geduld.", JSONValue::object({{"code", "PROVIDER_BUSY"}}));
    // Callers can recognise an exhausted provider from the converted error alone, without access
    // to the FunctionsError.
    EXPECT_TRUE(e.isCapacityError());
  }
}

TEST_P(TransportTest, StopRequestedByTheCallerEndsWithAborted) {
  serveEcho();
  std::stop_source stop;
  std::vector<JSONValue> seen;
  try {
    transport().stream(
        "model", JSONValue::object(),
        [&](const JSONValue& e) {
          seen.push_back(e);
          // The stop comes from inside the handler of the first message, while the second is still
          // to be delivered. That second message must be held back, so one element is seen, and
          // the call ends as aborted rather than as a provider error.
          stop.request_stop();
        },
        stop.get_token());
    FAIL() << "no error";
  } catch (const AgentError& e) {
    EXPECT_EQ(e.code(), AgentErrorCode::aborted);
  }
  EXPECT_EQ(seen.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Backends, TransportTest, ::testing::ValuesIn(gatewayFactories()), gatewayFactoryName);

// A scripted stream, for orders the backend cannot produce.
class ScriptedSource final : public CallableElementSource {
 public:
  explicit ScriptedSource(std::deque<CallableStreamElement> elements) : elements_(std::move(elements)) {}
  // The token is ignored on purpose of the tests below: this source keeps handing out elements
  // after a stop, so readElements has to notice the stop itself. An empty optional marks the end
  // of the stream.
  std::optional<CallableStreamElement> next(std::stop_token) override {
    if (elements_.empty()) return std::nullopt;
    auto element = std::move(elements_.front());
    elements_.pop_front();
    return element;
  }

 private:
  std::deque<CallableStreamElement> elements_;
};

using Element = CallableStreamElement;

TEST(TransportReading, LastResultWinsAndLaterMessagesStillArrive) {
  ScriptedSource source({Element::message("m1"), Element::message("m2"), Element::result("r1"),
                         Element::message("m3"), Element::result("r2")});
  std::vector<JSONValue> seen;
  agent::ProviderTransport::ElementHandler handler = [&](const JSONValue& e) { seen.push_back(e); };
  // A result does not end the reading: r1 is kept, m3 is still delivered, and r2 then replaces r1.
  // The stream ends when the source runs out.
  EXPECT_EQ(CallableProviderTransport::readElements(source, &handler, {}), JSONValue("r2"));
  EXPECT_EQ(seen, (std::vector<JSONValue>{"m1", "m2", "m3"}));
}

TEST(TransportReading, StreamWithoutResultIsInternal) {
  ScriptedSource source({Element::message("m1")});
  try {
    // A null handler is allowed and m1 is then dropped. A stream that ends without a result must
    // raise an error, not return an empty value.
    CallableProviderTransport::readElements(source, nullptr, {});
    FAIL() << "no error";
  } catch (const AgentError& e) {
    expectProviderError(e, "internal", "Het AI-verzoek is mislukt.", std::nullopt);
  }
}

TEST(TransportReading, ElementAfterStopIsNotDelivered) {
  ScriptedSource source({Element::message("m1"), Element::message("m2"), Element::result("r")});
  std::stop_source stop;
  std::vector<JSONValue> seen;
  agent::ProviderTransport::ElementHandler handler = [&](const JSONValue& e) {
    seen.push_back(e);
    stop.request_stop();
  };
  // At this level a stop surfaces as CancelledError. The conversion table below turns that into
  // the aborted AgentError.
  EXPECT_THROW(CallableProviderTransport::readElements(source, &handler, stop.get_token()), core::CancelledError);
  EXPECT_EQ(seen, (std::vector<JSONValue>{"m1"}));
}

TEST(TransportErrors, ConversionTable) {
  using backend::FunctionsError;
  using backend::FunctionsErrorCode;
  // One failure and the AgentError it must become. The provider code is empty in the rows that do
  // not end as a provider error.
  struct Case {
    std::exception_ptr error;
    bool stopped;
    AgentErrorCode code;
    std::string providerCode;
  };
  // A requested stop outranks the failure itself: runtime_error("x") becomes aborted with a stop
  // and "unavailable" without one. A backend's own cancelled code without a stop stays a provider
  // error, since the caller did not ask for it.
  const Case cases[] = {
      {std::make_exception_ptr(AgentError::offline()), false, AgentErrorCode::offline, ""},
      {std::make_exception_ptr(core::CancelledError()), false, AgentErrorCode::aborted, ""},
      {std::make_exception_ptr(std::runtime_error("x")), true, AgentErrorCode::aborted, ""},
      {std::make_exception_ptr(FunctionsError(FunctionsErrorCode::unavailable, "x")), true, AgentErrorCode::aborted,
       ""},
      {std::make_exception_ptr(FunctionsError(FunctionsErrorCode::cancelled, "x")), false, AgentErrorCode::provider,
       "cancelled"},
      {std::make_exception_ptr(FunctionsError(FunctionsErrorCode::unknown, "x")), false, AgentErrorCode::provider,
       "unknown"},
      {std::make_exception_ptr(FunctionsError(FunctionsErrorCode::dataLoss, "x")), false, AgentErrorCode::provider,
       "data-loss"},
      {std::make_exception_ptr(core::HttpError(core::HttpErrorCode::timedOut, "x")), false,
       AgentErrorCode::provider, "deadline-exceeded"},
      {std::make_exception_ptr(core::HttpError(core::HttpErrorCode::connectFailed, "x")), false,
       AgentErrorCode::provider, "unavailable"},
      {std::make_exception_ptr(std::runtime_error("x")), false, AgentErrorCode::provider, "unavailable"},
  };
  for (const auto& c : cases) {
    std::stop_source stop;
    if (c.stopped) stop.request_stop();
    const AgentError converted = CallableProviderTransport::convertError(c.error, stop.get_token());
    EXPECT_EQ(converted.code(), c.code);
    EXPECT_EQ(converted.providerCode(), c.providerCode);
  }
}

TEST(TransportCharacters, CountsGraphemeClustersNotBytes) {
  EXPECT_EQ(CallableProviderTransport::characterCount("abc"), 3u);
  // Four bytes but three characters, because a carriage return with its line feed forms one
  // cluster.
  EXPECT_EQ(CallableProviderTransport::characterCount("a\r\nb"), 3u);
  EXPECT_EQ(CallableProviderTransport::characterCount("\xC3\xA9"), 1u);            // é
  EXPECT_EQ(CallableProviderTransport::characterCount("e\xCC\x81"), 1u);           // e + combining acute
  // Two code points of four bytes each: the skin tone joins the thumb before it, so eight bytes
  // count as one.
  EXPECT_EQ(CallableProviderTransport::characterCount("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"), 1u);  // thumbs up, tone
}

TEST(TransportCharacters, MultiByteTextOverTheByteLimitButUnderTheCharacterLimitPasses) {
  // 3.1 million four-byte characters: over 12 million bytes, far under the
  // character limit.
  std::string thumbs;
  for (int i = 0; i < 3'100'000; ++i) thumbs += "\xF0\x9F\x91\x8D";
  // The check is called on its own, so the 12.4 million bytes need not travel through a backend.
  EXPECT_NO_THROW(CallableProviderTransport::checkRequest("model", JSONValue::object({{"p", thumbs}})));
}

TEST(TransportNetwork, UnreachableServerIsUnavailable) {
  corvane::testing::TempDir folder;
  backend::FirebaseConfig config;
  config.projectId = "demo-project";
  config.apiKey = "k";
  config.storageBucket = "b";
  // A port nothing listens on.
  config = backend::firebase::withEmulators(config, "127.0.0.1", {1, 1, 1, 1});
  backend::BackendConfig backendConfig;
  backendConfig.dataFolder = folder.path();
  // Finds no stored credentials and keeps none, so the test leaves the machine's own credential
  // storage alone.
  struct NoCredentials final : backend::CredentialStore {
    std::optional<std::string> load(const std::string&) override { return std::nullopt; }
    void save(const std::string&, const std::string&) override {}
    void erase(const std::string&) override {}
  } credentials;
  // The configuration takes a raw pointer, so credentials must outlive the backend. It is declared
  // before firebase and therefore destroyed after it.
  backendConfig.credentials = &credentials;
  auto firebase = backend::makeFirebaseBackend(config, backendConfig);
  FunctionGateway gateway(*firebase);
  CallableProviderTransport transport(gateway);
  try {
    transport.request("model", JSONValue::object());
    FAIL() << "no error";
  } catch (const AgentError& e) {
    EXPECT_EQ(e.code(), AgentErrorCode::provider);
    // The same code that the conversion table expects for a failed connection, here reached
    // through a real connection attempt.
    EXPECT_EQ(e.providerCode(), "unavailable");
  }
}

}  // namespace
}  // namespace corvane::foundation::testing
