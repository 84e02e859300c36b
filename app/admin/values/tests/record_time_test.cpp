// The moments of the administration's records, in each form they are
// stored in, and everything else read as none.
#include "admin/values/record_time.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Offsets are applied and fractions cut, not rounded: 09:30 at +01:00 is 08:30 UTC, and .999 stays
// in second 1740817800. A bare number or a number written as text gives none, so seconds count
// only as a number inside a map.
TEST(RecordMomentTest, ReadsTextAndSecondsMapsAndNothingElse) {
  const std::pair<JSONValue, std::optional<std::int64_t>> cases[] = {
      {JSONValue("2025-03-01T08:30:00Z"), 1740817800},
      {JSONValue("2025-03-01t08:30:00z"), 1740817800},
      {JSONValue("2025-03-01T09:30:00+01:00"), 1740817800},
      {JSONValue("2025-03-01T08:30:00.999Z"), 1740817800},
      {JSONValue::object({{"seconds", 1740817800}}), 1740817800},
      {JSONValue::object({{"_seconds", 1740817800}, {"_nanoseconds", 5e8}}), 1740817800},
      {JSONValue::object({{"_seconds", 1740817800.7}}), 1740817800},
      {JSONValue(""), std::nullopt},
      {JSONValue("2025-03-01"), std::nullopt},
      {JSONValue("2025-13-01T08:30:00Z"), std::nullopt},
      {JSONValue("gisteren"), std::nullopt},
      {JSONValue(1740817800), std::nullopt},
      {JSONValue::object({{"seconds", "1740817800"}}), std::nullopt},
      {JSONValue::object({{"nanoseconds", 5}}), std::nullopt},
      {JSONValue::array({JSONValue(1740817800)}), std::nullopt},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(recordMomentSeconds(&value), expected) << value.jsonString();
  // A null pointer stands for an absent member and must read as none in both functions, without
  // being dereferenced.
  EXPECT_EQ(recordMomentSeconds(nullptr), std::nullopt);
  EXPECT_EQ(recordMoment(nullptr), std::nullopt);
}

TEST(RecordMomentTest, KeepsTheFractionOfAMapWithinOneSecond) {
  using namespace std::chrono;
  // 5e8 nanoseconds is half a second, so 10 s becomes 10500 ms.
  const JSONValue half = JSONValue::object({{"_seconds", 10}, {"_nanoseconds", 5e8}});
  EXPECT_EQ(duration_cast<milliseconds>(recordMoment(&half)->time_since_epoch()).count(), 10500);
  // Taken as it stands, 5e9 nanoseconds would add five seconds and give 15000 ms; the moment has
  // to stay inside second 10.
  const JSONValue over = JSONValue::object({{"seconds", 10}, {"nanoseconds", 5e9}});
  EXPECT_LT(duration_cast<milliseconds>(recordMoment(&over)->time_since_epoch()).count(), 11000);
  // A negative fraction may not borrow from the seconds: 10 s less 5 ns would be cut to 9999 ms by
  // the cast.
  const JSONValue under = JSONValue::object({{"seconds", 10}, {"nanoseconds", -5}});
  EXPECT_EQ(duration_cast<milliseconds>(recordMoment(&under)->time_since_epoch()).count(), 10000);
}

}  // namespace
}  // namespace corvane::app::admin
