// The coding API's records: the people with their keys, the payloads of the
// save and the actor, the key actions, the budget sheet's values.
#include "admin/codingapi/coding_api_records.h"
#include "admin/codingapi/tests/coding_api_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace corvane::app::admin::codingapi {
namespace {

using fixtures::account;

// Sets just the id and the name, the two values these tests look up; the other fields of the group
// keep their defaults.
AdminGroup group(std::string id, std::string name) {
  AdminGroup g;
  g.id = std::move(id);
  g.name = std::move(name);
  return g;
}

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;

// Builds a person the way the database stores one. A group is written as a document reference, so
// "g1" becomes "groepen/g1" in "lokaal"; without a group the field is left out altogether, not
// stored as null.
AdminManagedRecord person(std::string id, std::string name, std::string email, std::optional<std::string> group = {}) {
  DocumentData data{{"naam", DocumentValue(std::move(name))}, {"email", DocumentValue(std::move(email))}};
  if (group) data["stamgroep"] = DocumentValue(DocumentReference{"lokaal", "groepen/" + *group});
  return {std::move(id), std::move(data)};
}

// The prefix is derived from the id, so "k2" carries "sk-k2" and a test can tell from the prefix
// alone which of several keys was picked.
JSONValue key(std::string id, std::string actor, std::string status) {
  return JSONValue::object({{"id", id}, {"actorId", actor}, {"status", status}, {"keyPrefix", "sk-" + id}});
}

// An employee who by default has an account but no key. A test about somebody without an account
// has to pass std::nullopt explicitly, since leaving the argument out gives "acc". Email, school
// and group stay unset.
CodingApiUser user(std::string id, std::optional<JSONValue> k = {}, std::optional<std::string> account = "acc") {
  CodingApiUser u;
  u.id = id;
  u.type = "medewerker";
  u.name = "Naam " + id;
  u.accountID = std::move(account);
  u.key = std::move(k);
  return u;
}

// One school with two employees and three students, each standing for a different way a lookup can
// succeed or come up empty.
TEST(CodingApiUsersTest, PeopleMatchAccountsByAddressAndGetTheirKey) {
  UsersSource source;
  source.schoolID = "s1";
  source.schools = {{"s0", "Andere"}, {"s1", "De Linde"}};
  // The first account keeps an address two accounts share; case and spaces
  // around it do not count.
  source.accounts = {account("acc-1", " Piet@School.nl\n"), account("acc-2", "piet@school.nl"), account("acc-3", "sara@school.nl")};
  // Piet's address differs in case from both matching accounts, so the comparison has to normalise
  // both sides. The second employee has an empty address, which must match no account.
  source.employees = {person("e1", "Piet", "piet@SCHOOL.nl"), person("e2", "Zonder", "")};
  // Group "g1" exists in the source below and "weg" does not, which separates a group id that is
  // known from one whose name cannot be found.
  source.students = {person("l1", "Sara", "sara@school.nl", "g1"), person("l2", "Tom", "tom@school.nl", "weg")};
  // The same path as a valid reference, but stored as plain text.
  DocumentData noReference{{"naam", DocumentValue("Uma")}, {"stamgroep", DocumentValue("groepen/g1")}};
  source.students.push_back({"l3", noReference});
  source.groups = {group("g1", "Groep 5")};
  // The keys are in no useful order: for e1 a revoked one comes before two active ones. The last
  // record has no actorId and must not end up with anybody.
  source.keys = {key("k1", "e1", "revoked"), key("k2", "e1", "active"), key("k3", "e1", "active"),
                 key("k4", "l1", "revoked"), key("k5", "l1", "revoked"), JSONValue::object({{"id", "k6"}})};
  const auto users = buildUsers(source);
  // Two employees and three students, employees first and both in source order; the indexes below
  // depend on that.
  ASSERT_EQ(users.size(), 5u);
  EXPECT_EQ(users[0].id, "e1");
  EXPECT_EQ(users[0].accountID, "acc-1");
  EXPECT_EQ(users[0].email, "piet@SCHOOL.nl");  // kept as stored
  // Found by matching schoolID "s1" against the list of schools, where it is the second entry, so
  // taking the first school would give "Andere".
  EXPECT_EQ(users[0].schoolName, "De Linde");
  EXPECT_EQ(recordText(*users[0].key, "id"), "k2");  // the first key not revoked
  EXPECT_EQ(users[0].keyPrefix(), "sk-k2");
  EXPECT_FALSE(users[1].accountID);
  EXPECT_FALSE(users[1].key);
  EXPECT_EQ(users[2].type, "leerling");
  EXPECT_EQ(users[2].groupName, "Groep 5");
  EXPECT_EQ(recordText(*users[2].key, "id"), "k4");  // all revoked: the first
  // The chosen key k4 does hold the prefix "sk-k4", but a revoked key reports an empty one. The
  // key itself stays on the user, so having a key and having a prefix are two different questions.
  EXPECT_EQ(users[2].keyPrefix(), "");
  // The id is kept although no group has it; just the name stays empty. Code that shows a group
  // must therefore cope with an id without a name.
  EXPECT_EQ(users[3].groupID, "weg");
  EXPECT_FALSE(users[3].groupName);
  EXPECT_FALSE(users[4].groupID);  // a text is not a reference
  EXPECT_FALSE(users[4].groupName);
}

// The employee is there so that the empty result can come from nothing but the unset school id.
TEST(CodingApiUsersTest, NoSchoolSelectedListsNobody) {
  UsersSource source;
  source.employees = {person("e1", "Piet", "p@x")};
  EXPECT_TRUE(buildUsers(source).empty());
}

TEST(CodingApiUsersTest, TheBudgetAlertFollowsTheLevel) {
  // The first two rows differ: no key at all, and a key whose record holds no level. Both must
  // give the same answer.
  const std::pair<std::optional<JSONValue>, const char*> cases[] = {
      {std::nullopt, "ADMIN.DIREVER.BUDGET_OK"},
      {JSONValue::object(), "ADMIN.DIREVER.BUDGET_OK"},
      {JSONValue::object({{"budgetAlertLevel", 49}}), "ADMIN.DIREVER.BUDGET_OK"},
      {JSONValue::object({{"budgetAlertLevel", "80"}}), "ADMIN.DIREVER.BUDGET_OK"},
      {JSONValue::object({{"budgetAlertLevel", -5}}), "ADMIN.DIREVER.BUDGET_OK"},
      {JSONValue::object({{"budgetAlertLevel", 50}}), "ADMIN.DIREVER.BUDGET_ALERT_50"},
      {JSONValue::object({{"budgetAlertLevel", 79.9}}), "ADMIN.DIREVER.BUDGET_ALERT_50"},
      {JSONValue::object({{"budgetAlertLevel", 80}}), "ADMIN.DIREVER.BUDGET_ALERT_80"},
      {JSONValue::object({{"budgetAlertLevel", 99}}), "ADMIN.DIREVER.BUDGET_ALERT_80"},
      {JSONValue::object({{"budgetAlertLevel", 100}}), "ADMIN.DIREVER.BUDGET_ALERT_100"},
      {JSONValue::object({{"budgetAlertLevel", 250}}), "ADMIN.DIREVER.BUDGET_ALERT_100"},
  };
  for (const auto& [k, expected] : cases) {
    EXPECT_EQ(user("u", k).budgetAlertKey(), expected) << (k ? k->jsonString() : "no key");
  }
}

// The budget is left out of the comparison, so 500 against 900 cents is still equal, while 10
// against 11 cents spent is not. Code that compares users to notice a change will not see a new
// budget this way.
TEST(CodingApiUsersTest, UsersAreEqualByIdStatusAndSpending) {
  CodingApiUser a = user("u", JSONValue::object({{"status", "active"}, {"spentCents", 10}, {"budgetCents", 500}}));
  CodingApiUser b = user("u", JSONValue::object({{"status", "active"}, {"spentCents", 10}, {"budgetCents", 900}}));
  EXPECT_EQ(a, b);
  b.key = JSONValue::object({{"status", "active"}, {"spentCents", 11}});
  EXPECT_NE(a, b);
}

// Reads three answers in turn: an empty one, one with an empty list, and one with values of the
// wrong kind. The allowed models fall back to the given OpenAI list when theirs is absent or
// malformed.
TEST(CodingApiManagementTest, TheAnswerGivesTheServiceKeysAndAllowedLists) {
  const std::vector<std::string> openAI = {"gpt-a", "gpt-b"};
  const auto none = readManagement(JSONValue::object(), openAI);
  EXPECT_FALSE(none.integration);
  EXPECT_FALSE(integrationEnabled(none.integration));
  EXPECT_TRUE(none.allowedSchools.empty());
  EXPECT_EQ(none.allowedModels, openAI);
  const auto empty = readManagement(JSONValue::parse(R"({"integratie": {"enabled": true, "allowedModelIds": []}})"), openAI);
  EXPECT_TRUE(integrationEnabled(empty.integration));
  EXPECT_TRUE(empty.allowedModels.empty());  // the empty list, not the default
  // One number among the texts makes the whole model list unusable: the result is the default and
  // not {"a"}. The school list next to it is read on its own and survives.
  const auto mixed = readManagement(
      JSONValue::parse(R"({"integratie": {"enabled": "true", "allowedModelIds": ["a", 3], "allowedSchoolIds": ["s1"]},
                          "sleutels": [{"id": "k"}]})"),
      openAI);
  EXPECT_FALSE(integrationEnabled(mixed.integration));  // only the boolean true
  EXPECT_EQ(mixed.allowedModels, openAI);                 // not a list of texts
  EXPECT_EQ(mixed.allowedSchools, std::vector<std::string>{"s1"});
  EXPECT_EQ(mixed.keys.size(), 1u);
}

// Either flag is enough, even with the other one false. The plain "admin" flag does not count, and
// neither does the text "true".
TEST(CodingApiManagementTest, BoardAdministratorsAreBadminOrSuper) {
  EXPECT_TRUE(isBoardAdmin(JSONValue::object({{"super", true}, {"badmin", false}})));
  EXPECT_TRUE(isBoardAdmin(JSONValue::object({{"badmin", true}})));
  EXPECT_FALSE(isBoardAdmin(JSONValue::object({{"admin", true}})));
  EXPECT_FALSE(isBoardAdmin(JSONValue::object({{"badmin", "true"}})));
}

// Exactly one user leads to a single call: an update when that user's key is not revoked,
// otherwise a new key. Every other number of users listed here, zero included, goes to the bulk
// call with one entry per user.
TEST(CodingApiSaveTest, TheSaveCallFollowsTheUsersGiven) {
  const JSONValue fields = JSONValue::object({{"budgetCents", 700}, {"autoRenew", false}});
  struct Case {
    std::vector<CodingApiUser> users;
    const char* callable;
  };
  const Case cases[] = {
      {{user("a", key("k1", "a", "active"))}, "updateDireverApiKeyBudget"},
      {{user("a", JSONValue::object({{"id", "k1"}}))}, "updateDireverApiKeyBudget"},  // no status: active
      {{user("a", key("k1", "a", "revoked"))}, "createDireverApiKey"},
      {{user("a")}, "createDireverApiKey"},
      {{}, "bulkCreateDireverApiKeys"},
      {{user("a"), user("b", key("k2", "b", "active"))}, "bulkCreateDireverApiKeys"},
  };
  // Bulk payloads carry their values inside "keys", single payloads carry the budget at the top
  // level, so the two kinds are checked differently.
  for (const auto& c : cases) {
    const SaveCall call = saveCall(c.users, "lokaal", fields);
    EXPECT_EQ(call.callable, c.callable) << c.users.size();
    if (call.callable == "bulkCreateDireverApiKeys") {
      // An assertion, because the next line dereferences the member.
      ASSERT_NE(call.payload.member("keys"), nullptr);
      EXPECT_EQ(call.payload.member("keys")->arrayValue()->size(), c.users.size());
      EXPECT_EQ(call.payload.objectValue()->size(), 1u);  // nothing else
    } else {
      EXPECT_EQ(call.payload.integer("budgetCents"), 700);
    }
  }
  // A key without an id sends the empty text.
  const SaveCall noID = saveCall({user("a", JSONValue::object({{"status", "active"}}))}, "lokaal", fields);
  // The member is present with an empty text; were it left out, string() would have no value to
  // compare with "".
  EXPECT_EQ(noID.payload.string("sleutelId"), "");
  EXPECT_EQ(noID.payload.string("tenantId"), "lokaal");
}

// Absent values are not treated alike: an empty email and an absent group leave their members out,
// while an absent account is sent as an empty text.
TEST(CodingApiSaveTest, TheActorPayloadDescribesTheHolder) {
  CodingApiUser employee = user("e1");
  employee.email = "";
  employee.schoolID = "s1";
  employee.schoolName = "De Linde";
  // The given fields are laid over the payload's own, so "test" wins here over the "production"
  // that the second payload gets when nothing is given.
  const JSONValue a = actorPayload(employee, "lokaal", JSONValue::object({{"budgetCents", 5}, {"env", "test"}}));
  EXPECT_EQ(a.member("actorEmail"), nullptr);
  EXPECT_EQ(a.member("groepId"), nullptr);
  EXPECT_EQ(a.member("groepName"), nullptr);
  EXPECT_EQ(a.string("accountId"), "acc");
  EXPECT_EQ(a.string("actorType"), "medewerker");
  EXPECT_EQ(a.string("env"), "test");  // a budget value replaces an entry
  CodingApiUser student = user("l1", std::nullopt, std::nullopt);
  student.type = "leerling";
  student.email = "l@x";
  student.groupID = "g1";
  const JSONValue b = actorPayload(student, "lokaal", JSONValue::object());
  EXPECT_EQ(b.string("accountId"), "");
  EXPECT_EQ(b.string("actorEmail"), "l@x");
  EXPECT_EQ(b.string("groepId"), "g1");
  // Once there is a group id both group members are sent, the name as an empty text when it is
  // unknown.
  EXPECT_EQ(b.string("groepName"), "");
  EXPECT_EQ(b.string("env"), "production");
}

// The result for a selected row is the whole selection in its own order, not starting with the row
// that was clicked. Outside the rows it is empty even though two users are selected.
TEST(CodingApiActionsTest, TheContextMenuActsOnTheSelectionOnlyWhenOpenedOnIt) {
  const std::vector<std::string> selection{"a", "b"};
  struct Case {
    const char* name;
    std::vector<std::string> selection;
    std::optional<std::string> row;
    std::vector<std::string> ids;
  };
  const std::vector<Case> cases{
      {"a selected row", selection, "b", {"a", "b"}},
      {"a row outside the selection", selection, "c", {"c"}},
      {"no selection", {}, "c", {"c"}},
      {"outside every row", selection, std::nullopt, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(contextMenuUserIDs(c.selection, c.row), c.ids) << c.name;
}

// A user without an account is offered nothing. Otherwise a revoked key counts as having none, so
// its holder can get a new one, and every other status tested counts as a key that can be revoked.
TEST(CodingApiActionsTest, TheMenuOffersWhatTheSelectionAllows) {
  const CodingApiUser none = user("a");
  const CodingApiUser noAccount = user("b", std::nullopt, std::nullopt);
  const CodingApiUser active = user("c", key("k", "c", "active"));
  const CodingApiUser revoked = user("d", key("k", "d", "revoked"));
  // A status that is neither active nor revoked, to show that the split is made on "revoked" and
  // not on "active".
  const CodingApiUser paused = user("e", key("k", "e", "paused"));
  auto actions = keyActions({none});
  EXPECT_EQ(actions.create.size(), 1u);
  EXPECT_FALSE(actions.editBudget);
  EXPECT_TRUE(actions.revoke.empty());
  actions = keyActions({noAccount});
  EXPECT_TRUE(actions.create.empty());
  actions = keyActions({active});
  EXPECT_TRUE(actions.editBudget);
  EXPECT_EQ(actions.revoke.size(), 1u);
  // All five together: two can get a key, two can lose one and the user without an account is in
  // neither list. Editing the budget is off although an active key is among them, since it needs a
  // single user.
  actions = keyActions({none, noAccount, active, revoked, paused});
  EXPECT_EQ(actions.create.size(), 2u);  // none, revoked
  EXPECT_FALSE(actions.editBudget);
  EXPECT_EQ(actions.revoke.size(), 2u);  // active, paused
  actions = keyActions({});
  EXPECT_TRUE(actions.create.empty() && actions.revoke.empty() && !actions.editBudget);
}

// The ids are the union of the catalogue and the allowed list, sorted and without duplicates:
// gpt-a is in both and appears once, gpt-old comes from the allowed list alone.
TEST(CodingApiModelsTest, OfferedModelsAndTheirPrices) {
  const std::vector<OfferedModel> models = {
      {"gpt-b", "GPT B", JSONValue::parse(R"({"profile": {"tokenPricing": {"inputUsdPerMillion": 1.25, "outputUsdPerMillion": 10}}})")},
      {"gpt-a", "GPT A", JSONValue::parse(R"({"profile": {"tokenPricing": {"inputUsdPerMillion": "1", "outputUsdPerMillion": 2}}})")}};
  // Allowed ones the catalogue no longer offers stay listed; plain order.
  EXPECT_EQ(offeredModelIDs(models, {"gpt-old", "gpt-a"}), (std::vector<std::string>{"gpt-a", "gpt-b", "gpt-old"}));
  // Prices are formatted with two decimals, so 10 becomes "$10.00".
  EXPECT_EQ(modelPrices(models[0].raw), std::make_optional(std::make_pair(std::string("$1.25"), std::string("$10.00"))));
  // Both prices are needed: the output price 2 is a proper number, but with the input price
  // unreadable there is no pair at all.
  EXPECT_FALSE(modelPrices(models[1].raw));  // a text is not a price
  // A profile of the wrong kind, and below it a null value in place of the whole record, must end
  // in no price and not in an error.
  EXPECT_FALSE(modelPrices(JSONValue::parse(R"({"profile": []})")));
  EXPECT_FALSE(modelPrices(JSONValue()));
}

// 0.125 dollars is exactly 12.5 cents and goes to 13, and the negative one to -13. 19.99 has no
// exact binary form, so cutting off the fraction after multiplying could give 1998; rounding gives
// 1999. 1e30 does not fit and is held at the largest integer, because casting such a double
// directly is undefined.
TEST(CodingApiBudgetTest, DollarsBecomeCentsHalvesAwayFromZero) {
  const std::pair<double, std::int64_t> cases[] = {{5, 500}, {0.125, 13}, {19.99, 1999}, {-0.125, -13}, {0, 0}, {1e30, std::numeric_limits<std::int64_t>::max()}};
  for (const auto& [dollars, cents] : cases) EXPECT_EQ(centsFromDollars(dollars), cents) << dollars;
}

// Follows one form through opening, prefilling from a key record, handing over its values and the
// check before saving. Each part copies the fresh form, so no prefill builds on the one before.
TEST(CodingApiBudgetTest, TheSheetPrefillsValidatesAndHandsOverItsValues) {
  // The clock is passed in as seconds, which keeps the result independent of the day the test
  // runs. The proposed window lasts 604,800 seconds, which is 7 times 86,400 or one week.
  BudgetForm fresh = BudgetForm::openedAt(1'700'000'000);
  EXPECT_EQ(fresh.validUntil - fresh.validFrom, 604'800);
  const JSONValue plain = fresh.values();
  // The form counts in dollars and hands over cents: its default budget of 5 becomes 500.
  EXPECT_EQ(plain.integer("budgetCents"), 500);
  EXPECT_EQ(plain.member("autoRenewAmountCents"), nullptr);
  ASSERT_NE(plain.member("validFrom"), nullptr);
  // With the window off its start is sent as an explicit null, whereas the renewal amount above is
  // left out. The two forms of "not set" must not be swapped.
  EXPECT_TRUE(plain.member("validFrom")->isNull());

  BudgetForm budgetOnly = fresh;
  // Values that the record does not hold keep the form's defaults, here the renewal amount of 5
  // dollars; 1250 cents are read back as 12.5.
  budgetOnly.prefill(JSONValue::object({{"budgetCents", 1250}}));
  EXPECT_DOUBLE_EQ(budgetOnly.budget, 12.5);
  EXPECT_FALSE(budgetOnly.autoRenew);
  EXPECT_DOUBLE_EQ(budgetOnly.renewAmount, 5.0);
  EXPECT_FALSE(budgetOnly.window);

  BudgetForm halfWindow = fresh;
  // The start is readable, the end is not. A window needs both, so neither is taken over and the
  // proposed start stays.
  halfWindow.prefill(JSONValue::object({{"validFrom", "2025-03-01T08:30:00Z"}, {"validUntil", "morgen"}}));
  EXPECT_FALSE(halfWindow.window);
  EXPECT_EQ(halfWindow.validFrom, fresh.validFrom);

  BudgetForm window = fresh;
  // The two ends come in different forms, a text with a fraction and an object with "_seconds".
  // The end is 2025-03-03T11:06:40Z, later than the start, so this window is valid.
  window.prefill(JSONValue::object({{"autoRenew", true},
                                    {"autoRenewAmountCents", 250},
                                    {"validFrom", "2025-03-01T08:30:00.250Z"},
                                    {"validUntil", JSONValue::object({{"_seconds", 1741000000}})}}));
  EXPECT_TRUE(window.window);
  EXPECT_EQ(isoSeconds(window.validFrom), "2025-03-01T08:30:00Z");
  const JSONValue values = window.values();
  EXPECT_EQ(values.integer("autoRenewAmountCents"), 250);
  // The record holds no limit for the renewal, and with renewal on that is sent as 0, not left
  // out.
  EXPECT_EQ(values.integer("autoRenewLimitCents"), 0);
  EXPECT_EQ(values.string("validFrom"), "2025-03-01T08:30:00Z");
  EXPECT_TRUE(window.canSave());
  window.validUntil = window.validFrom;  // the end must be later
  EXPECT_TRUE(window.windowInvalid());
  EXPECT_FALSE(window.canSave());
  // The two equal moments are still in the form, but with the window switched off they no longer
  // stand in the way of saving.
  window.window = false;
  EXPECT_TRUE(window.canSave());
  // A budget of zero blocks saving by itself, whatever the window says.
  window.budget = 0;
  EXPECT_FALSE(window.canSave());
}

// Texts need a date, a time and a zone: the offset +01:00 takes an hour off 09:30, and a fraction
// is cut, so .999 does not round up. A bare number is refused although the same number inside an
// object with "seconds" is accepted.
TEST(CodingApiBudgetTest, RecordMomentsReadInTheirForms) {
  const std::pair<JSONValue, std::optional<std::int64_t>> cases[] = {
      {JSONValue("2025-03-01T08:30:00Z"), 1740817800},
      {JSONValue("2025-03-01T09:30:00+01:00"), 1740817800},
      {JSONValue("2025-03-01T08:30:00.999Z"), 1740817800},
      {JSONValue::object({{"seconds", 1740817800}}), 1740817800},
      {JSONValue(""), std::nullopt},
      {JSONValue("2025-03-01"), std::nullopt},
      {JSONValue("2025-13-01T08:30:00Z"), std::nullopt},
      {JSONValue(1740817800), std::nullopt},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(secondsFromRecordValue(&value), expected) << value.jsonString();
  // A null pointer is allowed, so the result of looking up a member can be passed on without a
  // check.
  EXPECT_EQ(secondsFromRecordValue(nullptr), std::nullopt);
}

}  // namespace
}  // namespace corvane::app::admin::codingapi

namespace corvane::app::admin::codingapi {
namespace {

// Keeps the order of the users, so a comparison with a list of ids checks sorting as well as
// membership.
std::vector<std::string> idsOf(const std::vector<CodingApiUser>& users) {
  std::vector<std::string> out;
  for (const auto& u : users) out.push_back(u.id);
  return out;
}

// The account decides, not the key: user a has an active key but no account and is dropped, while
// b has no key and stays. The result follows the order of the table, so asking for c, a, b gives
// b, c.
TEST(CodingApiTableTest, ADoubleClickOpensTheBudgetOnlyForUsersWithAnAccount) {
  const std::vector<CodingApiUser> users{user("a", key("k", "a", "active"), std::nullopt), user("b"),
                                         user("c", key("k", "c", "active"))};
  EXPECT_TRUE(primaryActionUsers(users, {"a"}).empty());  // an active key but no account
  EXPECT_EQ(idsOf(primaryActionUsers(users, {"c", "a", "b"})), (std::vector<std::string>{"b", "c"}));
  EXPECT_TRUE(primaryActionUsers(users, {}).empty());
}

// Three users are given different names, addresses, schools, groups and spending, so that nearly
// every column puts them in another order.
TEST(CodingApiTableTest, HeadingClicksSortStablyByEachColumnAndTurnTheDirection) {
  JSONValue spentLittle = key("k1", "z", "active");
  spentLittle["spentCents"] = 100;
  JSONValue revokedMuch = key("k2", "y", "revoked");
  revokedMuch["spentCents"] = 900;
  CodingApiUser zeno = user("z", spentLittle);
  zeno.name = "Zeno";
  zeno.email = "b@x";
  zeno.schoolName = "Anker";
  zeno.groupName = "G2";
  CodingApiUser anna = user("y", revokedMuch);
  anna.name = "anna";
  anna.email = "a@x";
  anna.schoolName = "Baken";
  CodingApiUser bert = user("x");
  bert.name = "Bert";
  bert.email = "c@x";
  bert.schoolName = "Anker";
  bert.groupName = "G1";
  // A three-way comparison handed to the sort in place of the interface's own. The cast to
  // unsigned char is needed because std::tolower is undefined for negative values.
  const auto insensitive = [](const std::string& a, const std::string& b) {
    std::string x = a, y = b;
    for (auto* s : {&x, &y})
      for (auto& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return x < y ? -1 : y < x ? 1 : 0;
  };
  struct Case {
    UsersSort sort;
    bool students;
    std::vector<std::string> order;
  };
  // Every row starts from z, y, x. By school z and x share "Anker" and keep that order before y.
  // By key y and x both have an empty prefix and stay as they were, ahead of "sk-k1". By budget
  // the amounts are 0 for x, 100 for z and 900 for y.
  const Case cases[] = {
      {{UsersColumn::name, false}, false, {"y", "x", "z"}},          // anna, Bert, Zeno: the names' order
      {{UsersColumn::name, true}, false, {"z", "x", "y"}},
      {{UsersColumn::email, false}, false, {"y", "z", "x"}},
      {{UsersColumn::place, false}, false, {"z", "x", "y"}},         // schools; equal ones keep their order
      {{UsersColumn::place, false}, true, {"y", "x", "z"}},          // groups; no group first
      {{UsersColumn::key, false}, false, {"y", "x", "z"}},           // a revoked key and none have no prefix
      {{UsersColumn::budget, false}, false, {"x", "z", "y"}},        // a revoked key still counts its spending
      {{UsersColumn::budget, true}, false, {"y", "z", "x"}},
  };
  for (const auto& c : cases) {
    // A new list for every case: the ties can be checked for stability just when the starting
    // order is known.
    std::vector<CodingApiUser> users{zeno, anna, bert};
    sortUsers(users, c.sort, c.students, insensitive);
    EXPECT_EQ(idsOf(users), c.order) << static_cast<int>(c.sort.column) << " " << c.sort.descending;
  }
  // A fresh sort is by name, ascending. Clicking the current column turns the direction; clicking
  // another one starts ascending, even when the previous column was descending.
  UsersSort sort;
  EXPECT_EQ(sort, (UsersSort{UsersColumn::name, false}));
  sort = usersSortAfterClick(sort, UsersColumn::budget);
  EXPECT_EQ(sort, (UsersSort{UsersColumn::budget, false}));
  sort = usersSortAfterClick(sort, UsersColumn::budget);
  EXPECT_EQ(sort, (UsersSort{UsersColumn::budget, true}));
  EXPECT_EQ(usersSortAfterClick(sort, UsersColumn::email), (UsersSort{UsersColumn::email, false}));
}

// From 80 per cent the tint is a warning, from 100 danger. 4000 of 5000 is exactly 80 and warns,
// 3999 does not. A budget of zero is danger even with nothing spent.
TEST(CodingApiTableTest, TheBudgetBarIsRedWhenSpentOrangeFromEightyPerCent) {
  struct Case {
    std::int64_t spent;
    std::int64_t budget;
    BudgetTint tint;
  };
  // The largest values catch careless arithmetic: multiplying such an amount by 100 overflows, and
  // as doubles most - 1 and most become the same number, which would turn a warning into danger.
  constexpr std::int64_t most = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {{0, 0, BudgetTint::danger},          {3999, 5000, BudgetTint::accent},
                        {4000, 5000, BudgetTint::warning},   {5000, 5000, BudgetTint::danger},
                        {6000, 5000, BudgetTint::danger},    {most / 8, most / 4, BudgetTint::accent},
                        {most - 1, most, BudgetTint::warning}, {0, most, BudgetTint::accent}};
  for (const auto& c : cases) EXPECT_EQ(budgetTint(c.spent, c.budget), c.tint) << c.spent << " of " << c.budget;
}

// Counting and naming treat a status differently: the count compares the exact text, the label is
// found by turning the text into capitals. "Created" therefore counts as an error but still gets
// the label for created.
TEST(CodingApiBulkTest, TheResultsAreCountedNamedAndCopiedRowByRow) {
  const std::vector<JSONValue> rows{
      JSONValue::parse(R"({"actorName": "Piet", "actorEmail": "piet@x", "status": "created", "apiKey": "sk-1"})"),
      JSONValue::parse(R"({"actorName": "Anna", "status": "created", "apiKey": "sk-2"})"),
      JSONValue::parse(R"({"actorName": "Bert", "actorEmail": "bert@x", "status": "skipped", "reason": "has a key"})"),
      JSONValue::parse(R"({"actorName": "Els", "status": "quota"})"),
      JSONValue::parse(R"({"actorName": 5, "status": "Created"})"),
      JSONValue::parse(R"({})")};
  const BulkCounts counts = bulkCounts(rows);
  EXPECT_EQ(counts.created, 2);
  EXPECT_EQ(counts.skipped, 1);
  EXPECT_EQ(counts.errors, 3);  // another status, a capital C, none
  EXPECT_EQ(bulkStatusKey(rows[0]), "ADMIN.DIREVER.BULK_STATUS_CREATED");
  EXPECT_EQ(bulkStatusKey(rows[3]), "ADMIN.DIREVER.BULK_STATUS_QUOTA");
  EXPECT_EQ(bulkStatusKey(rows[4]), "ADMIN.DIREVER.BULK_STATUS_CREATED");
  // A row without a status gets the error label, in line with being counted as an error.
  EXPECT_EQ(bulkStatusKey(rows[5]), "ADMIN.DIREVER.BULK_STATUS_ERROR");
  // The detail is the new key or else the reason, and empty when the row has neither.
  EXPECT_EQ(bulkDetail(rows[0]), "sk-1");
  EXPECT_EQ(bulkDetail(rows[2]), "has a key");
  EXPECT_EQ(bulkDetail(rows[3]), "");
  // The copy has name, address and key separated by tabs. The reason of a skipped row is not
  // copied although bulkDetail gives it, so the line ends with a tab. There is no line break after
  // the last row.
  EXPECT_EQ(bulkCopyText({rows[0], rows[2]}), "Piet\tpiet@x\tsk-1\nBert\tbert@x\t");
  // A name that is not a text becomes an empty column, and empty rows keep both tabs, so the
  // columns stay aligned when pasted.
  EXPECT_EQ(bulkCopyText(rows),
            "Piet\tpiet@x\tsk-1\nAnna\t\tsk-2\nBert\tbert@x\t\nEls\t\t\n\t\t\n\t\t");
  EXPECT_EQ(bulkCopyText({}), "");
  const BulkCounts none = bulkCounts({});
  EXPECT_EQ(none.created + none.skipped + none.errors, 0);
}

}  // namespace
}  // namespace corvane::app::admin::codingapi
