/*
 * Fixes the rules for four kinds of JSON record: changes to alerts, links to school systems,
 * updates of invoices, and the provider choices in an AI policy. The functions take parsed JSON
 * and return a verdict, an optional payload or new JSON, so the tests share no state and need no
 * order. Many run a table of cases in which one detail at a time departs from an accepted input,
 * and the message names the case that failed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "admin/values/alert_rules.h"
#include "admin/values/invoice_payload.h"
#include "admin/values/provider_selections.h"
#include "admin/values/school_system_links.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// ---- Alert record rules ----

TEST(AlertRulesTest, RecordStringReadsOnlyText) {
  // A number or boolean reads as "", just like a missing key, so callers cannot tell these apart.
  // The same goes for a record that is not a map, even if it is the text "open" itself.
  const JSONValue record = JSONValue::parse(R"({"status": "open", "count": 3, "flag": true})");
  EXPECT_EQ(recordString("status", record), "open");
  EXPECT_EQ(recordString("count", record), "");
  EXPECT_EQ(recordString("flag", record), "");
  EXPECT_EQ(recordString("missing", record), "");
  EXPECT_EQ(recordString("status", JSONValue("open")), "");
}

TEST(AlertRulesTest, IsoDatesWithAndWithoutFractionAndZone) {
  struct Case {
    const char* text;
    bool parses;
  };
  // The time and the zone are both required, and an offset needs its colon. The fraction is
  // optional and may have one digit or three. A bare count of seconds is refused, as is month 13.
  const Case cases[] = {
      {"2025-03-04T10:20:30.123Z", true},      {"2025-03-04T10:20:30Z", true},
      {"2025-03-04T10:20:30+02:00", true},     {"2025-03-04T10:20:30.5-05:30", true},
      {"2025-03-04", false},                   {"2025-03-04T10:20:30", false},
      {"2025-03-04T10:20:30+0200", false},     {"1741083630", false},
      {"", false},                             {"2025-13-04T10:20:30Z", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parseISODate(c.text).has_value(), c.parses) << c.text;
  // Both texts name 10:20:30 UTC, since 12:20:30 at +02:00 is two hours earlier in UTC. This shows
  // that the offset is applied and not merely accepted.
  EXPECT_EQ(*parseISODate("2025-03-04T12:20:30+02:00"), *parseISODate("2025-03-04T10:20:30.000Z"));
}

TEST(AlertRulesTest, StatusMoves) {
  struct Case {
    const char* record;
    const char* target;
    bool allowed;
  };
  // Staying on the same status is allowed even for the unknown "closed". A missing or numeric
  // status reads as "", which is why {"status": 1} may move to "" but not to "open". An alert that
  // has left "open" does not return to it, and one that is "afgehandeld" or "vals_positief" goes
  // back through "in_behandeling". Names are compared exactly: "Open" and " gezien" match nothing.
  const Case cases[] = {
      {R"({"status": "open"})", "gezien", true},
      {R"({"status": "open"})", "vals_positief", true},
      {R"({"status": "open"})", "open", true},
      {R"({"status": "gezien"})", "open", false},
      {R"({"status": "gezien"})", "afgehandeld", true},
      {R"({"status": "in_behandeling"})", "gezien", true},
      {R"({"status": "in_behandeling"})", "open", false},
      {R"({"status": "afgehandeld"})", "gezien", false},
      {R"({"status": "afgehandeld"})", "in_behandeling", true},
      {R"({"status": "vals_positief"})", "in_behandeling", true},
      {R"({"status": "vals_positief"})", "afgehandeld", false},
      {R"({"status": "Open"})", "gezien", false},
      {R"({"status": "closed"})", "closed", true},
      {R"({"status": "closed"})", "gezien", false},
      {R"({})", "", true},
      {R"({})", "gezien", false},
      {R"({"status": 1})", "open", false},
      {R"({"status": 1})", "", true},
      {R"({"status": "open"})", " gezien", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(alertStatusTransitionAllowed(JSONValue::parse(c.record), c.target), c.allowed) << c.record << " -> " << c.target;
}

TEST(AlertRulesTest, UpdateChecks) {
  // The status allows a move to "in_behandeling" but not to "gezien", and the time parses, so
  // cases that use this record are decided by the id or the update.
  const std::string record = R"({"status": "afgehandeld", "updatedAt": "2025-03-04T10:20:30Z"})";
  const std::string longNote(1000, 'x');
  struct Case {
    std::string id;
    std::string record;
    std::string update;
    bool allowed;
  };
  // An update must be a map with at least one of status, note and assignToSelf; an extra key such
  // as alertId refuses it even beside a valid status. A note may not be blank and may hold 1,000
  // characters, counted before trimming: two spaces and 999 letters make 1,001 and fail. Setting
  // assignToSelf to false is a change in its own right. The record must bring an updatedAt with a
  // time and a zone, so a date alone or a number refuses an otherwise good update.
  const Case cases[] = {
      {"a1", record, R"({"status": "in_behandeling"})", true},
      {"a1", record, R"({"status": "gezien"})", false},
      {"a1", record, R"({"status": "in_behandeling", "note": "Gebeld", "assignToSelf": true})", true},
      {"a1", record, R"({"assignToSelf": false})", true},
      {"a1", record, R"({"assignToSelf": "true"})", false},
      {"a1", record, R"({"status": 3})", false},
      {"a1", record, R"({"status": "in_behandeling", "alertId": "x"})", false},
      {"a1", record, R"({})", false},
      {"a1", record, R"([])", false},
      {"a1", record, R"({"note": " \n\t "})", false},
      {"a1", record, R"({"note": 5})", false},
      {"a1", record, R"({"note": ")" + longNote + R"("})", true},
      {"a1", record, R"({"note": ")" + longNote + R"(x"})", false},
      {"a1", record, R"({"note": "  )" + std::string(999, 'x') + R"("})", false},
      {"", record, R"({"status": "in_behandeling"})", false},
      {"a1", R"({"status": "afgehandeld"})", R"({"status": "in_behandeling"})", false},
      {"a1", R"({"status": "afgehandeld", "updatedAt": "2025-03-04"})", R"({"status": "in_behandeling"})", false},
      {"a1", R"({"status": "afgehandeld", "updatedAt": 1741083630})", R"({"status": "in_behandeling"})", false},
      {"a1", R"({"status": "afgehandeld", "updatedAt": "2025-03-04T10:20:30.25+01:00"})",
       R"({"status": "in_behandeling"})", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(alertUpdateAllowed(c.id, JSONValue::parse(c.record), JSONValue::parse(c.update)), c.allowed) << c.record << " " << c.update;
}

TEST(AlertRulesTest, NoteLengthCountsUtf16Units) {
  const std::string record = R"({"status": "open", "updatedAt": "2025-03-04T10:20:30Z"})";
  std::string emoji;
  // The text is 2,000 bytes, 500 code points and 1,000 UTF-16 units. Counting bytes would refuse
  // it, and counting code points would also accept it with the extra "x", so the two checks
  // together leave UTF-16 units as the measure.
  for (int i = 0; i < 500; ++i) emoji += "\xF0\x9F\x98\x80";  // two UTF-16 units each
  EXPECT_TRUE(alertUpdateAllowed("a", JSONValue::parse(record), JSONValue::object({{"note", emoji}})));
  EXPECT_FALSE(alertUpdateAllowed("a", JSONValue::parse(record), JSONValue::object({{"note", emoji + "x"}})));
}

// ---- School-system link rules ----

constexpr const char* kUUID = "123e4567-e89b-12d3-a456-426614174000";

TEST(SchoolSystemLinksTest, Somtoday) {
  // Each argument is a piece of raw JSON, so text must bring its own quotes. That lets a case pass
  // "true" as text or 7 as a number. The extra part lands just before the closing brace and must
  // start with a comma.
  const auto config = [](const std::string& enabled, const std::string& organization, const std::string& location,
                         const std::string& environment, const std::string& extra = "") {
    return JSONValue::parse(R"({"enabled": )" + enabled + R"(, "organizationUuid": )" + organization + R"(, "vestigingUuid": )" +
                 location + R"(, "environment": )" + environment + extra + "}");
  };
  const std::string uuid = std::string("\"") + kUUID + "\"";
  struct Case {
    JSONValue config;
    bool valid;
    const char* why;
  };
  // With the link off, both identifiers may be empty, but one without the other is refused; with
  // the link on, both are needed. An identifier must have the dashed form with hexadecimal digits
  // in either case, without braces or blanks. The map must hold exactly these four keys, and the
  // live environment is spelled "productie", unlike in the EduV configuration below.
  const Case cases[] = {
      {config("false", R"("")", R"("")", R"("test")"), true, "off without identifiers"},
      {config("true", R"("")", R"("")", R"("test")"), false, "on without identifiers"},
      {config("false", uuid, R"("")", R"("test")"), false, "off with one identifier"},
      {config("true", uuid, uuid, R"("productie")"), true, "on with both"},
      {config("true", uuid, uuid, R"("acceptatie")"), true, "acceptance"},
      {config("true", R"("123E4567-E89B-12D3-A456-426614174000")", uuid, R"("test")"), true, "upper case"},
      {config("true", R"("{123e4567-e89b-12d3-a456-426614174000}")", uuid, R"("test")"), false, "braces"},
      {config("true", R"(" 123e4567-e89b-12d3-a456-426614174000")", uuid, R"("test")"), false, "space"},
      {config("true", R"("123e4567e89b12d3a456426614174000")", uuid, R"("test")"), false, "no dashes"},
      {config("true", R"("123e4567-e89b-12d3-a456-42661417400g")", uuid, R"("test")"), false, "not hex"},
      {config("true", uuid, uuid, R"("production")"), false, "English environment"},
      {config("true", uuid, uuid, R"("test")", R"(, "lastSync": "x")"), false, "fifth key"},
      {config(R"("true")", uuid, uuid, R"("test")"), false, "enabled as text"},
      {config("true", uuid, "7", R"("test")"), false, "location as number"},
      {JSONValue::parse(R"({"enabled": false, "organizationUuid": "", "environment": "test"})"), false, "missing key"},
      {JSONValue::array(), false, "not a map"},
  };
  for (const auto& c : cases) EXPECT_EQ(somtodayConfigValid(c.config), c.valid) << c.why;
}

TEST(SchoolSystemLinksTest, EduV) {
  // Starts from a complete, valid configuration, so each case shows just its deviation. Changes
  // are applied before keys are dropped, and a change with a new name, such as "sync", adds a key.
  const auto config = [](JSONValue::Object changes, const std::vector<std::string>& drop = {}) {
    JSONValue value = JSONValue::parse(R"({"enabled": true, "partner": "Partner", "environment": "test", "orgId": "12AB",
                                 "orgIdType": "DD_ID", "filterByOrgId": false})");
    for (auto& [key, member] : changes) value[key] = member;
    // mutableObject gives access to the map inside the value; it can be used directly because the
    // value was parsed from a JSON object just above.
    for (const auto& key : drop) value.mutableObject()->erase(key);
    return value;
  };
  struct Case {
    JSONValue config;
    bool valid;
    const char* why;
  };
  // Unlike the Somtoday link, this one must be complete even while it is off: dropping
  // filterByOrgId refuses it. Limits are 100 characters for the partner and 200 for the
  // identifier, and the identifier is measured before trimming, so 199 letters between two spaces
  // count as 201. The identifier type is case-sensitive, and here "production" is the accepted
  // spelling.
  const Case cases[] = {
      {config({}), true, "complete"},
      {config({{"enabled", false}}), true, "off, complete"},
      {config({{"environment", "production"}}), true, "production"},
      {config({{"environment", "productie"}}), false, "Dutch environment"},
      {config({{"orgIdType", "dd_id"}}), false, "type in lower case"},
      {config({{"orgIdType", "BP_ID"}}), true, "other type"},
      {config({{"partner", std::string(100, 'p')}}), true, "partner of 100"},
      {config({{"partner", std::string(101, 'p')}}), false, "partner of 101"},
      {config({{"partner", ""}}), false, "empty partner"},
      {config({{"orgId", "   \t"}}), false, "blank identifier"},
      {config({{"orgId", std::string(200, 'o')}}), true, "identifier of 200"},
      {config({{"orgId", " " + std::string(199, 'o') + " "}}), false, "identifier of 201 before trimming"},
      {config({{"enabled", false}}, {"filterByOrgId"}), false, "no filter flag while off"},
      {config({}, {"partner"}), false, "no partner"},
      {config({{"sync", true}}), false, "other key"},
      {config({{"filterByOrgId", "false"}}), false, "filter as text"},
      {JSONValue::object(), false, "empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(eduVConfigValid(c.config), c.valid) << c.why;
}

// ---- Invoice update payload ----

JSONValue invoice(const std::string& lines, const std::string& id = "\"1001\"", const std::string& state = "\"draft\"") {
  // The id and state are inserted as raw JSON, quotes included, so that a case can pass 1001 as a
  // number. The lines are the inside of the array: an empty string gives an invoice without lines,
  // and several lines need commas between them.
  return JSONValue::parse(R"({"id": )" + id + R"(, "state": )" + state + R"(, "updated_at": "2025-02-01 10:00", "details": [)" +
               lines + "]}");
}

// The trailing "januari" shows that a line may say more than the provider phrase. The phrase
// itself is case-sensitive, as the lower-case line in the next test is refused.
constexpr const char* kOpenAILine = R"({"description": "Verbruikskosten API OpenAI januari"})";

TEST(InvoicePayloadTest, RefusedInvoicesAndRates) {
  // These costs are valid for the OpenAI line, so each refusal below comes from the invoice or the
  // rate.
  const JSONValue costs = JSONValue::parse(R"({"openAI": {"cost": 10, "currency": "USD"}})");
  struct Case {
    JSONValue invoice;
    double rate;
    const char* why;
  };
  // The identifier must be text of at most 40 digits, and the state must be "draft". The rate must
  // be finite and above zero; NaN needs attention because each ordered comparison with it is
  // false, so a bare check for rate <= 0 would let it through. Two lines for one provider are
  // refused, and one entry that is not a map spoils the whole invoice.
  const Case cases[] = {
      {invoice(kOpenAILine, "\"1001\"", "\"open\""), 0.5, "not a draft"},
      {invoice(kOpenAILine, "\"10a1\""), 0.5, "letter in identifier"},
      {invoice(kOpenAILine, "\"" + std::string(41, '1') + "\""), 0.5, "41 digits"},
      {invoice(kOpenAILine, "1001"), 0.5, "numeric identifier"},
      {invoice(kOpenAILine), 0, "zero rate"},
      {invoice(kOpenAILine), -1, "negative rate"},
      {invoice(kOpenAILine), std::numeric_limits<double>::infinity(), "infinite rate"},
      {invoice(kOpenAILine), std::numeric_limits<double>::quiet_NaN(), "no rate"},
      {JSONValue::object(), 0.5, "empty invoice"},
      {invoice(""), 0.5, "no provider line"},
      {invoice(R"({"description": "verbruikskosten api openai"})"), 0.5, "line in lower case"},
      {invoice(std::string(kOpenAILine) + "," + kOpenAILine), 0.5, "two OpenAI lines"},
      {invoice(std::string(kOpenAILine) + ", 3"), 0.5, "a line that is not a map"},
      {JSONValue::parse(R"({"id": "1001", "state": "draft"})"), 0.5, "no lines"},
  };
  for (const auto& c : cases) EXPECT_FALSE(invoiceUpdatePayload(c.invoice, costs, c.rate)) << c.why;
  // Forty digits are the longest identifier accepted, one fewer than in the refused case.
  EXPECT_TRUE(invoiceUpdatePayload(invoice(kOpenAILine, "\"" + std::string(40, '9') + "\""), costs, 0.5));
}

TEST(InvoicePayloadTest, CostsPerProvider) {
  // A line that names Claude is paid from the "anthropic" cost, so together with a line naming
  // Anthropic it counts as a duplicate.
  const std::string anthropicLine = R"({"description": "Verbruikskosten API Claude"})";
  struct Case {
    std::string lines;
    std::string costs;
    const char* expected;  // nullptr: refused
    const char* why;
  };
  // Costs leave in dollars: 10 euros at a rate of 0.5 become 10 / 0.5 = 20, while 10 dollars stay
  // 10. The currency may be in lower case. Each provider with a line needs a usable cost and no
  // provider error; an empty error text counts as none, but an error of another type refuses. A
  // cost without a line is still sent if it is usable, like the one for google, and is silently
  // left out if not, like the one in pounds for mistral.
  const Case cases[] = {
      {kOpenAILine, R"({"openAI": {"cost": 10, "currency": "usd"}})",
       R"({"invoiceId": "1001", "usdToEurRate": 0.5, "openAICost": 10, "expectedUpdatedAt": "2025-02-01 10:00"})",
       "dollars"},
      {kOpenAILine, R"({"openAI": {"cost": 10, "currency": "eur"}})",
       R"({"invoiceId": "1001", "usdToEurRate": 0.5, "openAICost": 20, "expectedUpdatedAt": "2025-02-01 10:00"})",
       "euros"},
      {kOpenAILine, R"({"openAI": {"cost": 10, "currency": "GBP"}})", nullptr, "pounds on a line"},
      {kOpenAILine, R"({"openAI": {"cost": -1, "currency": "USD"}})", nullptr, "negative on a line"},
      {kOpenAILine, R"({"openAI": {"cost": "10", "currency": "USD"}})", nullptr, "cost as text"},
      {kOpenAILine, R"({"openAI": {"cost": 10, "currency": "USD"}, "providerErrors": {"openAI": "timeout"}})", nullptr,
       "provider error"},
      {kOpenAILine, R"({"openAI": {"cost": 10, "currency": "USD"}, "providerErrors": {"openAI": 1}})", nullptr,
       "provider error that is not text"},
      {kOpenAILine, R"({"openAI": {"cost": 10, "currency": "USD"}, "providerErrors": {"openAI": ""}})",
       R"({"invoiceId": "1001", "usdToEurRate": 0.5, "openAICost": 10, "expectedUpdatedAt": "2025-02-01 10:00"})",
       "empty provider error"},
      {kOpenAILine, R"({"openAI": {"cost": 10, "currency": "USD"}, "google": {"cost": 4, "currency": "USD"},
                       "mistral": {"cost": 2, "currency": "GBP"}})",
       R"({"invoiceId": "1001", "usdToEurRate": 0.5, "openAICost": 10, "googleCost": 4,
           "expectedUpdatedAt": "2025-02-01 10:00"})",
       "a cost without a line is kept"},
      {anthropicLine + R"(, {"description": "Verbruikskosten API Anthropic"})",
       R"({"anthropic": {"cost": 3, "currency": "USD"}})", nullptr, "Claude and Anthropic both count for one"},
      {anthropicLine, R"({"anthropic": {"cost": 3, "currency": "USD"}})",
       R"({"invoiceId": "1001", "usdToEurRate": 0.5, "anthropicCost": 3, "expectedUpdatedAt": "2025-02-01 10:00"})",
       "Claude line"},
      {std::string(kOpenAILine) + "," + anthropicLine, R"({"openAI": {"cost": 10, "currency": "USD"}})", nullptr,
       "a line without its cost"},
      {R"({"description": "Licentie"})", R"({"openAI": {"cost": 10, "currency": "USD"}})", nullptr,
       "no provider line"},
  };
  for (const auto& c : cases) {
    const auto payload = invoiceUpdatePayload(invoice(c.lines), JSONValue::parse(c.costs), 0.5);
    if (!c.expected) {
      EXPECT_FALSE(payload) << c.why;
    } else {
      // Must come before the payload is dereferenced. A failure here leaves the test, so later
      // cases do not run.
      ASSERT_TRUE(payload) << c.why;
      EXPECT_EQ(*payload, JSONValue::parse(c.expected)) << c.why;
    }
  }
}

TEST(InvoicePayloadTest, NoExpectedTimeWithoutTextTime) {
  // The time is a number here. It does not refuse the invoice; the payload just goes without
  // expectedUpdatedAt, so that member may be absent for whoever reads it.
  const JSONValue draft = JSONValue::parse(R"({"id": "7", "state": "draft", "updated_at": 5,
                                    "details": [{"description": "Verbruikskosten API Black Forest Labs"}]})");
  const auto payload =
      invoiceUpdatePayload(draft, JSONValue::parse(R"({"blackForestLabs": {"cost": 1.5, "currency": "USD"}})"), 0.9);
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload, JSONValue::parse(R"({"invoiceId": "7", "usdToEurRate": 0.9, "blackForestLabsCost": 1.5})"));
}

// ---- Provider selections of the AI policy ----

std::vector<std::string> order(const char* policy) { return normalizedProviderOrder(JSONValue::parse(policy)); }

TEST(ProviderSelectionsTest, Order) {
  using Order = std::vector<std::string>;
  // This is the default order, and the cases below complete their lists from it.
  EXPECT_EQ(order("{}"), (Order{"openai", "anthropic", "google", "european"}));
  // "mistral" becomes "european", the second "google" and the unknown "other" are dropped, and the
  // providers not yet named follow in default order.
  EXPECT_EQ(order(R"({"providerOrder": ["google", "mistral", "google", "other"]})"),
            (Order{"google", "european", "openai", "anthropic"}));
  // "blackForestLabs" also becomes "european", so the "european" after it is already a repeat.
  EXPECT_EQ(order(R"({"providerOrder": ["blackForestLabs", "european", "anthropic"]})"),
            (Order{"european", "anthropic", "openai", "google"}));
  // One entry that is not text discards the whole list: "google" does not move to the front.
  EXPECT_EQ(order(R"({"providerOrder": ["google", 3]})"), (Order{"openai", "anthropic", "google", "european"}));
  EXPECT_EQ(order(R"({"providerOrder": "google"})"), (Order{"openai", "anthropic", "google", "european"}));
}

TEST(ProviderSelectionsTest, Selections) {
  // The later of the two openai entries wins as a whole: its note stays and includeTopModel from
  // the earlier one is gone. The mistral entry is renamed to european. The unknown quality "best"
  // and the missing anthropic entry both end up as "highQuality".
  EXPECT_EQ(normalizedProviderSelections(JSONValue::parse(R"({"providerSelections": [
                {"provider": "openai", "quality": "combined", "includeTopModel": true},
                {"provider": "openai", "quality": "costEffective", "note": "x"},
                {"provider": "mistral", "quality": "combined"},
                {"provider": "google", "quality": "best"}]})")),
            JSONValue::parse(R"([{"provider": "openai", "quality": "costEffective", "note": "x"},
                      {"provider": "anthropic", "quality": "highQuality"},
                      {"provider": "google", "quality": "highQuality"},
                      {"provider": "european", "quality": "combined"}])"));
  // A selections member that is not a list gives defaults for each provider, still arranged by
  // providerOrder.
  EXPECT_EQ(normalizedProviderSelections(JSONValue::parse(R"({"providerOrder": ["european"], "providerSelections": 4})")),
            JSONValue::parse(R"([{"provider": "european", "quality": "highQuality"}, {"provider": "openai", "quality": "highQuality"},
                      {"provider": "anthropic", "quality": "highQuality"}, {"provider": "google", "quality": "highQuality"}])"));
  // This function takes the list itself, not the policy around it, and a quality that is not text
  // falls back to the default.
  EXPECT_EQ(selectionForProvider("google", JSONValue::parse(R"([{"provider": "google", "quality": 2}])")),
            JSONValue::parse(R"({"provider": "google", "quality": "highQuality"})"));
}

TEST(ProviderSelectionsTest, UpdatingOneProvider) {
  const JSONValue google = JSONValue::parse(R"({"provider": "google", "quality": "highQuality", "includeTopModel": true})");
  struct Case {
    JSONValue selection;
    const char* provider;
    const char* key;
    JSONValue value;
    const char* expected;
  };
  // Disabling a provider also clears includeTopModel; setting any other quality shown here leaves
  // it alone. A change meant for another provider returns the selection as it was. The names are
  // compared as they stand, so "mistral" is not treated as "european" here, although normalizing
  // does so.
  const Case cases[] = {
      {google, "google", "quality", "combined", R"({"provider": "google", "quality": "combined", "includeTopModel": true})"},
      {google, "google", "quality", "disabled", R"({"provider": "google", "quality": "disabled", "includeTopModel": false})"},
      {google, "google", "includeTopModel", false, R"({"provider": "google", "quality": "highQuality", "includeTopModel": false})"},
      {google, "openai", "quality", "disabled", R"({"provider": "google", "quality": "highQuality", "includeTopModel": true})"},
      {JSONValue::parse(R"({"provider": "mistral", "quality": "combined"})"), "european", "quality", "disabled",
       R"({"provider": "mistral", "quality": "combined"})"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(updateProviderSelection(c.selection, c.provider, c.key, c.value), JSONValue::parse(c.expected)) << c.expected;
}

TEST(ProviderSelectionsTest, Moving) {
  // The policy has no order of its own, so moves start from the default one. Its other member must
  // survive the move.
  const JSONValue policy = JSONValue::parse(R"({"provider": "openai"})");
  struct Case {
    const char* provider;
    int step;
    const char* expected;  // nullptr: unchanged
  };
  // A move swaps two places and does not shift the entries between them: with step 3, openai and
  // european trade places while anthropic and google stay. From position 0, step 4 would land
  // outside the four places and step -1 before the first, so nothing changes.
  const Case cases[] = {
      {"openai", 1, R"(["anthropic", "openai", "google", "european"])"},
      {"openai", -1, nullptr},
      {"european", 1, nullptr},
      {"google", -1, R"(["openai", "google", "anthropic", "european"])"},
      {"openai", 3, R"(["european", "anthropic", "google", "openai"])"},
      {"openai", 4, nullptr},
      {"mistral", 1, nullptr},
  };
  for (const auto& c : cases) {
    JSONValue expected = policy;
    // A move that is not possible must not write providerOrder at all, not even the default order.
    if (c.expected) expected["providerOrder"] = JSONValue::parse(c.expected);
    EXPECT_EQ(moveProvider(policy, c.provider, c.step), expected) << c.provider << " " << c.step;
  }
}

TEST(ProviderSelectionsTest, SaveCheck) {
  struct Case {
    const char* policy;
    bool valid;
  };
  // Each selection needs a known provider and a known quality, and those inside "students" are
  // checked in the same way. Wrong types are tolerated further out: a numeric provider, a null
  // "students" or selections given as text all pass, but a numeric quality inside a selection does
  // not. The provider at the top of the policy has a rule of its own, which refuses "anthropic"
  // and accepts "blackForestLabs".
  const Case cases[] = {
      {R"({})", true},
      {R"({"provider": "anthropic"})", false},
      {R"({"provider": 3})", true},
      {R"({"provider": "blackForestLabs"})", true},
      {R"({"students": {"providerSelections": [{"provider": "blackForestLabs", "quality": "disabled"}]}})", true},
      {R"({"providerSelections": [{"provider": "openai"}]})", false},
      {R"({"providerSelections": [{"provider": "openai", "quality": "best"}]})", false},
      {R"({"providerSelections": [{"provider": "other", "quality": "combined"}]})", false},
      {R"({"students": {"providerSelections": [{"provider": "google", "quality": 1}]}})", false},
      {R"({"students": null, "providerSelections": "x"})", true},
  };
  for (const auto& c : cases) EXPECT_EQ(aiPolicyProvidersValid(JSONValue::parse(c.policy)), c.valid) << c.policy;
}

}  // namespace
}  // namespace corvane::app::admin
