/*
 * Pins how a school's budget travels from typed text to a stored change and back to the screen.
 * Typed euros become whole cents, and the payload builder joins them with a month, a reason and
 * the scope, version and role or uid of its target. Stored cents turn back into decimal text and
 * also serve as the limit that spending in euros is measured against for an alert level. Input
 * that breaks a rule gives an empty result. The recipient search stands apart and narrows a list
 * of people by name or e-mail.
 */
#include "admin/values/school_budget.h"

#include <gtest/gtest.h>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Comma and point both mark decimals, with one or two digits after them, and spaces are dropped at
// the ends but not inside. The largest amount is 1000000 euros: that gives 100'000'000 cents, and
// one cent more is refused. Empty text is no amount here, though the payload builder takes a blank
// field as a cleared budget.
TEST(SchoolBudgetTest, AmountsReadAsCents) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> cents;
  } cases[] = {
      {"12,50", 1250},  {" 12.5 ", 1250}, {"0", 0},          {"1000000", 100'000'000}, {"1000000.01", std::nullopt},
      {"12.", std::nullopt}, {"1.234", std::nullopt}, {"-5", std::nullopt}, {"12 345", std::nullopt}, {"", std::nullopt},
      {"12345678", std::nullopt}, {"0.05", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(parseBudgetCents(c.text), c.cents) << c.text;
}

// Trailing zeros go, and the point with them when no cents remain: 1250 shows as 12.5 and 1200 as
// 12. A boolean, a numeric text and null give nothing, so a damaged record does not show as an
// amount.
TEST(SchoolBudgetTest, StoredAmountsShowAsDecimals) {
  EXPECT_EQ(budgetAmountText(1250), "12.5");
  EXPECT_EQ(budgetAmountText(1200), "12");
  EXPECT_EQ(budgetAmountText(5), "0.05");
  EXPECT_EQ(budgetAmountText(100), "1");
  EXPECT_EQ(budgetAmountText(0), "0");
  EXPECT_EQ(budgetAmountText(100'000'000), "1000000");
  EXPECT_FALSE(budgetAmountText(true));
  EXPECT_FALSE(budgetAmountText("1250"));
  EXPECT_FALSE(budgetAmountText(JSONValue()));
}

TEST(SchoolBudgetTest, PayloadFollowsItsRules) {
  const auto school = JSONValue::object({{"scope", "school"}, {"version", 3}});
  // Amount and reason arrive with stray spaces and are trimmed. The month gets no such help: the
  // refused cases below include one with a leading space.
  const auto payload = makeSchoolBudgetPayload(school, " 12,50 ", "2025-03", "  nieuw jaar ");
  ASSERT_TRUE(payload);
  EXPECT_EQ(*payload, JSONValue::object({{"scope", "school"},
                                         {"version", 3},
                                         {"budgetCents", 1250},
                                         {"from", "2025-03"},
                                         {"reason", "nieuw jaar"}}));
  // A blank amount clears the budget. The key stays in the payload with an explicit null, which
  // keeps clearing apart from an unreadable amount such as "abc", where the whole payload is
  // refused.
  const auto cleared = makeSchoolBudgetPayload(school, "  ", "2025-03", "weg");
  ASSERT_TRUE(cleared);
  EXPECT_TRUE(cleared->member("budgetCents")->isNull());

  // Version 0 is accepted for a role, while -1, 2.5 and true are refused further down.
  const auto role = [](const char* scope, const char* name) {
    return JSONValue::object({{"scope", scope}, {"version", 0}, {"role", name}});
  };
  EXPECT_EQ(makeSchoolBudgetPayload(role("schoolRole", "docent"), "1", "2025-03", "r")->string("role"), "docent");
  const auto person = JSONValue::object({{"scope", "person"}, {"version", 1}, {"uid", "u-1"}});
  EXPECT_EQ(makeSchoolBudgetPayload(person, "1", "2025-03", "r")->string("uid"), "u-1");

  // The cases keep bare char pointers, so this string needs a name and must outlive the loop that
  // reads them.
  const std::string longReason(501, 'x');
  // Each case breaks one rule and leaves the rest valid, so a refusal points at that rule. The uid
  // "a/b" fails on its slash, and "role" fails because the scope has to be spelled "schoolRole".
  struct Refused {
    JSONValue target;
    const char* amount;
    const char* month;
    const char* reason;
  } refused[] = {
      {school, "1", "2025-03", "   "},
      {school, "1", "2025-13", "r"},
      {school, "1", "2025-3", "r"},
      {school, "1", " 2025-03", "r"},
      {school, "abc", "2025-03", "r"},
      {school, "1", "2025-03", longReason.c_str()},
      {JSONValue::object({{"scope", "school"}, {"version", 2.5}}), "1", "2025-03", "r"},
      {JSONValue::object({{"scope", "school"}, {"version", true}}), "1", "2025-03", "r"},
      {JSONValue::object({{"scope", "school"}, {"version", -1}}), "1", "2025-03", "r"},
      {JSONValue::object({{"scope", "klas"}, {"version", 1}}), "1", "2025-03", "r"},
      {role("schoolRole", "leerling"), "1", "2025-03", "r"},
      {JSONValue::object({{"scope", "role"}, {"version", 0}}), "1", "2025-03", "r"},
      {JSONValue::object({{"scope", "person"}, {"version", 1}, {"uid", "a/b"}}), "1", "2025-03", "r"},
      {JSONValue::object({{"scope", "person"}, {"version", 1}, {"uid", ""}}), "1", "2025-03", "r"},
      {JSONValue::object({{"scope", "person"}, {"version", 1}}), "1", "2025-03", "r"},
  };
  for (const auto& c : refused)
    EXPECT_FALSE(makeSchoolBudgetPayload(c.target, c.amount, c.month, c.reason)) << c.target.jsonString() << c.month;
}

// Spending is in euros and the limit in cents. 37.50 is 3750 of 5000 cents, exactly 75 percent, so
// level 75 is reached; 37.49 is 74.98 percent and falls back to 50, and 24.99 stays under the
// lowest level. With a limit of 0 there is no percentage to take: spending a single cent counts as
// 100, a negative amount as none.
TEST(SchoolBudgetTest, AlertLevels) {
  struct Case {
    JSONValue euros;
    JSONValue cents;
    std::optional<int> level;
  } cases[] = {
      {45.00, 5000, 90},        {37.50, 5000, 75},           {37.49, 5000, 50},         {24.99, 5000, std::nullopt},
      {0, 5000, std::nullopt},  {50, 5000, 100},             {0.01, 0, 100},            {-3, 0, std::nullopt},
      {true, 5000, std::nullopt}, {"45", 5000, std::nullopt}, {45, JSONValue(), std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(budgetAlertLevel(c.euros, c.cents), c.level) << c.euros.jsonString() << " " << c.cents.jsonString();
}

TEST(SchoolBudgetTest, RecipientSearch) {
  JSONValue people = JSONValue::array();
  people.push_back(JSONValue::object({{"id", "a"}, {"name", "anna de vries"}, {"email", "a@school.nl"}}));
  people.push_back(JSONValue::object({{"id", "b"}, {"name", "Bert"}, {"email", "BERT@SCHOOL.NL"}}));
  // A person whose id is not text must never be offered. The helper below dereferences the id of
  // each result, so it relies on that as well.
  people.push_back(JSONValue::object({{"id", 7}, {"name", "zonder id"}}));
  const auto ids = [](const JSONValue& list) {
    std::vector<std::string> out;
    for (const auto& p : *list.arrayValue()) out.push_back(*p.string("id"));
    return out;
  };
  EXPECT_EQ(ids(budgetRecipientCandidates(people, JSONValue::array(), " VRIES ")), std::vector<std::string>{"a"});
  EXPECT_EQ(ids(budgetRecipientCandidates(people, JSONValue::array(), "bert@")), std::vector<std::string>{"b"});
  // An empty search matches everyone, which leaves the other two rules visible: "a" is already
  // chosen and the third person has no usable id, so "b" remains.
  EXPECT_EQ(ids(budgetRecipientCandidates(people, JSONValue::array({JSONValue::object({{"id", "a"}})}), "")),
            std::vector<std::string>{"b"});

  // All thirty match, so the cap of 20 decides. The list's own order is kept, ending at "19";
  // sorting the ids as text would put "10" before "2".
  JSONValue many = JSONValue::array();
  for (int i = 0; i < 30; ++i)
    many.push_back(JSONValue::object({{"id", std::to_string(i)}, {"name", "Leraar " + std::to_string(i)}}));
  const auto offered = budgetRecipientCandidates(many, JSONValue::array(), "leraar");
  ASSERT_EQ(offered.arrayValue()->size(), 20u);
  EXPECT_EQ(offered.arrayValue()->front().string("id"), "0");
  EXPECT_EQ(offered.arrayValue()->back().string("id"), "19");
}

}  // namespace
}  // namespace corvane::app::admin
