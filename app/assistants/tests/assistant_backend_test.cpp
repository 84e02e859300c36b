/*
 * Checks the client side of assistant storage: name-based ids, hourly share codes and error texts
 * as plain functions, then the calls that read, save and delete records. The call tests run
 * against a local backend in a temporary folder, where a test registers a handler under the
 * callable's name before the client calls it. The handler usually keeps the request in a local of
 * the test and returns a fixed answer, so one call shows both what was sent and how the answer is
 * decoded. Expected messages are looked up through the localisation table rather than written out.
 */
#include <gtest/gtest.h>

#include "corvane/foundation/cloud_only_callables.h"

#include <chrono>
#include <memory>
#include <set>

#include "assistants/assistant_backend.h"
#include "assistants/assistant_constants.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/local_backend.h"
#include "corvane/core/http_client.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::assistants {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using backend::FunctionsError;
using backend::FunctionsErrorCode;
using core::JSONValue;

// The hash depends on the namespace and the name alone, so a fixed pair can be compared with a
// fixed result. The 5 that opens the third group of the expected id is the version digit.
TEST(NameBasedUUID, MatchesTheVersionFiveExampleOfTheDnsNamespace) {
  EXPECT_EQ(nameBasedUUID("6ba7b810-9dad-11d1-80b4-00c04fd430c8", "www.example.com"),
            "2ed6657d-e927-568b-95e1-2665a8aea6a2");
}

// The code is the start of a name-based UUID. Its first dash comes after eight digits, so six
// characters are hexadecimal digits alone.
TEST(ShareCode, IsSixHexCharactersOfTheClockHourAndTheRecordId) {
  // A one-digit month and day show that the hour enters the name without zero padding: "2025-3-7
  // 14", not "2025-03-07 14". Padding would change the hash and with it the code.
  const ClockHour hour{2025, 3, 7, 14};
  const std::string code = assistantShareCode("abc", hour);
  ASSERT_EQ(code.size(), 6u);
  EXPECT_EQ(code.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The name is "2025-3-7 14" followed directly by the id.
  EXPECT_EQ(code, nameBasedUUID(kTenantNamespace, "2025-3-7 14abc").substr(0, 6));
  // Hour 0 and day 1 enter as single digits.
  EXPECT_EQ(assistantShareCode("abc", {2025, 1, 1, 0}), nameBasedUUID(kTenantNamespace, "2025-1-1 0abc").substr(0, 6));
  // Another character of the id gives another code.
  EXPECT_NE(assistantShareCode("abd", hour), code);
}

// The same instant can fall in different hours, days or months depending on the zone, so these
// cases fix the conversion at the edges where it turns over.
TEST(ShareCode, HoldsForOneClockHourOfTheUsersTimeZone) {
  using namespace std::chrono;
  // Builds an instant in UTC whatever the machine's own zone is, so the cases give the same result
  // everywhere.
  const auto at = [](int y, unsigned m, unsigned d, int h, int min, int s) {
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
  };
  struct Case {
    const char* zone;
    system_clock::time_point instant;
    ClockHour expected;
  };
  // The last row crosses a month backwards: 03:00 UTC on 1 July is 23:00 on 30 June in New York,
  // four hours behind in summer.
  const Case cases[] = {
      {"UTC", at(2025, 3, 7, 14, 0, 0), {2025, 3, 7, 14}},
      {"UTC", at(2025, 3, 7, 14, 59, 59), {2025, 3, 7, 14}},
      {"UTC", at(2025, 3, 7, 15, 0, 0), {2025, 3, 7, 15}},
      {"UTC", at(2024, 12, 31, 23, 59, 59), {2024, 12, 31, 23}},
      {"UTC", at(2025, 1, 1, 0, 0, 0), {2025, 1, 1, 0}},
      // Amsterdam is an hour ahead in winter: 23:30 UTC is already the next day.
      {"Europe/Amsterdam", at(2025, 1, 31, 23, 30, 0), {2025, 2, 1, 0}},
      // The spring change: 01:59:59 UTC is 03:59:59 summer time, 00:59:59 UTC is 01:59:59.
      {"Europe/Amsterdam", at(2025, 3, 30, 0, 59, 59), {2025, 3, 30, 1}},
      {"Europe/Amsterdam", at(2025, 3, 30, 1, 0, 0), {2025, 3, 30, 3}},
      {"America/New_York", at(2025, 7, 1, 3, 0, 0), {2025, 6, 30, 23}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const ClockHour hour = clockHourOf(c.instant, c.zone);
    // The parts are compared one by one, so a failure shows which of year, month, day or hour is
    // off.
    EXPECT_EQ(hour.year, c.expected.year);
    EXPECT_EQ(hour.month, c.expected.month);
    EXPECT_EQ(hour.day, c.expected.day);
    EXPECT_EQ(hour.hour, c.expected.hour);
  }
  // The code changes with the hour, not within it.
  const auto codeAt = [&](system_clock::time_point t) { return assistantShareCode("rec-1", clockHourOf(t, "UTC")); };
  // Both instants give the name "2025-3-7 14rec-1"; one second later, in the next check, it is
  // "2025-3-7 15rec-1" and the code differs.
  EXPECT_EQ(codeAt(at(2025, 3, 7, 14, 0, 0)), codeAt(at(2025, 3, 7, 14, 59, 59)));
  EXPECT_NE(codeAt(at(2025, 3, 7, 14, 59, 59)), codeAt(at(2025, 3, 7, 15, 0, 0)));
}

// The texts follow a few rules: lost connections and deadlines read as offline, a refused
// permission and an unavailable record as ownership, and a message that is a known key is
// translated. A message that is no known key is shown as it stands, such as "NO.SUCH.KEY" or
// "Schijf vol".
TEST(FriendlyErrorMessage, MapsEachKindOfFailureToOneUserText) {
  const auto text = [](std::string_view key) { return foundation::L10n::localized(key); };
  struct Case {
    const char* name;
    // An exception pointer keeps the thrown type, which lets unrelated exception classes share one
    // table.
    std::exception_ptr error;
    std::string expected;
  };
  const Case cases[] = {
      {"unavailable", std::make_exception_ptr(FunctionsError(FunctionsErrorCode::unavailable, "no route")),
       text(keys::kOffline)},
      {"deadline", std::make_exception_ptr(FunctionsError(FunctionsErrorCode::deadlineExceeded, "slow")),
       text(keys::kOffline)},
      {"permission", std::make_exception_ptr(FunctionsError(FunctionsErrorCode::permissionDenied, "no")),
       text(keys::kOwnership)},
      {"invalid argument", std::make_exception_ptr(FunctionsError(FunctionsErrorCode::invalidArgument, "bad")),
       text(keys::kGeneric)},
      {"nothing serves it",
       std::make_exception_ptr(FunctionsError(FunctionsErrorCode::unimplemented, "callable function is not available")),
       text(keys::kNotServed)},
      {"a key as the call's message",
       std::make_exception_ptr(FunctionsError(FunctionsErrorCode::internal, "COMMON.CANCEL")), text("COMMON.CANCEL")},
      {"a network failure",
       std::make_exception_ptr(core::HttpError(core::HttpErrorCode::connectFailed, "could not connect")), text(keys::kOffline)},
      {"server key", std::make_exception_ptr(AssistantError::server("COMMON.DELETE")), text("COMMON.DELETE")},
      {"server text", std::make_exception_ptr(AssistantError::server("Niet toegestaan")), "Niet toegestaan"},
      {"dotted unknown", std::make_exception_ptr(AssistantError::server("NO.SUCH.KEY")), "NO.SUCH.KEY"},
      {"unavailable record", std::make_exception_ptr(AssistantError::unavailable()), text(keys::kOwnership)},
      {"other backend", std::make_exception_ptr(backend::BackendError(backend::BackendErrorCode::invalidArgument, "x")),
       text(keys::kGeneric)},
      {"anything else", std::make_exception_ptr(std::runtime_error("Schijf vol")), "Schijf vol"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(friendlyErrorMessage(c.error), c.expected);
  }
  // The fixed texts are real translations, not their keys.
  for (auto key : {keys::kOffline, keys::kOwnership, keys::kGeneric, keys::kNotServed}) EXPECT_NE(text(key), key);
}

// Gives each test its own backend on an empty folder, so handlers registered by one test are not
// there in the next. Members are destroyed in reverse order: the gateway first, then the backend,
// then the folder it keeps its data in.
class AssistantBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    // The gateway is built on the opened backend, so this has to follow the open.
    gateway_ = std::make_unique<foundation::FunctionGateway>(*backend_);
  }
  // Registers the answer for one callable and drops the call context, which these tests don't
  // need. Handlers often capture locals of the test by reference, so they may run only while the
  // test body does.
  void serve(const std::string& name, std::function<JSONValue(const JSONValue&)> answer) {
    backend_->localFunctions().registerHandler(
        name, [answer = std::move(answer)](const JSONValue& data, const backend::CallContext&) { return answer(data); });
  }
  corvane::testing::TempDir dir_;
  std::unique_ptr<backend::LocalBackend> backend_;
  std::unique_ptr<foundation::FunctionGateway> gateway_;
};

TEST_F(AssistantBackendTest, SendsTheActionTenantAndEnvironmentOverThePayload) {
  JSONValue seen;
  serve("manageAssistant", [&](const JSONValue& data) {
    seen = data;
    return JSONValue::object({{"record", JSONValue::object({{"naam", "Rekenhulp"}})}});
  });
  const AssistantBackend client(*gateway_, "school-a");
  // The handler has run by the time this returns, so `seen` can be checked straight away.
  const DocumentData record = client.read("a-1");
  EXPECT_EQ(*record.at("naam").stringValue(), "Rekenhulp");
  EXPECT_EQ(seen.string("action"), "read");
  EXPECT_EQ(seen.string("tenant"), "school-a");
  EXPECT_EQ(seen.string("env"), "production");
  EXPECT_EQ(seen.string("id"), "a-1");

  // A payload key of the same name is overwritten.
  client.call("read-list", {{"tenant", DocumentValue(std::string("other"))}});
  EXPECT_EQ(seen.string("tenant"), "school-a");
  EXPECT_EQ(seen.string("action"), "read-list");
}

// The handler returns `answer` by reference to the local, so assigning a new value changes the
// next reply without registering again.
TEST_F(AssistantBackendTest, AnErrorTextInTheAnswerIsThrownAndAnEmptyOneIsSuccess) {
  JSONValue answer;
  serve("manageAssistant", [&](const JSONValue&) { return answer; });
  const AssistantBackend client(*gateway_, "school-a");
  answer = JSONValue::object({{"error", ""}, {"records", JSONValue::array({JSONValue::object({{"id", "x"}})})}});
  EXPECT_EQ(client.readList({}).size(), 1u);
  answer = JSONValue::object({{"error", "COMMON.DELETE"}});
  // Caught by hand because the code and the text of the error are both checked; the FAIL ends the
  // test if nothing is thrown.
  try {
    client.readList({});
    FAIL() << "no error";
  } catch (const AssistantError& e) {
    EXPECT_EQ(e.code(), AssistantErrorCode::server);
    EXPECT_EQ(e.description(), foundation::L10n::localized("COMMON.DELETE"));
  }
  // Malformed answers: no records, an unavailable record.
  answer = JSONValue::object({{"records", "nope"}});
  // A list call treats a malformed answer as an empty list, whereas the single read below has no
  // such fallback and throws.
  EXPECT_TRUE(client.readList({}).empty());
  answer = JSONValue("not a map");
  EXPECT_TRUE(client.readList({}).empty());
  // An array where the record should be a map counts as no record.
  answer = JSONValue::object({{"record", JSONValue::array()}});
  try {
    client.read("x");
    FAIL() << "no error";
  } catch (const AssistantError& e) {
    EXPECT_EQ(e.code(), AssistantErrorCode::unavailable);
  }
}

// No handler is registered here, so the call fails at the backend itself. The client must let that
// error through in a form the message function still recognises.
TEST_F(AssistantBackendTest, ACallNothingServesSaysSoInsteadOfTheGenericText) {
  const AssistantBackend client(*gateway_, "school-a");
  try {
    client.read("a-1");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_EQ(friendlyErrorMessage(e), foundation::L10n::localized(keys::kNotServed));
  }
}

// The tags differ by direction: a date goes out as "__date" but comes back as "__timestamp". A
// reference travels as its path alone, so its database is filled in again on arrival.
TEST_F(AssistantBackendTest, ReferencesAndTimestampsCrossTheWireTagged) {
  JSONValue seen;
  serve("someEditor", [&](const JSONValue& data) {
    seen = data;
    return JSONValue::object({
        {"ref", JSONValue::object({{"__ref", "groepen/g1"}})},
        {"badRef", JSONValue::object({{"__ref", 5}})},
        {"at", JSONValue::object({{"__timestamp", "2025-03-07T14:05:00Z"}})},
        {"atMillis", JSONValue::object({{"__timestamp", "2025-03-07T14:05:00.250Z"}})},
        {"free", JSONValue::object({{"__timestamp", "gisteren"}})},
        {"list", JSONValue::array({JSONValue::object({{"__ref", "chats/c1"}})})},
    });
  });
  // These milliseconds are 14:05:00.250 UTC on 7 March 2025; the fraction shows that milliseconds
  // survive both ways.
  const backend::Timestamp when = backend::Timestamp::fromUnixMillis(1741356300250);
  const DocumentData payload{
      {"school", DocumentValue(backend::DocumentReference{"school-a", "scholen/s1"})},
      {"when", DocumentValue(when)},
      {"nested", DocumentValue(DocumentValue::Array{DocumentValue(when)})},
  };
  // The tenant named "default" is run as well because its references point into the default
  // database rather than one called "default".
  for (const std::string tenant : {"school-a", "default"}) {
    SCOPED_TRACE(tenant);
    const DocumentData answer = AssistantBackend(*gateway_, tenant).callFunction("someEditor", payload, 30);
    // Comparing the whole request also shows that callFunction adds no action, tenant or
    // environment of its own. The reference is sent without its database, even when that differs
    // from the client's tenant.
    EXPECT_EQ(seen, JSONValue::object({
                        {"school", JSONValue::object({{"__ref", "scholen/s1"}})},
                        {"when", JSONValue::object({{"__date", "2025-03-07T14:05:00.250Z"}})},
                        {"nested", JSONValue::array({JSONValue::object({{"__date", "2025-03-07T14:05:00.250Z"}})})},
                    }));
    const std::string database = tenant == "default" ? std::string(backend::kDefaultDatabase) : tenant;
    // Stops the test here if the tag was not decoded, since the next line dereferences the
    // pointer.
    ASSERT_NE(answer.at("ref").referenceValue(), nullptr);
    EXPECT_EQ(*answer.at("ref").referenceValue(), (backend::DocumentReference{database, "groepen/g1"}));
    // A tag whose value can't be read stays an ordinary map with its contents intact: the number 5
    // here, the text "gisteren" further down.
    EXPECT_EQ(answer.at("badRef").mapValue()->at("__ref").integerValue(), 5);
    // A time without a fraction decodes to zero milliseconds, 250 less than `when`.
    EXPECT_EQ(answer.at("at").timestampValue(), backend::Timestamp::fromUnixMillis(1741356300000));
    EXPECT_EQ(answer.at("atMillis").timestampValue(), when);
    EXPECT_EQ(*answer.at("free").mapValue()->at("__timestamp").stringValue(), "gisteren");
    // Tags are decoded inside arrays too, not just at the top level.
    EXPECT_NE(answer.at("list").arrayValue()->front().referenceValue(), nullptr);
  }
}

// Every save sends one payload: no CMS metadata or retention date, the
// record's dates as plain ISO texts while its references stay tagged,
// "clearExpiry" false, and the revision and "expectNew" only when asked.
TEST_F(AssistantBackendTest, ASaveSendsTheRecordsDatesAsTextAndOnlyTheRevisionItIsGiven) {
  std::vector<JSONValue> seen;
  serve("manageAssistant", [&](const JSONValue& data) {
    seen.push_back(data);
    // An empty answer carries no error text, so both saves and the delete count as successful.
    return JSONValue::object();
  });
  const backend::Timestamp when = backend::Timestamp::fromUnixMillis(1741356300250);
  // Holds dates at the top level and inside a list of maps, so the conversion to text is checked
  // at depth; the two fields that must be dropped sit beside them.
  const DocumentData record{
      {"id", DocumentValue(std::string("a-1"))},
      {"_fl_meta_", DocumentValue(DocumentValue::Map{{"status", DocumentValue(std::string("publish"))}})},
      {"vervaltOp", DocumentValue(when)},
      {"gedeeldOp", DocumentValue(when)},
      {"versies", DocumentValue(DocumentValue::Array{DocumentValue(DocumentValue::Map{{"at", DocumentValue(when)}})})},
      {"school", DocumentValue(backend::DocumentReference{"school-a", "scholen/s1"})},
  };
  const AssistantBackend client(*gateway_, "school-a");
  client.save(record, "publish");
  client.save(record, "review", std::string("rev-7"), true);
  client.remove("a-1");
  // Guards the indexing below: with fewer requests, reading `seen` would go out of bounds.
  ASSERT_EQ(seen.size(), 3u);
  const JSONValue sentRecord = JSONValue::object({
      {"id", "a-1"},
      {"gedeeldOp", "2025-03-07T14:05:00.250Z"},
      {"versies", JSONValue::array({JSONValue::object({{"at", "2025-03-07T14:05:00.250Z"}})})},
      {"school", JSONValue::object({{"__ref", "scholen/s1"}})},
  });
  // Full equality also proves that no "expectedRevision" is sent when none is given.
  EXPECT_EQ(seen[0], JSONValue::object({{"record", sentRecord},
                                        {"status", "publish"},
                                        {"clearExpiry", false},
                                        {"action", "save"},
                                        {"tenant", "school-a"},
                                        {"env", "production"}}));
  // The two options travel in different places: "expectNew" inside the record, the revision next
  // to it at the top level.
  JSONValue newRecord = sentRecord;
  newRecord["expectNew"] = true;
  // A missing record compares as a null value and fails the check instead of dereferencing a null
  // pointer.
  EXPECT_EQ(seen[1].member("record") ? *seen[1].member("record") : JSONValue(), newRecord);
  EXPECT_EQ(seen[1].string("expectedRevision"), "rev-7");
  EXPECT_EQ(seen[1].string("status"), "review");
  EXPECT_EQ(seen[2], JSONValue::object({{"id", "a-1"}, {"action", "delete"}, {"tenant", "school-a"},
                                        {"env", "production"}}));
}

// A lesson is saved by its own callable, without the record encoding of
// the library's save, and is given two minutes.
TEST_F(AssistantBackendTest, ALessonIsSavedThroughItsOwnCallable) {
  JSONValue seen;
  serve("saveLesson", [&](const JSONValue& data) {
    seen = data;
    return JSONValue::object();
  });
  const backend::Timestamp when = backend::Timestamp::fromUnixMillis(1741356300250);
  // Metadata and expiry are dropped as in the library's save, but the date keeps its "__date" tag
  // instead of becoming plain text.
  AssistantBackend(*gateway_, "school-a")
      .saveLesson({{"id", DocumentValue(std::string("l-1"))},
                   {"_fl_meta_", DocumentValue(DocumentValue::Map{})},
                   {"vervaltOp", DocumentValue(when)},
                   {"start", DocumentValue(when)}},
                  "review");
  // The request has no "action" and no "clearExpiry", since the callable's name already says what
  // is done.
  EXPECT_EQ(seen, JSONValue::object({{"record", JSONValue::object({{"id", "l-1"},
                                                                   {"start", JSONValue::object(
                                                                                 {{"__date", "2025-03-07T14:05:00.250Z"}})}})},
                                     {"tenant", "school-a"},
                                     {"env", "production"},
                                     {"status", "review"}}));
  // Checks the constant itself; the call above does not show which timeout was used.
  EXPECT_EQ(AssistantBackend::kSaveLessonTimeoutSeconds, 120);
}

// The cloud-only error has its own text key; other failures, including another functions error,
// share the general one.
TEST(AiEditFailure, SaysWhenTheProposalNeedsTheCloudBackend) {
  // Takes the error by value with its own type, so the exception pointer holds that exact class
  // rather than a base.
  const auto key = [](auto error) { return std::string(aiEditErrorKey(std::make_exception_ptr(error))); };
  EXPECT_EQ(key(foundation::cloudOnlyError("editAssistantWithAi")), foundation::kNeedsCloudBackendKey);
  EXPECT_EQ(key(backend::FunctionsError(backend::FunctionsErrorCode::internal, "INTERNAL")), "ASSISTANTS.AI_EDIT.ERROR");
  EXPECT_EQ(key(std::runtime_error("kapot")), "ASSISTANTS.AI_EDIT.ERROR");
  // A null exception pointer is accepted and gives the general key.
  EXPECT_EQ(aiEditErrorKey(nullptr), "ASSISTANTS.AI_EDIT.ERROR");
}

}  // namespace
}  // namespace corvane::assistants
