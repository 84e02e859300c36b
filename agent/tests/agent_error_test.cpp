/*
 * Checks the agent's error type and the small record of a tool call whose outcome is uncertain.
 * Errors are built through factory functions, and the tests read back their text, their code and,
 * for provider errors, what the attached JSON details change. Equality is tested on case plus
 * payload, since two errors of one case can still differ. The uncertain-call record travels inside
 * one of those errors and has its own JSON form: encoding and decoding must agree, and bad input
 * must throw a DecodeError that names the key.
 */
#include "corvane/agent/model/agent_error.h"

#include <gtest/gtest.h>

#include "corvane/agent/model/decode_error.h"

namespace corvane::agent {
namespace {

using core::JSONValue;

// Each row compares one text with both errorDescription() and what(), so changing one accessor
// alone fails here. Text passed in by the caller must come back unchanged, while recoveryUncertain
// shows a fixed sentence and keeps its calls out of it.
TEST(AgentErrorTest, FixedCasesCarryTheirDutchUserTexts) {
  const struct {
    AgentError error;
    const char* description;
  } cases[] = {
      {AgentError::model("Het model gaf geen antwoord."), "Het model gaf geen antwoord."},
      {AgentError::recoveryUncertain({{"c1", "write_file", "wrote a.txt"}}),
       "Een eerdere actie heeft een onzekere uitkomst."},
      {AgentError::invalidRequest("Invalid instruction."), "Invalid instruction."},
      {AgentError::provider("unavailable", "server says no"), "server says no"},
      {AgentError::aborted(), "De taak is gestopt."},
      {AgentError::recoveryUnavailable(), "Deze taak kan niet worden hervat."},
      {AgentError::offline(), "Offline modus: er gaat niets naar de server."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.errorDescription(), c.description);
    EXPECT_STREQ(c.error.what(), c.description);
  }
}

// A string under "code" in the details replaces the code passed to provider(). With {"code": 5},
// no "code", or details that are not an object, the passed "unavailable" stays. Capacity is the
// wider test: CONTEXT_OVERFLOW sets both flags, PROVIDER_BUSY only capacity. Matching is
// case-sensitive, so "context_overflow" is returned as the code yet sets neither flag.
TEST(AgentErrorTest, ProviderErrorCodeAndCapacityTestsReadTheDetailCode) {
  const struct {
    std::optional<JSONValue> details;
    const char* errorCode;
    bool contextOverflow;
    bool capacity;
  } cases[] = {
      {std::nullopt, "unavailable", false, false},
      {JSONValue::object({{"code", "CONTEXT_OVERFLOW"}}), "CONTEXT_OVERFLOW", true, true},
      {JSONValue::object({{"code", "PROVIDER_BUSY"}}), "PROVIDER_BUSY", false, true},
      {JSONValue::object({{"code", 5}}), "unavailable", false, false},
      {JSONValue::object({{"other", "CONTEXT_OVERFLOW"}}), "unavailable", false, false},
      {JSONValue("CONTEXT_OVERFLOW"), "unavailable", false, false},
      {JSONValue::array({"CONTEXT_OVERFLOW"}), "unavailable", false, false},
      {JSONValue::object({{"code", "context_overflow"}}), "context_overflow", false, false},
  };
  for (const auto& c : cases) {
    const AgentError e = AgentError::provider("unavailable", "x", c.details);
    const std::string label = c.details ? c.details->jsonString() : "none";
    EXPECT_EQ(e.errorCode(), c.errorCode) << label;
    EXPECT_EQ(e.isContextOverflow(), c.contextOverflow) << label;
    EXPECT_EQ(e.isCapacityError(), c.capacity) << label;
    EXPECT_EQ(e.errorDescription(), "x");
    EXPECT_EQ(e.code(), AgentErrorCode::provider);
  }
}

// The result must be an empty optional rather than an empty string, and both predicates must cope
// with that absence by answering false.
TEST(AgentErrorTest, ErrorCodeIsAbsentForEveryCaseButProvider) {
  for (const AgentError& e :
       {AgentError::model("m"), AgentError::invalidRequest("r"), AgentError::recoveryUncertain({}),
        AgentError::aborted(), AgentError::recoveryUnavailable(), AgentError::offline()}) {
    EXPECT_EQ(e.errorCode(), std::nullopt) << e.what();
    EXPECT_FALSE(e.isCapacityError());
    EXPECT_FALSE(e.isContextOverflow());
  }
}

TEST(AgentErrorTest, EqualityComparesCaseAndPayload) {
  EXPECT_EQ(AgentError::aborted(), AgentError::aborted());
  EXPECT_EQ(AgentError::offline(), AgentError::offline());
  EXPECT_EQ(AgentError::recoveryUnavailable(), AgentError::recoveryUnavailable());
  EXPECT_NE(AgentError::aborted(), AgentError::offline());
  EXPECT_NE(AgentError::offline(), AgentError::recoveryUnavailable());
  EXPECT_NE(AgentError::model("a"), AgentError::invalidRequest("a"));
  EXPECT_NE(AgentError::model("a"), AgentError::model("b"));

  const JSONValue busy = JSONValue::object({{"code", "PROVIDER_BUSY"}});
  EXPECT_EQ(AgentError::provider("internal", "m"), AgentError::provider("internal", "m"));
  EXPECT_EQ(AgentError::provider("internal", "m", busy), AgentError::provider("internal", "m", busy));
  EXPECT_NE(AgentError::provider("internal", "m", busy), AgentError::provider("internal", "m"));
  // Details that hold JSON null are still details, so this error differs from one built without
  // them.
  EXPECT_NE(AgentError::provider("internal", "m", JSONValue()), AgentError::provider("internal", "m"));
  EXPECT_NE(AgentError::provider("internal", "m"), AgentError::provider("unavailable", "m"));

  const UncertainToolCall a{"c1", "write_file", "s"};
  UncertainToolCall b = a;
  b.summary = "other";
  EXPECT_EQ(AgentError::recoveryUncertain({a}), AgentError::recoveryUncertain({a}));
  EXPECT_NE(AgentError::recoveryUncertain({a}), AgentError::recoveryUncertain({b}));
  // The same call listed twice is not the same payload as the call listed once.
  EXPECT_NE(AgentError::recoveryUncertain({a}), AgentError::recoveryUncertain({a, a}));
}

TEST(AgentErrorTest, IsCaughtAsTheCommonErrorBase) {
  try {
    // Catching by const reference to the base keeps the object whole; what() must still give the
    // provider's message through it.
    throw AgentError::provider("deadline-exceeded", "late");
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "late");
  }
}

TEST(UncertainToolCallTest, RoundTripsThroughItsJSONForm) {
  const UncertainToolCall call{"c1", "write_file", "wrote notes.md"};
  const JSONValue json = call.toJSON();
  EXPECT_EQ(json.jsonString(), R"({"callId":"c1","name":"write_file","summary":"wrote notes.md"})");
  EXPECT_EQ(UncertainToolCall::fromJSON(json), call);
  EXPECT_EQ(call.hash(), UncertainToolCall::fromJSON(json).hash());
}

TEST(UncertainToolCallTest, DecodingFailsForAMissingOrNonStringField) {
  const struct {
    const char* json;
    DecodeErrorCode code;
    const char* key;
  } cases[] = {
      {R"({"callId":"c1","name":"write_file"})", DecodeErrorCode::missingKey, "summary"},
      {R"({"callId":"c1","name":7,"summary":"s"})", DecodeErrorCode::wrongType, "name"},
      {R"({"name":"n","summary":"s"})", DecodeErrorCode::missingKey, "callId"},
      {R"(["c1","n","s"])", DecodeErrorCode::notAnObject, ""},
  };
  for (const auto& c : cases) {
    try {
      UncertainToolCall::fromJSON(JSONValue::parse(c.json));
      // Reached only if decoding did not throw. ADD_FAILURE is not fatal, so the remaining rows
      // still run.
      ADD_FAILURE() << "decoded " << c.json;
    } catch (const DecodeError& e) {
      EXPECT_EQ(e.code(), c.code) << c.json;
      // The key is empty for the array row, because the value as a whole is at fault and no member
      // can be named.
      EXPECT_EQ(e.key(), c.key) << c.json;
      EXPECT_EQ(e.record(), "UncertainToolCall");
    }
  }
}

}  // namespace
}  // namespace corvane::agent
