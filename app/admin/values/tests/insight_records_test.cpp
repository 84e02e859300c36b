/*
 * Checks how a display name and a date are read from an insight record held as JSON. Both readers
 * try one member first and another after it, and the tests fix when the second gets its turn.
 */
#include "admin/values/insight_records.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using namespace std::chrono;

// Text wins even when it is empty; a number or null counts as absent. The first argument is the
// last resort.
TEST(InsightRecordsTest, DisplayNamePrefersTextThemeThenScope) {
  struct Case {
    JSONValue record;
    std::string name;
  } cases[] = {
      {JSONValue::object({{"themeName", "Pesten"}, {"scopeName", "Linde"}}), "Pesten"},
      {JSONValue::object({{"themeName", 3}, {"scopeName", "Linde"}}), "Linde"},
      {JSONValue::object({{"themeName", ""}, {"scopeName", "Linde"}}), ""},
      {JSONValue::object({{"scopeName", JSONValue()}}), "terug"},
      {JSONValue::object(), "terug"},
  };
  for (const auto& c : cases) EXPECT_EQ(insightDisplayName("terug", c.record), c.name) << c.record.jsonString();
}

TEST(InsightRecordsTest, DateReadsInternetDateTimesWithAndWithoutFraction) {
  const auto at = [](const char* text) { return insightRecordDate(JSONValue::object({{"createdAt", text}})); };
  const sys_time<milliseconds> ten = sys_days(2025y / March / 1) + 10h;
  EXPECT_EQ(at("2025-03-01T10:00:00Z"), ten);
  // Ten o'clock at +01:00 is nine o'clock UTC, hence minus one hour; an offset of -02:30 adds time
  // instead.
  EXPECT_EQ(at("2025-03-01T10:00:00.123+01:00"), ten - 1h + 123ms);
  EXPECT_EQ(at("2025-03-01T10:00:00-02:30"), ten + 2h + 30min);
  // A zone and seconds are required, a dot needs digits after it, and 30 February is refused.
  for (const char* bad : {"2025-03-01", "2025-03-01T10:00:00", "2025-02-30T10:00:00Z", "2025-03-01T10:00:00.Z",
                          "2025-03-01T10:00Z", "gisteren", "2025-03-01T10:00:00Z "})
    EXPECT_FALSE(at(bad)) << bad;
}

TEST(InsightRecordsTest, DateFallsBackToPeriodStartOnlyForAnEmptyCreation) {
  const auto period = JSONValue("2025-01-06T00:00:00Z");
  const sys_time<milliseconds> monday = sys_days(2025y / January / 6);
  EXPECT_EQ(insightRecordDate(JSONValue::object({{"createdAt", ""}, {"periodStart", period}})), monday);
  EXPECT_EQ(insightRecordDate(JSONValue::object({{"createdAt", 5}, {"periodStart", period}})), monday);
  // Unreadable text still counts as a creation date, so it blocks the fallback, while the number 5
  // above does not.
  EXPECT_FALSE(insightRecordDate(JSONValue::object({{"createdAt", "geen datum"}, {"periodStart", period}})));
  EXPECT_FALSE(insightRecordDate(JSONValue::object()));
}

}  // namespace
}  // namespace corvane::app::admin
