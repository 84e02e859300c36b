#include <gtest/gtest.h>

#include <chrono>

#include "corvane/core/relative_date.h"

namespace corvane::core {
namespace {

using namespace std::chrono_literals;

struct RelativeCase {
  const char* language;
  std::chrono::seconds offset;  // then minus now
  const char* text;
};

class RelativeDateTest : public ::testing::TestWithParam<RelativeCase> {};

// Wednesday 15 November 2023, 14:00 UTC.
const Clock::SystemTime kNow = Clock::SystemTime{1'700'056'800s};

TEST_P(RelativeDateTest, NamesTheLargestUnitOfTheDifference) {
  const RelativeCase& c = GetParam();
  EXPECT_EQ(relativeDateText(kNow + c.offset, kNow, c.language, "UTC"), c.text)
      << c.language << " " << c.offset.count() << " s";
}

INSTANTIATE_TEST_SUITE_P(
    Units, RelativeDateTest,
    ::testing::Values(RelativeCase{"en", 0s, "now"}, RelativeCase{"en", -30s, "30 seconds ago"},
                      RelativeCase{"en", -5min, "5 minutes ago"}, RelativeCase{"en", -3h, "3 hours ago"},
                      RelativeCase{"en", 2h, "in 2 hours"},
                      // A calendar day back, whatever the hours.
                      RelativeCase{"en", -24h, "yesterday"}, RelativeCase{"en", -72h, "3 days ago"},
                      RelativeCase{"en", -8 * 24h, "last week"}, RelativeCase{"en", -40 * 24h, "last month"},
                      RelativeCase{"en", -400 * 24h, "last year"}, RelativeCase{"en", -3 * 365 * 24h, "3 years ago"},
                      RelativeCase{"nl", -24h, "gisteren"}, RelativeCase{"nl", -3h, "3 uur geleden"},
                      RelativeCase{"de", -24h, "gestern"}, RelativeCase{"fr", -24h, "hier"}));

// Days are counted in the given zone: 23:30 the evening before is a day
// back only where the evening before it was.
TEST(RelativeDate, CountsInTheTimeZone) {
  EXPECT_EQ(relativeDateText(kNow - 90min, kNow, "en", "UTC"), "1 hour ago");
  EXPECT_EQ(relativeDateText(kNow - 24h - 90min, kNow, "en", "Pacific/Kiritimati"), "yesterday");
}

}  // namespace
}  // namespace corvane::core
