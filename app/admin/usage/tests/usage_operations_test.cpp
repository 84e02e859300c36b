// The usage, budget and logbook operations over the administration model,
// with the backend's callables scripted: what is refused before anything is
// sent, what the model adds to a payload, which answers are refused; the
// month keys and the exact sums of the usage amounts.
#include "admin/usage/usage_operations.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "admin/model/admin_tables.h"
#include "admin/model/admin_types.h"
#include "admin/usage/usage_figures.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;
using std::chrono::sys_days;
using namespace std::chrono_literals;

// One recorded request. The timeout is in seconds and stays empty when the operation asks for
// none.
struct Call {
  std::string name;
  JSONValue data;
  std::optional<double> timeout;
};

// Takes the backend's place: call() records each request and replies through the answer function,
// or with an empty object when none is set. An operation that reaches for the database fails by
// the exception.
class ScriptedServices final : public AdminServices {
 public:
  backend::DocumentDatabase& database(std::optional<std::string_view>) override {
    throw std::logic_error("no database in this test");
  }
  std::optional<AdminAuthUser> currentUser() const override { return user; }
  JSONValue call(const std::string& name, const JSONValue& data, std::optional<double> timeout,
                 std::stop_token) override {
    // Recorded before the answer is made, so a request whose answer throws or is refused still
    // counts as sent.
    calls.push_back({name, data, timeout});
    return answer ? answer(name, data) : JSONValue::object();
  }
  std::string language() const override { return "nl"; }
  std::string edition() const override { return editionValue; }

  // Resetting this plays a sign-out, as the model asks for the current user through currentUser().
  std::optional<AdminAuthUser> user = AdminAuthUser{"u1", std::string("tenant-a")};
  std::string editionValue = "school";
  std::function<JSONValue(const std::string&, const JSONValue&)> answer;
  std::vector<Call> calls;
};

// The model is built on a reference to the services, so they are declared first and destroyed
// last.
struct Fixture {
  ScriptedServices services;
  std::unique_ptr<NativeAdminModel> model;
};

// Builds a signed-in model with the given roles. The key "default" makes it the central tenant,
// whose user has no tenant of its own; any other key gets a user of "tenant-a". The fixture lives
// on the heap so that the services keep their address when it is returned.
std::unique_ptr<Fixture> makeModel(std::vector<std::string> roles, std::string tenantKey = "schoola",
                                   std::string edition = "school") {
  auto f = std::make_unique<Fixture>();
  const std::string authTenant = tenantKey == "default" ? "default" : "tenant-a";
  if (tenantKey == "default") f->services.user = AdminAuthUser{"u1", std::nullopt};
  f->services.editionValue = std::move(edition);
  session::LoginTenant tenant;
  // The key is moved away here, so the comparisons with "default" have to come before. The key
  // "schoola" and the id "tenant-a" differ on purpose of these tests: payloads carry the key.
  tenant.tenant = std::move(tenantKey);
  tenant.tenantId = authTenant;
  session::LoginIdentity identity;
  identity.roles = std::move(roles);
  f->model = std::make_unique<NativeAdminModel>(f->services, tenant, identity, session::SchoolSession{}, authTenant);
  return f;
}

// True for one kind of refusal alone: a FileFailure with the code unavailable. Another code,
// another exception or no exception gives false, so the tests also notice an action that fails for
// a different reason.
bool refusedAsUnavailable(const std::function<void()>& action) {
  try {
    action();
  } catch (const foundation::FileFailure& failure) {
    return failure.code() == foundation::FileFailureCode::unavailable;
  } catch (...) {
    return false;
  }
  return false;
}

std::chrono::system_clock::time_point at(sys_days day, std::chrono::seconds time = 0s) {
  return std::chrono::system_clock::time_point(day) + time;
}

// --- month keys

TEST(MonthKeys, OnlyFourDigitYearsAndMonthsOneToTwelveAreKeys) {
  // The form is exact: a missing zero, a trailing space or an added day is refused, and so are
  // full-width digits, which look like digits but are not ASCII. The year 0000 passes, as the year
  // has no lower limit.
  const std::vector<std::pair<std::string, bool>> cases{
      {"2026-03", true},  {"2026-12", true},  {"0000-01", true},  {"2026-13", false}, {"2026-00", false},
      {"26-03", false},   {"2026-3", false},  {"2026/03", false}, {"2026-03 ", false}, {"", false},
      {"２０２６-03", false}, {"2026-03-01", false}};
  for (const auto& [text, valid] : cases) EXPECT_EQ(isMonthKey(text), valid) << text;
}

TEST(MonthKeys, TheMonthIsTakenInUtcAtTheYearsEdge) {
  using std::chrono::December;
  using std::chrono::January;
  // The last second of 2025 and the first moment of 2026 must fall in different months.
  const sys_days newYearsEve = 2025y / December / 31;
  EXPECT_EQ(monthKeyOf(at(newYearsEve, 23h + 59min + 59s)), "2025-12");
  EXPECT_EQ(monthKeyOf(at(2026y / January / 1)), "2026-01");
  // 00:30 on 1 January one hour east of UTC is still December in UTC.
  const auto keys = recentMonthKeys(at(2026y / January / 1, 30min) - 1h);
  // 00:30 minus one hour is 23:30 on 31 December, so the list runs from December back to January
  // 2025.
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_EQ(keys.front(), "2025-12");
  EXPECT_EQ(keys.back(), "2025-01");
}

TEST(MonthKeys, TwelveChoicesBackwardsFromTheCurrentMonth) {
  using std::chrono::March;
  const auto keys = recentMonthKeys(at(2026y / March / 31, 12h));
  // The current month counts as one of the twelve, so March 2026 reaches back to April 2025,
  // across the turn of the year.
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_EQ(keys[0], "2026-03");
  EXPECT_EQ(keys[1], "2026-02");  // the last day of March moves to February, not to March
  EXPECT_EQ(keys[3], "2025-12");
  EXPECT_EQ(keys[11], "2025-04");
}

TEST(MonthKeys, APageStartsOnTheMonthOfItsClockAndOffersThatMonthFirst) {
  using std::chrono::March;
  const auto now = at(2026y / March / 31, 12h);
  // A given clock is used as it is, which pins the page to 31 March 2026. An empty one is replaced
  // by the system's clock, as checked below.
  const UsageMonths start = startingMonths(usageClockOr([now] { return now; })(), "en");
  EXPECT_EQ(start.month, "2026-03");
  ASSERT_EQ(start.choices.size(), 12);
  EXPECT_EQ(start.choices.front().toMap().value("value").toString(), "2026-03");
  EXPECT_EQ(start.choices.front().toMap().value("label").toString(), "March 2026");
  // Without a clock of its own a page reads the system's.
  const auto before = std::chrono::system_clock::now();
  const auto read = usageClockOr({})();
  // The time read can't be known beforehand, so it is checked to lie between a reading before it
  // and one after it.
  EXPECT_GE(read, before);
  EXPECT_LE(read, std::chrono::system_clock::now());
}

// A text that is no month key comes back unchanged, so a label is never empty for a malformed
// month such as "2025-13".
TEST(MonthKeys, LabelsNameTheMonthAndLeaveOtherTextsAlone) {
  EXPECT_EQ(monthLabel("2025-03", "en"), "March 2025");
  EXPECT_EQ(monthLabel("2025-03", "nl"), "maart 2025");
  EXPECT_EQ(monthLabel("2025-13", "en"), "2025-13");
  EXPECT_EQ(monthLabel("March", "en"), "March");
}

// --- exact sums

TEST(UsageTotals, TenThousandAmountsAddUpWithoutDrift) {
  std::vector<JSONValue> rows;
  double floating = 0;
  for (int i = 0; i < 10'000; ++i) {
    rows.push_back(JSONValue::object({{"currency", "eur"}, {"amount", "0.1"}}));
    // 0.1 has no exact binary form, so the error of each addition builds up over the ten thousand
    // rows.
    floating += 0.1;
  }
  EXPECT_NE(floating, 1000.0);  // what a floating-point sum would show
  const auto totals = usagePriceCostTotals(rows);
  ASSERT_EQ(totals.size(), 1u);
  // text() gives the exact value without needless zeros, while toFixed(2) fills up to two
  // decimals.
  EXPECT_EQ(totals.at("eur").text(), "1000");
  EXPECT_EQ(totals.at("eur").toFixed(2), "1000.00");
}

TEST(UsageTotals, AmountsAreSummedPerCurrencyTextAndRoundedForDisplay) {
  // The total is checked twice: its exact value, and the text shown for it after rounding in Dutch
  // notation.
  struct Case {
    std::vector<JSONValue> rows;
    std::string currency;
    std::string exact;
    std::string shown;
  };
  const auto row = [](const char* currency, JSONValue amount) {
    return JSONValue::object({{"currency", currency}, {"amount", std::move(amount)}});
  };
  // Very small totals are shown with four decimals, so 0.004 reads 0,0040 instead of vanishing as
  // 0,00. The larger ones have two, with a half rounded up: 2.345 becomes 2,35 and 1234567.005
  // becomes 1.234.567,01. In the last case the exponent, the minus sign, the JSON number and the
  // decimal comma each drop their row, which leaves 1.
  const std::vector<Case> cases{
      {{row("eur", "0.000000000001"), row("eur", "0.000000000002")}, "eur", "0.000000000003", "€ 0,0000"},
      {{row("usd", "0.004")}, "usd", "0.004", "$ 0,0040"},
      {{row("eur", "2.345"), row("eur", "0")}, "eur", "2.345", "€ 2,35"},
      {{row("eur", "1234567.005")}, "eur", "1234567.005", "€ 1.234.567,01"},
      // Malformed amounts and numbers are left out of the sum.
      {{row("eur", "1"), row("eur", "1e3"), row("eur", "-2"), row("eur", 5.0), row("eur", "1,5")}, "eur", "1", "€ 1,00"},
  };
  for (const auto& c : cases) {
    const auto totals = usagePriceCostTotals(c.rows);
    // Checked first, because at() throws for a currency that has no total.
    ASSERT_TRUE(totals.contains(c.currency)) << c.exact;
    EXPECT_EQ(totals.at(c.currency).text(), c.exact);
    EXPECT_EQ(formatCurrencyAmount(totals.at(c.currency), c.currency, "nl"), c.shown) << c.exact;
  }
  // "eur" and "EUR" stay two totals.
  const auto split = usagePriceCostTotals({row("eur", "1"), row("EUR", "2")});
  EXPECT_EQ(split.size(), 2u);
}

TEST(BudgetFigures, NumbersAreWrittenPlainAndEverythingElseIsADash) {
  EXPECT_EQ(budgetNumberText(JSONValue(1234.0)), "1234");
  EXPECT_EQ(budgetNumberText(JSONValue(0.9234)), "0.9234");
  // A text is not converted, even when it looks like a number.
  EXPECT_EQ(budgetNumberText(JSONValue("12")), "\u2014");
  EXPECT_EQ(budgetNumberText(JSONValue(true)), "\u2014");
  EXPECT_EQ(budgetNumberText(JSONValue()), "\u2014");
  // The cents and euro texts take their own words for a missing value. "1250" is a text and no
  // number, so the given words are shown.
  EXPECT_EQ(budgetCentsText(JSONValue("1250"), "niet ingesteld"), "niet ingesteld");
  EXPECT_EQ(budgetEuroText(JSONValue(), "onbekend"), "onbekend");
  // An empty name counts as missing, and the initials take its place.
  EXPECT_EQ(budgetPersonLabel(JSONValue::object({{"name", ""}, {"initials", "A.B."}})), "A.B.");
  // Only the three roles have a text, the staff in the edition's words; any
  // other role, and none, is a dash.
  EXPECT_EQ(budgetRoleKey("leerling", "school"), "SCHOOL_BUDGET.ROLE_LEERLING");
  EXPECT_EQ(budgetRoleKey("medewerker", "school"), "SCHOOL_BUDGET.ROLE_MEDEWERKER");
  EXPECT_EQ(budgetRoleKey("medewerker", "public"), "SCHOOL_BUDGET.ROLE_MEDEWERKER_ORGANISATIE");
  EXPECT_EQ(budgetRoleKey("docent", "school"), "SCHOOL_BUDGET.ROLE_DOCENT");
  // Teachers have budgets in the school edition only; outside it a person
  // marked "docent" is no budget role and the tab says no "Teacher".
  for (const std::string_view edition : {"corporate", "public"}) {
    EXPECT_EQ(budgetRoleKey("docent", edition), std::nullopt) << edition;
    EXPECT_EQ(budgetRoleKey("medewerker", edition), "SCHOOL_BUDGET.ROLE_MEDEWERKER_ORGANISATIE") << edition;
    EXPECT_EQ(budgetRoles(edition), std::vector<std::string>{"medewerker"}) << edition;
  }
  EXPECT_EQ(budgetRoles("school"), (std::vector<std::string>{"medewerker", "docent"}));
  for (const std::optional<std::string>& other : {std::optional<std::string>("admin"), std::optional<std::string>("Docent"),
                                                  std::optional<std::string>(""), std::optional<std::string>()})
    EXPECT_EQ(budgetRoleKey(other, "school"), std::nullopt) << other.value_or("(none)");
  EXPECT_EQ(budgetRolePluralKey("medewerker", "school"), "SCHOOL_BUDGET.ROLE_PLURAL_MEDEWERKER");
  EXPECT_EQ(budgetRolePluralKey("medewerker", "corporate"), "SCHOOL_BUDGET.ROLE_PLURAL_MEDEWERKER_ORGANISATIE");
  // The edition changes the plural key for the staff, while the plural for "docent" is the same
  // outside the school edition, where budgetRoleKey() gives none.
  EXPECT_EQ(budgetRolePluralKey("docent", "public"), "SCHOOL_BUDGET.ROLE_PLURAL_DOCENT");
}

// --- the budget callables

TEST(BudgetCallables, AMalformedMonthOrSchoolIsRefusedBeforeAnyCall) {
  auto f = makeModel({"admin"});
  for (const std::string month : {"2026-13", "26-03", "2026-3", ""})
    EXPECT_TRUE(refusedAsUnavailable(
        [&] { callBudgetFunction(*f->model, "getSchoolBudgetReport", month, "", JSONValue::object()); }))
        << month;
  // The space makes "de linde" malformed as a school, though the month is valid.
  EXPECT_TRUE(refusedAsUnavailable(
      [&] { callBudgetFunction(*f->model, "getSchoolBudgetReport", "2026-03", "de linde", JSONValue::object()); }));
  // The month is valid here, so the refusal comes from the name: "getInvoices" goes through
  // callBillingFunction() and is no budget callable.
  EXPECT_TRUE(refusedAsUnavailable(
      [&] { callBudgetFunction(*f->model, "getInvoices", "2026-03", "", JSONValue::object()); }));
  // The services record each call, so one check at the end covers all the refusals above.
  EXPECT_TRUE(f->services.calls.empty());
}

TEST(BudgetCallables, TheModelSetsTenantMonthAndSchool) {
  auto f = makeModel({"admin"});
  // The caller brings a tenant and a school of its own, to show that neither gets through.
  const JSONValue caller = JSONValue::object({{"part", "people"}, {"tenant", "other"}, {"schoolId", "old"}});
  callBudgetFunction(*f->model, "getSchoolBudgetReport", "2026-03", "", caller);
  callBudgetFunction(*f->model, "getSchoolBudgetReport", "2026-03", "linde", caller);
  ASSERT_EQ(f->services.calls.size(), 2u);
  // The tenant is replaced by the model's. With no school chosen the caller's "schoolId" is
  // removed rather than passed on; in the second call it becomes "linde". The "part" key is kept
  // both times.
  EXPECT_EQ(f->services.calls[0].data,
            JSONValue::object({{"part", "people"}, {"tenant", "schoola"}, {"month", "2026-03"}}));
  EXPECT_EQ(f->services.calls[1].data, JSONValue::object({{"part", "people"},
                                                          {"tenant", "schoola"},
                                                          {"month", "2026-03"},
                                                          {"schoolId", "linde"}}));
  EXPECT_FALSE(f->services.calls[0].timeout);
}

TEST(BudgetCallables, OutsideTheSchoolEditionOnlyTheChatReportIsOpenWithoutSuper) {
  auto f = makeModel({"admin"}, "schoola", "corporate");
  EXPECT_NO_THROW(callBudgetFunction(*f->model, "getSchoolChatReport", "2026-03", "", JSONValue::object()));
  EXPECT_TRUE(refusedAsUnavailable(
      [&] { callBudgetFunction(*f->model, "getSchoolBudgetReport", "2026-03", "", JSONValue::object()); }));
  // The same tenant and edition with one role added, so the different outcome is due to that role.
  auto super = makeModel({"admin", "super"}, "schoola", "corporate");
  EXPECT_NO_THROW(callBudgetFunction(*super->model, "getSchoolBudgetReport", "2026-03", "", JSONValue::object()));
}

TEST(BudgetCallables, AnAnswerThatIsNoMapOrComesAfterSignOutIsRefused) {
  auto f = makeModel({"admin"});
  // An array is valid JSON but no map, so it is refused after the call was made.
  f->services.answer = [](const std::string&, const JSONValue&) { return JSONValue::array(); };
  EXPECT_TRUE(refusedAsUnavailable(
      [&] { callBudgetFunction(*f->model, "getSchoolBudgetReport", "2026-03", "", JSONValue::object()); }));
  f->services.answer = [&](const std::string&, const JSONValue&) {
    // The user disappears after the checks made before sending and before the answer is taken, so
    // the answer must be given up even though it is a valid map. The failure has a type of its
    // own, unlike a refused answer.
    f->services.user.reset();  // signed out while the call ran
    return JSONValue::object();
  };
  EXPECT_THROW(callBudgetFunction(*f->model, "getSchoolBudgetReport", "2026-03", "", JSONValue::object()),
               AccountLoadFailure);
}

// --- the billing callables

TEST(BillingCallables, RolesDecideWhichCallableIsSent) {
  struct Case {
    std::vector<std::string> roles;
    std::string tenant;
    std::string callable;
    bool allowed;
  };
  // "badmin" opens the prepayment overview but not the usage comparison, which needs "super" in
  // this tenant. The logbook depends on the tenant as well: "support" may read it in the central
  // one, while "super" of a school may not. An unknown name is refused even for "super".
  const std::vector<Case> cases{
      {{"admin", "badmin"}, "schoola", "getTenantApiPrepaymentOverview", true},
      {{"admin", "badmin"}, "schoola", "getUsageComparison", false},
      {{"admin", "super"}, "schoola", "getUsageComparison", true},
      {{"admin"}, "schoola", "getTenantApiPrepaymentOverview", false},
      {{"admin", "super"}, "schoola", "listAdminLogbook", false},
      {{"support"}, "default", "listAdminLogbook", true},
      {{"admin", "super"}, "schoola", "deleteEverything", false},
  };
  for (const auto& c : cases) {
    auto f = makeModel(c.roles, c.tenant);
    // Stays true unless the call throws, and any standard exception counts as a refusal here.
    bool sent = true;
    try {
      callBillingFunction(*f->model, c.callable, JSONValue::object({{"x", 1}}));
    } catch (const std::exception&) {
      sent = false;
    }
    EXPECT_EQ(sent, c.allowed) << c.callable;
    // Shows that a refusal comes before anything is sent, since an answer refused afterwards would
    // leave one call.
    EXPECT_EQ(f->services.calls.size(), c.allowed ? 1u : 0u) << c.callable;
    if (c.allowed) {
      // The payload goes out as given, whereas callBudgetFunction() adds the tenant and the month.
      EXPECT_EQ(f->services.calls[0].data, JSONValue::object({{"x", 1}})) << c.callable;
    }
  }
}

TEST(BillingCallables, OnlyTheAllTenantsCostsWaitTenMinutes) {
  auto f = makeModel({"admin", "super"});
  callBillingFunction(*f->model, "getAllTenantsCosts", JSONValue::object());
  callBillingFunction(*f->model, "getInvoices", JSONValue::object());
  ASSERT_EQ(f->services.calls.size(), 2u);
  // 600 seconds are the ten minutes; the other callable leaves the timeout empty.
  EXPECT_EQ(f->services.calls[0].timeout, 600.0);
  EXPECT_FALSE(f->services.calls[1].timeout);
}

TEST(UsageComparison, OnlyMeasurementsAreAccepted) {
  auto f = makeModel({"admin", "super"});
  const JSONValue rows = JSONValue::array({JSONValue::object({{"model", "m"}})});
  // "invoiceSource" must be the boolean false. True, a missing key and the text "false" are all
  // refused; the null value in this list stands for leaving the key out.
  for (const JSONValue& source : {JSONValue(true), JSONValue(), JSONValue("false")}) {
    f->services.answer = [&](const std::string&, const JSONValue&) {
      JSONValue answer = JSONValue::object({{"measurements", rows}});
      if (!source.isNull()) answer["invoiceSource"] = source;
      return answer;
    };
    EXPECT_TRUE(refusedAsUnavailable([&] { loadUsageComparison(*f->model, "2026-03", "schoola"); }));
  }
  f->services.answer = [&](const std::string&, const JSONValue&) {
    return JSONValue::object({{"measurements", rows}, {"invoiceSource", false}});
  };
  EXPECT_EQ(loadUsageComparison(*f->model, "2026-03", " schoola "), *rows.arrayValue());
  // The tenant is sent with its outer spaces as given, and the operation adds the environment.
  EXPECT_EQ(f->services.calls.back().data,
            JSONValue::object({{"month", "2026-03"}, {"tenant", " schoola "}, {"environment", "production"}}));
  const std::size_t sent = f->services.calls.size();
  // A tenant of 151 characters is too long and is refused before sending, so the number of calls
  // stays the same.
  EXPECT_TRUE(refusedAsUnavailable([&] { loadUsageComparison(*f->model, "2026-03", std::string(151, 'a')); }));
  EXPECT_EQ(f->services.calls.size(), sent);
}

TEST(UsagePrices, ASaveNeedsSuperValidValuesAndTheBackendsConfirmation) {
  // Valid in all fields: 29 February exists in 2024, a leap year, and the empty source is allowed.
  PriceFieldValues valid{{"provider", "mistral"}, {"model", "large"},         {"unit", "tokens"},
                         {"currency", "eur"},     {"effectiveFrom", "2024-02-29"}, {"source", ""},
                         {"per", "1000000"},      {"input", "2.5"},           {"output", "7.5"}};
  auto board = makeModel({"admin", "badmin"});
  // Without "super" the save gives false quietly, with no error text and no call.
  EXPECT_FALSE(saveUsagePrice(*board->model, valid));
  EXPECT_FALSE(board->model->error());
  EXPECT_TRUE(board->services.calls.empty());

  auto f = makeModel({"admin", "super"});
  auto invalid = valid;
  // 2023 has no 29 February, so this one field stops the save before it is sent.
  invalid["effectiveFrom"] = "2023-02-29";
  EXPECT_FALSE(saveUsagePrice(*f->model, invalid));
  EXPECT_TRUE(f->services.calls.empty());
  // The model must not stay busy after a refusal, whether it came before the call or from the
  // answer.
  EXPECT_FALSE(f->model->busy());

  // The call itself succeeds, but without a confirmed "saved" the operation gives false and leaves
  // an error text.
  f->services.answer = [](const std::string&, const JSONValue&) { return JSONValue::object({{"saved", false}}); };
  EXPECT_FALSE(saveUsagePrice(*f->model, valid));
  ASSERT_TRUE(f->model->error());
  EXPECT_FALSE(f->model->error()->empty());
  EXPECT_FALSE(f->model->busy());

  f->services.answer = [](const std::string&, const JSONValue&) { return JSONValue::object({{"saved", true}}); };
  EXPECT_TRUE(saveUsagePrice(*f->model, valid));
  // A successful save also clears the error left by the failed one before it.
  EXPECT_FALSE(f->model->error());
  EXPECT_TRUE(f->model->notice());
  EXPECT_EQ(f->services.calls.back().name, "saveUsagePrice");
}

TEST(SystemLogbook, TheFirstPageSendsANullCursorAndTheCentralTenant) {
  auto f = makeModel({"support"}, "default");
  // The caller's tenant "schoola" is replaced by "default", and the absent cursor is sent as an
  // explicit null, not left out.
  loadAdminLogbook(*f->model, JSONValue::object({{"search", "x"}, {"tenant", "schoola"}}), std::nullopt);
  ASSERT_EQ(f->services.calls.size(), 1u);
  EXPECT_EQ(f->services.calls[0].data,
            JSONValue::object({{"search", "x"}, {"tenant", "default"}, {"cursor", JSONValue()}}));
}

}  // namespace
}  // namespace corvane::app::admin
