// The expiry date of a "retentie" value, in the local calendar.

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

#include "corvane/foundation/flamelink_store.h"

namespace corvane::foundation {
namespace {

using backend::DocumentValue;
using backend::Timestamp;

// Splits a timestamp into calendar fields in the machine's time zone. The nanos are lost here, so
// tests check them separately; tm_year counts from 1900 and tm_mon from 0, hence the additions at
// the callers.
std::tm localFields(Timestamp time) {
  const std::time_t t = static_cast<std::time_t>(time.seconds);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

core::Clock::SystemTime localTime(int year, int month, int day, int hour = 12) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  // A negative value lets mktime work out whether summer time applies on that date. A fixed 0
  // would put summer dates an hour off.
  fields.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&fields));
}

struct MonthsCase {
  const char* label;
  DocumentValue retention;
  std::optional<int> expectedMonth;  // month (1-12) of the expiry after 2024-03-15; none: no date
  int expectedYear = 2024;
};

// The label becomes part of the test name, so it must be unique and free of spaces and signs: "+6"
// is called plusText.
std::string monthsCaseName(const ::testing::TestParamInfo<MonthsCase>& caseInfo) {
  return caseInfo.param.label;
}

class RetentionMonthsTest : public ::testing::TestWithParam<MonthsCase> {};

TEST_P(RetentionMonthsTest, GivesCalendarMonthsOrNoDate) {
  const auto& c = GetParam();
  // The extra quarter second shows that the fraction is carried over: it must come back as
  // 250,000,000 nanos.
  const auto now = localTime(2024, 3, 15) + std::chrono::milliseconds(250);
  const auto expiry = FlamelinkStore::expiryDate(c.retention, now);
  if (!c.expectedMonth) {
    EXPECT_EQ(expiry, std::nullopt);
    return;
  }
  ASSERT_TRUE(expiry.has_value());
  const auto fields = localFields(*expiry);
  EXPECT_EQ(fields.tm_year + 1900, c.expectedYear);
  EXPECT_EQ(fields.tm_mon + 1, *c.expectedMonth);
  EXPECT_EQ(fields.tm_mday, 15);
  // Noon stays noon even when the expiry lies across a clock change, as from March to December,
  // because months are counted on the local calendar and not as a fixed number of seconds.
  EXPECT_EQ(fields.tm_hour, 12);
  EXPECT_EQ(expiry->nanos, 250'000'000);
}

// Counting from 15 March 2024, -3 gives December 2023 and -15 gives December 2022. Text must be a
// whole number from first to last character, with an optional sign, so " 6" and "+" give no date;
// a double counts only when it is whole. The last two cases would land in the years 10024 and 0,
// outside the range that yields a date.
INSTANTIATE_TEST_SUITE_P(
    Values, RetentionMonthsTest,
    ::testing::Values(MonthsCase{"integer", DocumentValue(6), 9}, MonthsCase{"text", DocumentValue("6"), 9},
                      MonthsCase{"plusText", DocumentValue("+6"), 9}, MonthsCase{"wholeDouble", DocumentValue(6.0), 9},
                      MonthsCase{"zero", DocumentValue(0), 3}, MonthsCase{"negative", DocumentValue(-3), 12, 2023},
                      MonthsCase{"negativeText", DocumentValue("-15"), 12, 2022},
                      MonthsCase{"years", DocumentValue(24), 3, 2026},
                      MonthsCase{"fraction", DocumentValue(6.5), std::nullopt},
                      MonthsCase{"spaced", DocumentValue(" 6"), std::nullopt},
                      MonthsCase{"trailingSpace", DocumentValue("6 "), std::nullopt},
                      MonthsCase{"word", DocumentValue("six"), std::nullopt},
                      MonthsCase{"empty", DocumentValue(""), std::nullopt},
                      MonthsCase{"signOnly", DocumentValue("+"), std::nullopt},
                      MonthsCase{"capitalSummer", DocumentValue("Summer"), std::nullopt},
                      MonthsCase{"null", DocumentValue(nullptr), std::nullopt},
                      MonthsCase{"boolean", DocumentValue(true), std::nullopt},
                      MonthsCase{"list", DocumentValue(DocumentValue::Array{6}), std::nullopt},
                      MonthsCase{"overflowingText", DocumentValue("99999999999999999999"), std::nullopt},
                      MonthsCase{"hugeDouble", DocumentValue(1e19), std::nullopt},
                      MonthsCase{"infinity", DocumentValue(std::numeric_limits<double>::infinity()), std::nullopt},
                      MonthsCase{"maxInteger", DocumentValue(std::numeric_limits<std::int64_t>::max()), std::nullopt},
                      MonthsCase{"minInteger", DocumentValue(std::numeric_limits<std::int64_t>::min()), std::nullopt},
                      MonthsCase{"pastYear9999", DocumentValue(12 * 8000), std::nullopt},
                      MonthsCase{"beforeYear1", DocumentValue(-12 * 2024), std::nullopt}),
    monthsCaseName);

TEST(RetentionExpiryTest, ZeroMonthsIsNow) {
  const auto now = localTime(2024, 3, 15) + std::chrono::microseconds(123'456);
  // Zero is a valid period and not "no date", and the 123,456 microseconds must survive the
  // calculation.
  EXPECT_EQ(FlamelinkStore::expiryDate(DocumentValue(0), now), Timestamp::fromTimePoint(now));
}

TEST(RetentionExpiryTest, MonthEndsAreClampedToTheShorterMonth) {
  // 31 January plus one month has no matching day, so it becomes the last of February, the 29th in
  // the leap year 2024.
  const auto fields = localFields(*FlamelinkStore::expiryDate(DocumentValue(1), localTime(2024, 1, 31)));
  EXPECT_EQ(fields.tm_mon + 1, 2);
  EXPECT_EQ(fields.tm_mday, 29);
}

TEST(RetentionExpiryTest, SummerIsTheComingFirstOfAugust) {
  struct Case {
    int month, day, expectedYear;
  };
  // Each case runs at 23:00. On 31 July the deadline is still an hour away, so the year stays
  // 2024; on 1 August its midnight has already passed, so the date moves to 2025.
  const Case cases[] = {{7, 31, 2024}, {8, 1, 2025}, {1, 1, 2024}, {12, 31, 2025}};
  for (const auto& c : cases) {
    const auto expiry = FlamelinkStore::expiryDate(DocumentValue("summer"), localTime(2024, c.month, c.day, 23));
    ASSERT_TRUE(expiry.has_value());
    const auto fields = localFields(*expiry);
    EXPECT_EQ(fields.tm_year + 1900, c.expectedYear) << c.month << "-" << c.day;
    EXPECT_EQ(fields.tm_mon + 1, 8);
    EXPECT_EQ(fields.tm_mday, 1);
    EXPECT_EQ(fields.tm_hour, 0);
    EXPECT_EQ(fields.tm_min, 0);
    EXPECT_EQ(expiry->nanos, 0);
  }
}

}  // namespace
}  // namespace corvane::foundation
