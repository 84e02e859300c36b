// The billing records: the trusted invoice links, the billing entries and
// their lines, the customer reference and the subscription rows, the
// invoice administration's readings of a row against the month's billing
// data, and the prepayment overview's rows.
#include "admin/billing/billing_records.h"

#include <gtest/gtest.h>

namespace corvane::app::admin::billing {
namespace {

TEST(TrustedInvoiceURL, OnlySecureAddressesOfTheBookkeepingServiceWithoutCredentials) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"https://moneybird.com/123/sales_invoices/9", true},
      {"https://www.moneybird.com/i/abc?x=1", true},
      {"https://MoneyBird.COM/x", true},
      {"https://moneybird.com:443/x", true},
      {"http://moneybird.com/x", false},
      {"HTTPS://moneybird.com/x", false},
      {"https://user@moneybird.com/x", false},
      {"https://user:secret@moneybird.com/x", false},
      {"https://evilmoneybird.com/x", false},
      {"https://moneybird.com.evil.org/x", false},
      {"https://evil.org/?moneybird.com", false},
      {"https://evil.org#@moneybird.com", false},
      {"https:///moneybird.com", false},
      {"https://moneybird.com /x", false},
      {"javascript:alert(1)", false},
      {"", false}};
  for (const auto& [address, trusted] : cases) EXPECT_EQ(trustedInvoiceURL(address).has_value(), trusted) << address;
}

TEST(BillingEntries, MapsWithANewTextIdBecomeEntriesInOrder) {
  const JSONValue answer = JSONValue::parse(R"([{"id": "a", "reference": "Eerste"}, {"id": ""}, {"reference": "zonder"},
      {"id": 7}, {"id": "a", "reference": "Dubbel"}, {"id": "b"}])");
  const auto entries = parseBillingEntries(&answer);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, "a");
  EXPECT_EQ(entries[0].data.string("reference"), "Eerste");
  EXPECT_EQ(entries[1].id, "b");
  const JSONValue mixed = JSONValue::parse(R"([{"id": "a"}, 3])");
  EXPECT_TRUE(parseBillingEntries(&mixed).empty());
  EXPECT_TRUE(parseBillingEntries(nullptr).empty());
  const JSONValue map = JSONValue::parse(R"({"id": "a"})");
  EXPECT_TRUE(parseBillingEntries(&map).empty());
}

TEST(BillingEntries, TitleAndLinesFollowTheirFallbacks) {
  struct Case {
    const char* data;
    const char* title;
    std::size_t lines;
  };
  const std::vector<Case> cases{
      {R"({"subscription_products": [{"product": {"title": "Licentie"}, "description": "D"}]})", "Licentie", 1},
      {R"({"subscription_products": [{"product": {"title": 3}, "description": "Omschrijving"}]})", "Omschrijving", 1},
      {R"({"subscription_products": "kapot", "details": [{"description": "Uit details"}, {}]})", "Uit details", 2},
      {R"({"subscription_products": [{}, 1], "details": [{"description": "Tweede keus"}]})", "Tweede keus", 1},
      {R"({"details": [{}], "reference": "REF-1"})", "REF-1", 1},
      {R"({})", "e1", 0}};
  for (const auto& c : cases) {
    const BillingEntry entry{"e1", JSONValue::parse(c.data)};
    EXPECT_EQ(billingEntryTitle(entry), c.title) << c.data;
    EXPECT_EQ(billingEntryLines(entry.data).size(), c.lines) << c.data;
  }
}

TEST(BillingEntries, ALineShowsItsTextsAsTheyArriveWithDefaults) {
  using Rows = std::array<std::string, 3>;
  EXPECT_EQ(billingLineView(JSONValue::parse(R"({"product": {"title": "Licentie", "price": "10.00"}, "amount": "2",
      "discount": "15"})")), (Rows{"Licentie", "10.00 \u00d7 2", "15%"}));
  EXPECT_EQ(billingLineView(JSONValue::parse(R"({"description": "Los"})")), (Rows{"Los", " \u00d7 1", "0%"}));
  EXPECT_EQ(billingLineView(JSONValue::parse(R"({"product": {"price": 10}, "amount": 2, "discount": 15})")),
            (Rows{"", " \u00d7 1", "0%"}));
}

TEST(CustomerReference, OnlyOneReferenceToACustomerDocument) {
  const std::vector<std::pair<const char*, std::optional<std::string>>> cases{
      {R"({"klant": [{"collection": "klanten", "docId": "k1"}]})", "k1"},
      {R"({"klant": [{"collection": "klanten", "docId": "k1"}, {"collection": "klanten", "docId": "k2"}]})", {}},
      {R"({"klant": [{"collection": "scholen", "docId": "k1"}]})", {}},
      {R"({"klant": [{"collection": "klanten", "docId": ""}]})", {}},
      {R"({"klant": [{"collection": "klanten", "docId": "a/b"}]})", {}},
      {R"({"klant": {"collection": "klanten", "docId": "k1"}})", {}},
      {R"({})", {}}};
  for (const auto& [data, id] : cases) EXPECT_EQ(customerReferenceID(JSONValue::parse(data)), id) << data;
}

TEST(SubscriptionRows, TheLocaleNamesTheTenantAndAPublishedCustomerItsName) {
  const std::map<std::string, JSONValue> customers{
      {"k1", JSONValue::parse(R"({"companyName": "ACME School", "moneybirdId": "m1"})")},
      {"k2", JSONValue::parse(R"({"moneybirdId": "m2"})")}};
  const auto joined = subscriptionRow(
      "s1", JSONValue::parse(R"({"_fl_meta_": {"locale": "acme"}, "scopeName": "oud",
          "klant": [{"collection": "klanten", "docId": "k1"}]})"), customers);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->data.string("_nativeTenant"), "acme");
  EXPECT_EQ(joined->data.string("scopeName"), "ACME School");
  EXPECT_EQ(joined->data.string("_nativeCustomerID"), "k1");
  EXPECT_EQ(joined->data.member("_nativeCustomer")->string("moneybirdId"), "m1");
  // A customer without a name, an unknown customer: the tenant id.
  const auto nameless = subscriptionRow(
      "s2", JSONValue::parse(R"({"_fl_meta_": {"locale": "b"}, "klant": [{"collection": "klanten", "docId": "k2"}]})"), customers);
  EXPECT_EQ(nameless->data.string("scopeName"), "b");
  EXPECT_NE(nameless->data.member("_nativeCustomer"), nullptr);
  const auto unknown = subscriptionRow(
      "s3", JSONValue::parse(R"({"_fl_meta_": {"locale": "c"}, "scopeName": "oud",
          "klant": [{"collection": "klanten", "docId": "weg"}]})"), customers);
  EXPECT_EQ(unknown->data.string("scopeName"), "c");
  EXPECT_EQ(unknown->data.member("_nativeCustomer"), nullptr);
  EXPECT_EQ(unknown->data.member("_nativeCustomerID"), nullptr);
  // Without a valid tenant there is no row.
  for (const char* bad : {R"({})", R"({"_fl_meta_": {}})", R"({"_fl_meta_": {"locale": "a/b"}})",
                          R"({"_fl_meta_": "x"})"})
    EXPECT_FALSE(subscriptionRow("s", JSONValue::parse(bad), customers)) << bad;
  EXPECT_FALSE(subscriptionRow("s", JSONValue::object({{"_fl_meta_", JSONValue::object({{"locale", std::string(129, 'a')}})}}), customers));
}

TEST(SubscriptionRows, SortedByThemeElseScopeNameWithNumbersByValue) {
  std::vector<NativeInsightRecord> rows{{"z", JSONValue::parse(R"({"scopeName": "School 10"})")},
                                        {"y", JSONValue::parse(R"({"scopeName": "school 2"})")},
                                        {"x", JSONValue::parse(R"({"scopeName": "Zeta", "themeName": "Alpha"})")},
                                        {"w", JSONValue::parse(R"({"scopeName": "School 10"})")}};
  sortSubscriptionRows(rows);
  std::vector<std::string> ids;
  for (const auto& row : rows) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"x", "y", "z", "w"}));
}

// --- the row against the month's billing data

const JSONValue kRow = JSONValue::parse(R"({"_nativeTenant": "acme", "_nativeCustomer": {"moneybirdId": "m1"},
    "_nativeCustomerID": "k1"})");

JSONValue billingData(const char* invoiceState = "draft") {
  return JSONValue::parse(std::string(R"({"usdToEurRate": 0.9, "costs": {"acme": {"openAI": {"cost": 12.5,
      "currency": "USD"}, "providerErrors": {}}}, "invoices": [{"contact_id": 5}, {"contact_id": "m2", "id": "1"},
      {"contact_id": "m1", "id": "77", "state": ")") + invoiceState + R"(", "updated_at": "2026-01-02T10:00:00Z",
      "details": [{"description": "Verbruikskosten API OpenAI"}]}, {"contact_id": "m1", "id": "78"}]})");
}

TEST(InvoiceRows, TheRowsInvoiceCostsAndPayload) {
  const JSONValue data = billingData();
  const auto invoice = invoiceForRow(kRow, &data);
  ASSERT_TRUE(invoice);
  EXPECT_EQ(invoice->string("id"), "77");
  EXPECT_EQ(costsForRow(kRow, &data)->member("openAI")->number("cost"), 12.5);
  const auto payload = invoiceUpdateForRow(kRow, &data);
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload, JSONValue::parse(R"({"invoiceId": "77", "usdToEurRate": 0.9, "openAICost": 12.5,
      "expectedUpdatedAt": "2026-01-02T10:00:00Z"})"));
  // Not a draft, no rate, no contact, no billing data: nothing to update.
  const JSONValue sent = billingData("open");
  EXPECT_FALSE(invoiceUpdateForRow(kRow, &sent));
  JSONValue noRate = billingData();
  noRate["usdToEurRate"] = JSONValue("0.9");
  EXPECT_FALSE(invoiceUpdateForRow(kRow, &noRate));
  EXPECT_FALSE(invoiceForRow(JSONValue::parse(R"({"_nativeCustomer": {"moneybirdId": ""}})"), &data));
  EXPECT_FALSE(invoiceForRow(kRow, nullptr));
  EXPECT_FALSE(costsForRow(JSONValue::parse(R"({"_nativeTenant": "ander"})"), &data));
  const JSONValue emptyCosts = JSONValue::parse(R"({"costs": {}})");
  EXPECT_FALSE(costsForRow(kRow, &emptyCosts));
}

TEST(InvoiceRows, ProviderLinesInvoiceLinesAndAmounts) {
  const JSONValue costs = JSONValue::parse(R"({"providerErrors": {"openAI": "quota", "google": ""}, "openAI": {"cost": 3},
      "google": {"cost": 12.5, "currency": "USD"}, "mistral": {"cost": 2}, "anthropic": {"cost": "4"}})");
  EXPECT_EQ(providerCostLine(costs, "openAI"), (ProviderCostLine{"openAI: quota", true}));
  EXPECT_EQ(providerCostLine(costs, "google"), (ProviderCostLine{"google: 12.5 USD", false}));
  EXPECT_EQ(providerCostLine(costs, "mistral"), (ProviderCostLine{"mistral: 2 ", false}));
  EXPECT_EQ(providerCostLine(costs, "anthropic"), (ProviderCostLine{"anthropic: \u2014", false}));
  EXPECT_EQ(providerCostLine(JSONValue::parse(R"({"providerErrors": 1})"), "blackForestLabs").text, "blackForestLabs: \u2014");
  EXPECT_EQ(aiProviderKeys().front(), "openAI");
  EXPECT_EQ(aiProviderKeys().back(), "blackForestLabs");

  const JSONValue invoice = JSONValue::parse(R"({"id": "123", "invoice_date": "2024-01-31", "total_price_incl_tax": "121.00"})");
  EXPECT_EQ(invoiceHeadline(invoice), "123 \u00b7 2024-01-31");
  EXPECT_EQ(invoiceHeadline(JSONValue::parse(R"({"invoice_id": "2024-7", "id": "9"})")), "2024-7 \u00b7 ");
  EXPECT_EQ(invoiceStateSuffix(invoice), "UNKNOWN");
  EXPECT_EQ(invoiceStateSuffix(JSONValue::parse(R"({"state": "draft"})")), "DRAFT");
  EXPECT_EQ(invoiceAmountLine(invoice), "121.00 EUR");
  EXPECT_EQ(invoiceAmountLine(JSONValue::parse(R"({"total_price_incl_tax": "5", "currency": "USD"})")), "5 USD");
  EXPECT_FALSE(invoiceAmountLine(JSONValue::parse(R"({"total_price_incl_tax": 121})")));
}

// --- the prepayment overview

TEST(Prepayment, BoardOfficeDiscountsReasonAndTitle) {
  EXPECT_EQ(boardOfficeCode(JSONValue::parse(R"({"meegeteld": true, "betaald": true})")), "INCLUDED_PAID");
  EXPECT_EQ(boardOfficeCode(JSONValue::parse(R"({"meegeteld": true})")), "INCLUDED_UNPAID");
  EXPECT_EQ(boardOfficeCode(JSONValue::parse(R"({"meegeteld": false, "betaald": true})")), "NOT_INCLUDED");
  EXPECT_EQ(boardOfficeCode(JSONValue::parse(R"({})")), "NOT_INCLUDED");
  EXPECT_EQ(discountLine(JSONValue::parse(R"({"percentage": 10})")), " \u00b7 10%");
  EXPECT_EQ(discountLine(JSONValue::parse(R"({"description": "Bestuur", "percentage": 2.5})")), "Bestuur \u00b7 2.5%");
  EXPECT_EQ(discountLine(JSONValue::parse(R"({"description": "Alleen"})")), "Alleen \u00b7 0%");
  EXPECT_EQ(prepaymentReasonSuffix(JSONValue::parse(R"({})")), "NOT_AVAILABLE");
  EXPECT_EQ(prepaymentReasonSuffix(JSONValue::parse(R"({"reason": "no-customer-linked"})")), "NO_CUSTOMER_LINKED");
  EXPECT_EQ(prepaymentTitle(JSONValue::parse(R"({"klant": {"companyName": ""}, "tenant": {"title": "T"}})")), "");
  EXPECT_EQ(prepaymentTitle(JSONValue::parse(R"({"klant": {}, "tenant": {"title": "T"}})")), "T");
  EXPECT_EQ(prepaymentTitle(JSONValue::parse(R"({})")), "");
}

TEST(Prepayment, SixSubscriptionRowsAlwaysInOrder) {
  const auto rows = subscriptionDetailRows(JSONValue::parse(R"({"subscriptionDetails": {"subscriptionStartDate": "",
      "subscriptionForm": "jaarlijks", "velmoraSeats": 2.5, "boardOffice": {}, "educationSector": 4}})"));
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0], (SubscriptionDetailRow{"SUBSCRIPTION_START_DATE", "", false}));
  EXPECT_EQ(rows[1], (SubscriptionDetailRow{"SUBSCRIPTION_FORM", "API_PREPAYMENT.SUBSCRIPTION_KIND.JAARLIJKS", true}));
  EXPECT_EQ(rows[2], (SubscriptionDetailRow{"PLANNED_API_SETTLEMENT_INVOICE_DATE", std::nullopt, false}));
  EXPECT_EQ(rows[3], (SubscriptionDetailRow{"VELMORA_SEATS", "2.5", false}));
  EXPECT_EQ(rows[4], (SubscriptionDetailRow{"BOARD_OFFICE_INCLUDED", "API_PREPAYMENT.BOARD_OFFICE.NOT_INCLUDED", true}));
  EXPECT_EQ(rows[5], (SubscriptionDetailRow{"EDUCATION_SECTOR", std::nullopt, false}));
  const auto empty = subscriptionDetailRows(JSONValue::parse(R"({"subscriptionDetails": "kapot"})"));
  ASSERT_EQ(empty.size(), 6u);
  for (const auto& row : empty) EXPECT_FALSE(row.value) << row.key;
  EXPECT_EQ(plainNumber(25), "25");
  EXPECT_EQ(plainNumber(-0.01), "-0.01");
  EXPECT_TRUE(mapsUnder(JSONValue::parse(R"({"lines": [{}, 1]})"), "lines").empty());
  EXPECT_EQ(mapsUnder(JSONValue::parse(R"({"lines": [{}, {}]})"), "lines").size(), 2u);
}

}  // namespace
}  // namespace corvane::app::admin::billing
