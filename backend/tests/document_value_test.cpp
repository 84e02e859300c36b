/*
 * Checks how document values are ordered, compared and converted to and from JSON, and how
 * timestamps are written and parsed. The ordering test runs one ascending list through
 * compareDocumentValues pair by pair; the other tests compare fixed inputs with fixed results.
 * Query equality and operator== are kept apart: the first goes by numeric value, the second also
 * by kind.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/document_value.h"

namespace corvane::backend {
namespace {

using core::JSONValue;

TEST(DocumentValueTest, TypeOrderFollowsTheQueryRules) {
  // NaN sorts below negative infinity and equals itself here, unlike with the built-in double
  // comparison. Integers and doubles share one numeric range, so 0.5 falls between -5 and 1.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Each strictly below the next.
  const std::vector<DocumentValue> ascending = {
      DocumentValue(nullptr),
      DocumentValue(false),
      DocumentValue(true),
      DocumentValue(nan),
      DocumentValue(-std::numeric_limits<double>::infinity()),
      DocumentValue(std::int64_t{-5}),
      DocumentValue(0.5),
      DocumentValue(std::int64_t{1}),
      DocumentValue(1.5),
      DocumentValue(std::int64_t{9'007'199'254'740'993}),
      DocumentValue(Timestamp{0, 1}),
      DocumentValue(Timestamp{1, 0}),
      DocumentValue(""),
      DocumentValue("B"),
      DocumentValue("a"),
      DocumentValue("é"),
      DocumentValue(core::Bytes{0}),
      DocumentValue(core::Bytes{0, 0}),
      DocumentValue(DocumentReference{"(default)", "a/b"}),
      DocumentValue(DocumentReference{"(default)", "a/b/c/d"}),
      DocumentValue(GeoPoint{-1, 5}),
      DocumentValue(GeoPoint{0, 0}),
      DocumentValue(DocumentValue::Array{}),
      DocumentValue(DocumentValue::Array{DocumentValue(1)}),
      DocumentValue(DocumentValue::Array{DocumentValue(1), DocumentValue(nullptr)}),
      DocumentValue(DocumentData{}),
      DocumentValue(DocumentData{{"a", DocumentValue(2)}}),
      DocumentValue(DocumentData{{"b", DocumentValue(1)}}),
  };
  // Comparing each value with all later ones in both directions, not just with its neighbour, also
  // shows that the order is transitive and antisymmetric.
  for (std::size_t i = 0; i < ascending.size(); ++i) {
    EXPECT_EQ(compareDocumentValues(ascending[i], ascending[i]), 0) << i;
    for (std::size_t j = i + 1; j < ascending.size(); ++j) {
      EXPECT_LT(compareDocumentValues(ascending[i], ascending[j]), 0) << i << " " << j;
      EXPECT_GT(compareDocumentValues(ascending[j], ascending[i]), 0) << i << " " << j;
    }
  }
}

// An integer must not simply be cast to double for comparison: 9007199254740993 would round to
// 9007199254740992 and wrongly come out equal.
TEST(DocumentValueTest, NumbersCompareByValueAcrossKinds) {
  EXPECT_TRUE(queryEquals(DocumentValue(1), DocumentValue(1.0)));
  EXPECT_TRUE(queryEquals(DocumentValue(0.0), DocumentValue(-0.0)));
  EXPECT_FALSE(DocumentValue(1) == DocumentValue(1.0));  // structurally different kinds
  // 2^53 + 1 is not representable as a double; the integer is still larger.
  EXPECT_GT(compareDocumentValues(DocumentValue(std::int64_t{9'007'199'254'740'993}), DocumentValue(9007199254740992.0)), 0);
  // The largest int64 is about 9.22e18, so 1e19 cannot be converted to an integer for the
  // comparison either.
  EXPECT_LT(compareDocumentValues(DocumentValue(std::numeric_limits<std::int64_t>::max()), DocumentValue(1e19)), 0);
}

TEST(DocumentValueTest, JsonConversionKeepsIntegersAndDoublesApart) {
  const JSONValue json = JSONValue::parse(R"({"i": 3, "d": 2.5, "big": 1e300, "s": "x", "a": [null, true], "m": {"k": -4}})");
  // The kind follows the JSON number: 3 becomes an integer, 2.5 and 1e300 doubles. Converting back
  // must give the same JSON, nested map and array included.
  const DocumentData data = documentDataFromJSON(json);
  EXPECT_EQ(data.at("i").kind(), DocumentValue::Kind::integer);
  EXPECT_EQ(data.at("d").kind(), DocumentValue::Kind::doubleValue);
  EXPECT_EQ(data.at("big").kind(), DocumentValue::Kind::doubleValue);
  EXPECT_EQ(*data.at("m").member("k")->integerValue(), -4);
  EXPECT_EQ(documentDataToJSON(data), json);
}

TEST(DocumentValueTest, NonJsonTypesBecomeDocumentedJson) {
  EXPECT_EQ(DocumentValue(Timestamp{1'700'000'000, 5}).toJSON(), JSONValue("2023-11-14T22:13:20.000000005Z"));
  EXPECT_EQ(DocumentValue(core::Bytes{'h', 'i'}).toJSON(), JSONValue("aGk="));
  EXPECT_EQ(DocumentValue(DocumentReference{"(default)", "chats/c1"}).toJSON(), JSONValue("chats/c1"));
  // A server timestamp is a placeholder whose time is not known yet, so it turns into JSON null.
  EXPECT_EQ(DocumentValue::serverTimestamp().toJSON(), JSONValue());
  EXPECT_EQ(DocumentValue(GeoPoint{1.5, 2}).toJSON(), JSONValue::object({{"latitude", 1.5}, {"longitude", 2}}));
}

TEST(DocumentValueTest, NonObjectJsonIsNotDocumentData) {
  // A document is a map of fields, so a top-level array has no field names to use and is refused.
  EXPECT_THROW(documentDataFromJSON(JSONValue::array({1})), BackendError);
}

TEST(TimestampTest, Rfc3339WritesTheUTCCalendarDate) {
  // The cases cover a second before the epoch, the leap day of 2000 and both ends of the years
  // 0001 to 9999. The fraction is written with nine digits even when it is zero.
  const std::pair<Timestamp, const char*> cases[] = {
      {{0, 0}, "1970-01-01T00:00:00.000000000Z"},
      {{1'700'000'000, 123'456'789}, "2023-11-14T22:13:20.123456789Z"},
      {{-1, 0}, "1969-12-31T23:59:59.000000000Z"},
      {{951'782'400, 0}, "2000-02-29T00:00:00.000000000Z"},
      {{-62'135'596'800, 0}, "0001-01-01T00:00:00.000000000Z"},
      {{253'402'300'799, 999'999'999}, "9999-12-31T23:59:59.999999999Z"},
  };
  for (const auto& [time, text] : cases) EXPECT_EQ(time.rfc3339(), text) << time.seconds;
}

TEST(TimestampTest, Rfc3339RoundTripsAndAcceptsOffsets) {
  const Timestamp t{1'700'000'000, 123'456'789};
  EXPECT_EQ(Timestamp::parseRfc3339(t.rfc3339()), t);
  // 23:13:20 at +01:00 is 22:13:20 UTC, and the fraction .5 scales to 500,000,000 nanoseconds.
  EXPECT_EQ(Timestamp::parseRfc3339("2023-11-14T23:13:20.5+01:00"), (Timestamp{1'700'000'000, 500'000'000}));
  EXPECT_EQ(Timestamp::parseRfc3339("1969-12-31T23:59:59Z"), (Timestamp{-1, 0}));
  // Refused in turn: empty text, a missing time, month 13, a missing zone, a point without digits,
  // and trailing text.
  for (const char* bad : {"", "2023-11-14", "2023-13-14T00:00:00Z", "2023-11-14T00:00:00", "2023-11-14T00:00:00.Z",
                          "2023-11-14T00:00:00Zjunk"})
    EXPECT_FALSE(Timestamp::parseRfc3339(bad).has_value()) << bad;
}

TEST(TimestampTest, NegativeMillisecondsNormalise) {
  // Nanoseconds stay non-negative, so -1 ms is stored as second -1 plus 999,000,000 ns. Rounding
  // the seconds toward zero would break this.
  const Timestamp t = Timestamp::fromUnixMillis(-1);
  EXPECT_EQ(t, (Timestamp{-1, 999'000'000}));
  EXPECT_EQ(t.toUnixMillis(), -1);
}

}  // namespace
}  // namespace corvane::backend
