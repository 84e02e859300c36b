/*
 * Checks the conversions between backend data and what the application uses: dates in their
 * various encodings, timestamps nested in replies, name-based UUIDs and the error text shown to
 * users. Accepted and refused forms stand side by side in tables, where an empty optional means
 * the value is no date. The functions are called directly, so no backend is needed.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "corvane/backend/functions.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/backend_values.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::foundation {
namespace {

using backend::DocumentValue;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Takes milliseconds since the Unix epoch, so 1700000000500 is second 1700000000 plus half a
// second.
BackendTime at(std::int64_t millis) { return BackendTime(milliseconds(millis)); }

TEST(BackendDateTest, ReadsEachFormAndRefusesTheRest) {
  struct Case {
    const char* name;
    DocumentValue value;
    std::optional<BackendTime> expected;
  };
  // The unit depends on the form: a bare number counts milliseconds (250 stays 250), a number
  // inside a map counts seconds (1.5 becomes 1500). When "_seconds" is present it decides alone,
  // so the text "1" gives no date even though "seconds" holds a usable 2. Text needs both a time
  // and a zone; 12:00 at +02:00 is 10:00 UTC and gives the same 1714557600000 as the "Z" form.
  const Case cases[] = {
      {"timestamp", DocumentValue(backend::Timestamp{1700000000, 500'000'000}), at(1700000000500)},
      {"seconds map ignores nanoseconds", DocumentValue::Map{{"_seconds", 1700000000}, {"_nanoseconds", 5}},
       at(1700000000000)},
      {"plain seconds zero", DocumentValue::Map{{"seconds", 0}}, at(0)},
      {"fractional seconds kept", DocumentValue::Map{{"_seconds", 1.5}}, at(1500)},
      {"_seconds as text wins over seconds", DocumentValue::Map{{"_seconds", "1"}, {"seconds", 2}}, std::nullopt},
      {"map without seconds", DocumentValue::Map{{"nanos", 1}}, std::nullopt},
      {"milliseconds", DocumentValue(250), at(250)},
      {"fractional text", DocumentValue("2024-05-01T10:00:00.250Z"), at(1714557600250)},
      {"whole text", DocumentValue("2024-05-01T10:00:00Z"), at(1714557600000)},
      {"offset text", DocumentValue("2024-05-01T12:00:00+02:00"), at(1714557600000)},
      {"date without time", DocumentValue("2024-05-01"), std::nullopt},
      {"time without zone", DocumentValue("2024-05-01T10:00:00"), std::nullopt},
      {"junk text", DocumentValue("yesterday"), std::nullopt},
      {"boolean", DocumentValue(true), std::nullopt},
      {"null", DocumentValue(nullptr), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backendDate(c.value), c.expected) << c.name;
  }
  // The cast selects the pointer overload, which stands for an absent value; the table's last row
  // covers a value that is present but null.
  EXPECT_EQ(backendDate(static_cast<const DocumentValue*>(nullptr)), std::nullopt);
  EXPECT_EQ(backendDate(core::JSONValue::parse(R"({"_seconds": 10})")), at(10000));
}

TEST(NormalizedDocumentValueTest, TurnsNestedTimestampMapsIntoDatesAndLeavesTheRest) {
  // The timestamp sits in a map inside an array inside a map, so the conversion has to descend
  // through both kinds of container.
  const DocumentValue reply = normalizedDocumentValue(core::JSONValue::parse(
      R"({"name": "x", "count": 3, "on": true,
          "windows": [{"startAt": {"_seconds": 100, "_nanoseconds": 5}}],
          "other": {"_seconds": 100, "_nanoseconds": 5, "more": 1}})"));
  EXPECT_EQ(*reply.member("name"), DocumentValue("x"));
  EXPECT_EQ(*reply.member("count"), DocumentValue(3));
  EXPECT_EQ(*reply.member("on"), DocumentValue(true));
  const auto& window = reply.member("windows")->arrayValue()->at(0);
  // The 5 nanoseconds survive here, because the result is a Timestamp and not a time in
  // milliseconds.
  EXPECT_EQ(*window.member("startAt"), DocumentValue(backend::Timestamp{100, 5}));
  // A map with further members is not a timestamp.
  EXPECT_EQ(reply.member("other")->kind(), DocumentValue::Kind::map);
}

TEST(NameBasedUuidTest, GivesStableVersionFiveIds) {
  const std::string ns = "6ba7b810-9dad-11d1-80b4-00c04fd430c8";
  // The DNS example of RFC 4122's errata: www.example.com.
  EXPECT_EQ(core::nameBasedUuid(ns, "www.example.com"), "2ed6657d-e927-568b-95e1-2665a8aea6a2");
  for (const char* name : {"", "a", "2025-3-7 09lesgroep-1"}) {
    const auto id = core::nameBasedUuid(ns, name);
    // Stops the test on an empty result, since the lines below dereference it.
    ASSERT_TRUE(id) << name;
    ASSERT_EQ(id->size(), 36u);
    // Position 14 opens the third group and holds the version digit. Position 19 opens the fourth,
    // where the variant's leading bits 10 allow only 8, 9, a or b.
    EXPECT_EQ((*id)[14], '5') << name;
    EXPECT_NE(std::string("89ab").find((*id)[19]), std::string::npos) << name;
    EXPECT_EQ(core::nameBasedUuid(ns, name), id);
  }
}

TEST(CallableErrorMessageTest, ShowsTheBackendsWordsOnlyForRefusals) {
  using backend::FunctionsError;
  using backend::FunctionsErrorCode;
  struct Case {
    FunctionsErrorCode code;
    bool ownMessage;
  };
  // The first three codes are refusals whose text is meant for the user; the others must give the
  // general message even though the error carries text.
  const Case cases[] = {
      {FunctionsErrorCode::invalidArgument, true},   {FunctionsErrorCode::permissionDenied, true},
      {FunctionsErrorCode::failedPrecondition, true}, {FunctionsErrorCode::deadlineExceeded, false},
      {FunctionsErrorCode::unavailable, false},       {FunctionsErrorCode::internal, false},
  };
  for (const Case& c : cases) {
    const FunctionsError error(c.code, "Only teachers of this group");
    const std::string message = callableErrorMessage(error);
    if (c.ownMessage) {
      EXPECT_EQ(message, "Only teachers of this group") << static_cast<int>(c.code);
    } else {
      EXPECT_EQ(message, nativeErrorMessage(error)) << static_cast<int>(c.code);
      // Guards the comparison above, which would also pass if nativeErrorMessage() simply returned
      // the backend's text.
      EXPECT_NE(message, "Only teachers of this group");
    }
  }
  // A passed deadline reads the same as an unavailable backend. The differing texts "x" and "y"
  // show that neither leaks into the message.
  EXPECT_EQ(callableErrorMessage(FunctionsError(FunctionsErrorCode::deadlineExceeded, "x")),
            nativeErrorMessage(FunctionsError(FunctionsErrorCode::unavailable, "y")));
  // A refusal without words falls back to the general message.
  EXPECT_EQ(callableErrorMessage(FunctionsError(FunctionsErrorCode::permissionDenied, "")),
            nativeErrorMessage(FunctionsError(FunctionsErrorCode::permissionDenied, "")));
  EXPECT_EQ(callableErrorMessage(UserFacingError("Could not save")), "Could not save");
  // The overload for a stored exception must reach the same text as the direct call.
  EXPECT_EQ(callableErrorMessage(std::make_exception_ptr(UserFacingError("Could not save"))), "Could not save");
}

}  // namespace
}  // namespace corvane::foundation
