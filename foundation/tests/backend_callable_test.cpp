/*
 * Sends calls through the function gateway to handlers registered with a test harness, and checks
 * which function receives them, in what shape, and how errors, time-outs, cancellation and streams
 * reach the caller. Recording handlers store the name and payload and answer with their name, so a
 * test can compare both ends of a call. Tests that must act in the middle of the flag fetch give
 * the gateway their own loader; the other routing tests write the flags to the harness before the
 * gateway is built. The suite is repeated for each backend factory.
 */
#include "corvane/foundation/backend_callable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "corvane/backend/functions.h"
#include "corvane/core/cancellation.h"
#include "corvane/foundation/callable_stream.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/function_group_tenant.h"
#include "gateway_harness.h"

namespace corvane::foundation::testing {
namespace {

using core::JSONValue;

// Remembers what each callable received.
class Calls {
 public:
  // The handler captures this object by pointer, so the recorder must outlive every call to it.
  // Its name is captured by value, and the lock allows calls from other threads.
  TestCallable handler(const std::string& name) {
    return [this, name](const JSONValue& data, const std::function<void(const JSONValue&)>&) {
      std::lock_guard lock(mutex_);
      received_.emplace_back(name, data);
      return JSONValue::object({{"servedBy", name}});
    };
  }
  // Returns a copy made under the lock, so a test can index it while handlers may still be adding
  // entries.
  std::vector<std::pair<std::string, JSONValue>> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, JSONValue>> received_;
};

class BackendCallableTest : public GatewayTest {
 protected:
  // Registers a recorder under each name. Tests serve the wrong candidates as well as the right
  // one where a misrouted call should show up in the record.
  void serve(std::initializer_list<const char*> names) {
    for (const char* name : names) harness().registerCallable(name, calls_.handler(name));
  }
  Calls calls_;
};

TEST_P(BackendCallableTest, UnroutedNameGoesByItsOwnNameWithoutFlagsOrUser) {
  serve({"verwerkBestand"});
  // The flags document cannot even be read: the loader would fail.
  FunctionGateway gateway(backend().functions("europe-west1"), backend().auth(),
                          []() -> std::optional<core::JSONObject> { throw std::runtime_error("offline"); });
  // The call must succeed although the loader throws and nobody has signed in, so an unrouted name
  // cannot depend on either.
  BackendCallable callable(gateway, "verwerkBestand");
  const auto payload = JSONValue::object({{"fileId", "f1"}});
  EXPECT_EQ(callable.call(payload), JSONValue::object({{"servedBy", "verwerkBestand"}}));
  ASSERT_EQ(calls_.received().size(), 1u);
  EXPECT_EQ(calls_.received()[0].second, payload);
}

// One routing case: the flags document as JSON text, the current tenant if there is one, the name
// called and the function that should receive it.
struct RouteCase {
  const char* flags;
  std::optional<std::string> tenant;
  const char* name;
  const char* expectedFunction;
};

TEST_P(BackendCallableTest, RoutesByFlagsAndTenantWithEnvelope) {
  // A flag is either true for everyone or a list of tenants. With ["t1", "t2"], tenant "t2" is
  // sent to backendFiles, while "t3" or no tenant leaves the call under its own name. The number 1
  // does not count as true, and a flag such as "beta" leaves these names alone.
  const RouteCase cases[] = {
      {R"({"chat": true})", std::nullopt, "executeWorkflow", "backendChat"},
      {R"({"chat": true})", std::nullopt, "checkAccount", "checkAccount"},
      {R"({"files": ["t1", "t2"]})", "t2", "exporteerResponse", "backendFiles"},
      {R"({"files": ["t1", "t2"]})", "t3", "exporteerResponse", "exporteerResponse"},
      {R"({"files": ["t1", "t2"]})", std::nullopt, "exporteerResponse", "exporteerResponse"},
      {R"({"chat": 1})", std::nullopt, "executeWorkflow", "executeWorkflow"},
      {R"({"beta": true})", std::nullopt, "executeWorkflow", "executeWorkflow"},
  };
  serve({"backendChat", "backendFiles", "executeWorkflow", "checkAccount", "exporteerResponse"});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.flags) + " " + c.name);
    harness().writeFlags(JSONValue::parse(c.flags));
    // Set through a static function, so the value carries over from row to row; each row therefore
    // sets it, also when there is no tenant.
    FunctionGroupTenant::setCurrent(c.tenant);
    FunctionGateway gateway(backend());  // a fresh cache per case
    const auto payload = JSONValue::object({{"n", 1}});
    EXPECT_EQ(BackendCallable(gateway, c.name).call(payload),
              JSONValue::object({{"servedBy", c.expectedFunction}}));
    // The recorder keeps the calls of all earlier rows, so the last entry is the one this row
    // made.
    const auto last = calls_.received().back();
    EXPECT_EQ(last.first, c.expectedFunction);
    // An unchanged name means a direct call with the bare payload. A grouped call is wrapped:
    // executeWorkflow with {"n": 1} arrives at backendChat as {"action": "executeWorkflow",
    // "data": {"n": 1}}.
    if (std::string(c.expectedFunction) == c.name) {
      EXPECT_EQ(last.second, payload);
    } else {
      EXPECT_EQ(last.second, JSONValue::object({{"action", c.name}, {"data", payload}}));
    }
  }
}

TEST_P(BackendCallableTest, GroupedCallWithoutPayloadSendsNullData) {
  serve({"backendChat"});
  harness().writeFlags(JSONValue::object({{"chat", true}}));
  FunctionGateway gateway(backend());
  // groupChat itself is not registered, so the call can only succeed through the group. The "data"
  // member must be present with null, not left out.
  BackendCallable(gateway, "groupChat").call();
  ASSERT_EQ(calls_.received().size(), 1u);
  EXPECT_EQ(calls_.received()[0].second, JSONValue::object({{"action", "groupChat"}, {"data", nullptr}}));
}

TEST_P(BackendCallableTest, ClientErrorPassesUnchanged) {
  // The return type is spelled out because the body only throws and would otherwise be deduced as
  // void.
  harness().registerCallable("checkAccount", [](const JSONValue&, const auto&) -> JSONValue {
    throw backend::FunctionsError(backend::FunctionsErrorCode::permissionDenied, "Geen toegang.",
                                  JSONValue::object({{"code", "NO_ACCESS"}}));
  });
  FunctionGateway gateway(backend());
  try {
    BackendCallable(gateway, "checkAccount").call(JSONValue::object());
    FAIL() << "no error";
  } catch (const backend::FunctionsError& e) {
    EXPECT_EQ(e.code(), backend::FunctionsErrorCode::permissionDenied);
    EXPECT_EQ(std::string(e.what()), "Geen toegang.");
    EXPECT_EQ(e.details(), JSONValue::object({{"code", "NO_ACCESS"}}));
  }
}

TEST_P(BackendCallableTest, TimeoutIntervalEndsTheCallWithDeadlineExceeded) {
  std::promise<void> release;
  // A shared future can be copied along with the handler, which a plain future cannot.
  auto released = release.get_future().share();
  harness().registerCallable("slowFunction", [released](const JSONValue&, const auto&) {
    // The wait is bounded so that the handler ends even if it is never released.
    released.wait_for(std::chrono::seconds(5));
    return JSONValue::object();
  });
  FunctionGateway gateway(backend());
  // The interval runs out while the handler is still waiting, so the error must come from the
  // time-out and not from a reply.
  BackendCallable callable(gateway, "slowFunction", 0.2);
  try {
    callable.call(JSONValue::object());
    FAIL() << "no time-out";
  } catch (const backend::FunctionsError& e) {
    EXPECT_EQ(e.code(), backend::FunctionsErrorCode::deadlineExceeded);
  }
  // Frees the handler at once instead of leaving it to sit out its five seconds.
  release.set_value();
}

TEST_P(BackendCallableTest, UserChangeDuringFlagFetchCancelsAndSendsNothing) {
  serve({"executeWorkflow", "backendChat"});
  harness().signIn("user-a");
  auto& auth = backend().auth();
  // Signing out inside the loader changes the user exactly between the start of the call and its
  // sending. The flags it then returns would route to backendChat; both possible receivers are
  // served, so an empty record proves that neither was reached.
  FunctionGateway gateway(backend().functions("europe-west1"), auth, [&auth]() -> std::optional<core::JSONObject> {
    auth.signOut();
    return core::JSONObject{{"chat", true}};
  });
  EXPECT_THROW(BackendCallable(gateway, "executeWorkflow").call(JSONValue::object()), core::CancelledError);
  EXPECT_TRUE(calls_.received().empty());
}

TEST_P(BackendCallableTest, StopDuringFlagFetchCancels) {
  serve({"executeWorkflow"});
  std::stop_source stop;
  FunctionGateway gateway(backend().functions("europe-west1"), backend().auth(),
                          [&stop]() -> std::optional<core::JSONObject> {
                            // The stop arrives while the flags are being fetched, so the gateway
                            // has to notice it after the loader returns and before anything is
                            // sent.
                            stop.request_stop();
                            return std::nullopt;
                          });
  EXPECT_THROW(BackendCallable(gateway, "executeWorkflow").call(JSONValue::object(), stop.get_token()),
               core::CancelledError);
  EXPECT_TRUE(calls_.received().empty());
}

TEST_P(BackendCallableTest, StreamForwardsEveryElementThroughTheGroup) {
  harness().registerCallable("backendChat", [](const JSONValue& data, const auto& emit) {
    emit(JSONValue::object({{"i", 1}}));
    emit(JSONValue::object({{"i", 2}}));
    return JSONValue::object({{"got", data}});
  });
  harness().writeFlags(JSONValue::object({{"chat", true}}));
  FunctionGateway gateway(backend());
  const auto payload = JSONValue::object({{"mode", "model"}});
  auto stream = streamCallable(gateway, "generateAIResponse", 920, payload);
  std::vector<CallableStreamElement> elements;
  while (auto element = stream->next({})) elements.push_back(*element);
  // Two emitted messages plus the returned value, which comes last with its own kind. After that
  // next() gives nothing and the loop ends.
  ASSERT_EQ(elements.size(), 3u);
  EXPECT_EQ(elements[0].kind, CallableStreamElement::Kind::message);
  EXPECT_EQ(elements[1].value, JSONValue::object({{"i", 2}}));
  EXPECT_EQ(elements[2].kind, CallableStreamElement::Kind::result);
  // The handler echoes its input, which shows that a streamed call gets the same action and data
  // envelope as a plain one.
  EXPECT_EQ(elements[2].value,
            JSONValue::object({{"got", JSONValue::object({{"action", "generateAIResponse"}, {"data", payload}})}}));
}

TEST_P(BackendCallableTest, DroppingTheStreamStopsTheRequest) {
  std::promise<void> release;
  auto released = release.get_future().share();
  harness().registerCallable("transcribe", [released](const JSONValue&, const auto& emit) {
    emit(JSONValue::object({{"first", true}}));
    released.wait_for(std::chrono::seconds(5));
    return JSONValue::object();
  });
  FunctionGateway gateway(backend());
  auto stream = streamCallable(gateway, "transcribe", std::nullopt, JSONValue::object());
  // Waiting for the first element makes sure the handler is running when the stream is dropped.
  const auto first = stream->next({});
  ASSERT_TRUE(first.has_value());
  const auto before = std::chrono::steady_clock::now();
  stream.reset();  // joins the worker: its request must have been stopped
  // Must come after the reset: releasing earlier would let the handler finish by itself and hide a
  // drop that merely waits for it.
  release.set_value();
  // Not a timing assertion on speed: only that the drop did not wait for the
  // handler's five-second fallback.
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(4));
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendCallableTest, ::testing::ValuesIn(gatewayFactories()),
                         gatewayFactoryName);

}  // namespace
}  // namespace corvane::foundation::testing
