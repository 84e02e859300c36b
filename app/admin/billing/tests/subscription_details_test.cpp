// The billing entry's total, and the CRM details of a tenant with their issue keys.
#include "admin/billing/subscription_details.h"

#include <gtest/gtest.h>

namespace corvane::app::admin::billing {
namespace {

// Just a text counts as the stated total. "121,50" gives no total although a line with price 5
// stands beside it, while the number 121 is passed over for the lines: 10 × 3 − 5 = 25, with the
// unreadable price "veel" adding nothing. No lines give no total, but one empty line gives 0.
TEST(BillingEntryTotal, TheStatedTotalElseTheLines) {
  const std::vector<std::pair<const char*, std::optional<double>>> cases{
      {R"({"total_price_incl_tax": "121.50"})", 121.5},
      {R"({"total_price_incl_tax": "121,50", "details": [{"product": {"price": "5"}}]})", std::nullopt},
      {R"({"total_price_incl_tax": " 12"})", std::nullopt},
      {R"({"total_price_incl_tax": 121, "details": [{"product": {"price": "10"}, "amount": "3", "discount": "5"},
          {"product": {"price": "veel"}}]})", 25.0},
      {R"({})", std::nullopt},
      {R"({"details": [{}]})", 0.0}};
  for (const auto& [data, total] : cases) EXPECT_EQ(billingEntryTotal({"e", JSONValue::parse(data)}), total) << data;
}

TEST(SubscriptionDetails, EachFieldByItsRule) {
  const auto details = SubscriptionDetails::fromSnapshot(JSONValue::parse(R"({"soort": " Maand ", "seats": 12.9,
      "sector": " PO ", "startdatum": "2025-08-01", "einddatum": "2026-7-31",
      "opgehaaldOp": "2026-03-01T08:00:00.250Z", "meldingen": ["geen-klant", "onbekend", "geen-klant", 4],
      "nietInCrm": true})"));
  // The kind is trimmed and lower-cased before it is matched; the sector below is trimmed but
  // keeps its capitals.
  EXPECT_EQ(details.kind, "maand");
  EXPECT_EQ(details.seats, 12);
  EXPECT_EQ(details.sector, "PO");
  EXPECT_EQ(details.startDate, "2025-08-01");
  // The month in "2026-7-31" has one digit, so the end date is dropped without affecting the start
  // date.
  EXPECT_FALSE(details.endDate);
  EXPECT_TRUE(details.fetchedAt);
  EXPECT_EQ(details.issues, (std::vector<std::string>{"geen-klant", "onbekend", "geen-klant"}));
  // "onbekend" stays in the issues but has no key, a repeated issue repeats its key, and the
  // "nietInCrm" flag adds its own key last.
  EXPECT_EQ(details.issueKeys(),
            (std::vector<std::string>{"NATIVE_BILLING.CRM_ISSUES.GEEN_KLANT", "NATIVE_BILLING.CRM_ISSUES.GEEN_KLANT",
                                      "NATIVE_BILLING.CRM_ISSUES.NIET_IN_CRM"}));
  // The last value is one above the largest 32-bit int.
  for (const char* seats : {R"({"seats": -1})", R"({"seats": true})", R"({"seats": "12"})", R"({"seats": 2147483648})"})
    EXPECT_FALSE(SubscriptionDetails::fromSnapshot(JSONValue::parse(seats)).seats) << seats;
  EXPECT_EQ(SubscriptionDetails::fromSnapshot(JSONValue::parse(R"({"seats": -0.0})")).seats, 0);
  EXPECT_FALSE(SubscriptionDetails::fromSnapshot(JSONValue::parse(R"({"soort": "week"})")).kind);
  EXPECT_FALSE(SubscriptionDetails::fromSnapshot(JSONValue::parse(R"({"opgehaaldOp": "2026-03-01"})")).fetchedAt);
  EXPECT_TRUE(SubscriptionDetails::fromSnapshot(JSONValue::parse(R"({"opgehaaldOp": "2026-03-01T08:00:00+01:00"})")).fetchedAt);
  EXPECT_FALSE(SubscriptionDetails::fromSnapshot(JSONValue::parse(R"({"startdatum": "2025-08-01T00:00:00Z"})")).startDate);
  // The form is right here, but the calendar has no 30 February.
  EXPECT_FALSE(SubscriptionDetails::fromSnapshot(JSONValue::parse(R"({"startdatum": "2025-02-30"})")).startDate);
}

}  // namespace
}  // namespace corvane::app::admin::billing
