// The login domains and retention periods of the tenant editor: defaults,
// what a stored entry shows, and that stored entries keep their own keys.

#include <gtest/gtest.h>

#include "admin/tenants/tenant_editor_values.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

TEST(TenantEditorValues, ARecordWithoutRetentionGetsTheSevenDefaultPeriods) {
  const auto list = retentionOf(JSONValue::object());
  struct Row {
    const char* collection;
    const char* period;
  };
  const Row expected[] = {{"chats", "3"},       {"chatberichten", "3"}, {"lesgroepen", "summer"}, {"groepen", "summer"},
                          {"leerlingen", "96"}, {"medewerkers", "96"},  {"bestanden", "3"}};
  ASSERT_EQ(list.size(), std::size(expected));
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].string("collectie"), std::optional<std::string>(expected[i].collection));
    EXPECT_EQ(retentionPeriod(list[i]), expected[i].period);
    EXPECT_EQ(list[i].string("uniqueKey").value_or("").size(), 36u);
  }
  // Each default entry has its own key.
  EXPECT_NE(list[0].string("uniqueKey"), list[1].string("uniqueKey"));
}

TEST(TenantEditorValues, StoredRetentionIsShownAsItIs) {
  struct Case {
    const char* record;
    std::size_t rows;
    const char* firstPeriod;
    const char* firstLabel;
  };
  const Case cases[] = {
      // A stored list stays, also with a collection outside the defaults
      // and without some of them.
      {R"({"bewaartermijn": [{"collectie": "notities", "retentie": "12", "x": 1}]})", 1, "12",
       "BEWERK_PERMISSIE.TENANT.COLLECTIONS.NOTITIES"},
      // Without "retentie" the picker shows three months.
      {R"({"bewaartermijn": [{"collectie": "chatberichten"}]})", 1, "3",
       "BEWERK_PERMISSIE.TENANT.COLLECTIONS.CHATBERICHTEN"},
      // A period not offered is kept.
      {R"({"bewaartermijn": [{"collectie": "chats", "retentie": "7"}]})", 1, "7",
       "BEWERK_PERMISSIE.TENANT.COLLECTIONS.CHATS"},
      // No collection: the label of the empty name.
      {R"({"bewaartermijn": [{"retentie": "1"}]})", 1, "1", "BEWERK_PERMISSIE.TENANT.COLLECTIONS."},
      // Not a list of maps: the defaults.
      {R"({"bewaartermijn": "12"})", 7, "3", "BEWERK_PERMISSIE.TENANT.COLLECTIONS.CHATS"},
      {R"({"bewaartermijn": [{"collectie": "chats"}, 3]})", 7, "3", "BEWERK_PERMISSIE.TENANT.COLLECTIONS.CHATS"},
  };
  for (const auto& c : cases) {
    const auto list = retentionOf(JSONValue::parse(c.record));
    ASSERT_EQ(list.size(), c.rows) << c.record;
    EXPECT_EQ(retentionPeriod(list[0]), c.firstPeriod) << c.record;
    EXPECT_EQ(retentionCollectionLabelKey(list[0]), c.firstLabel) << c.record;
  }
  // Changing a period keeps the entry's other keys.
  const auto stored = retentionOf(JSONValue::parse(cases[0].record));
  const auto changed = withValue(stored[0], "retentie", "summer");
  EXPECT_EQ(retentionPeriod(changed), "summer");
  EXPECT_EQ(changed.integer("x"), std::optional<std::int64_t>(1));
}

TEST(TenantEditorValues, ThePeriodsOfferedInTheirOrder) {
  std::vector<std::string> values;
  for (const auto& option : retentionPeriods()) values.push_back(option.value);
  EXPECT_EQ(values, (std::vector<std::string>{"1", "3", "6", "12", "18", "24", "36", "48", "60", "72", "84", "96",
                                              "summer"}));
  EXPECT_EQ(retentionPeriods()[3].textKey, "BEWERK_OMGEVING.DATA_RETENTIE.RETENTION_PERIODS.1_YEAR");
  EXPECT_EQ(retentionPeriods().back().textKey, "BEWERK_OMGEVING.DATA_RETENTIE.RETENTION_PERIODS.SUMMER");
}

TEST(TenantEditorValues, LoginDomainsAreReadAndChangedWithoutLosingTheirKeys) {
  struct Case {
    const char* record;
    std::size_t rows;
  };
  for (const Case& c : {Case{R"({})", 0}, Case{R"({"domeinen": "school.nl"})", 0},
                        Case{R"({"domeinen": [{"domein": "a.nl"}, "b.nl"]})", 0},
                        Case{R"({"domeinen": [{"domein": "a.nl"}, {"domein": "a.nl"}]})", 2}})
    EXPECT_EQ(listOfMaps(JSONValue::parse(c.record), "domeinen").size(), c.rows) << c.record;

  // A stored entry without a type shows an employee account and keeps no
  // type until one is chosen; its other keys stay.
  const auto entry = JSONValue::parse(R"({"domein": "Leerling.School.nl ", "extra": true, "schoolId": 4})");
  EXPECT_EQ(domainAccountType(entry), "medewerker");
  EXPECT_EQ(entry.member("accountType"), nullptr);
  EXPECT_EQ(domainValue(entry, "domein"), "Leerling.School.nl ");  // as typed
  EXPECT_EQ(domainValue(entry, "schoolId"), "");                   // not a text
  const auto changed = withValue(entry, "accountType", "leerling");
  EXPECT_EQ(domainAccountType(changed), "leerling");
  EXPECT_EQ(changed.flag("extra"), std::optional<bool>(true));
  EXPECT_EQ(changed.member("uniqueKey"), nullptr);  // only new rows get one

  const auto added = newLoginDomain();
  EXPECT_EQ(added.string("uniqueKey").value_or("").size(), 36u);
  EXPECT_EQ(domainValue(added, "domein"), "");
  EXPECT_EQ(domainAccountType(added), "medewerker");
  EXPECT_EQ(domainValue(added, "schoolId"), "");
}

TEST(TenantEditorValues, TheStudentAccountTypeOnlyInTheSchoolEdition) {
  const auto values = [](bool school) {
    std::vector<std::string> out;
    for (const auto& option : accountTypeOptions(school)) out.push_back(option.value);
    return out;
  };
  EXPECT_EQ(values(true), (std::vector<std::string>{"medewerker", "leerling", "automatisch"}));
  EXPECT_EQ(values(false), (std::vector<std::string>{"medewerker", "automatisch"}));
}

// A form with one field of every kind the editor knows.
TenantFormSchema everyKindForm() {
  TenantFormSchema form;
  form.id = "abonnementen";
  const auto field = [](std::string key, std::string kind, bool immutable = false) {
    TenantFormField out;
    out.key = std::move(key);
    out.kind = std::move(kind);
    out.immutable = immutable;
    return out;
  };
  form.fields = {field("actief", "boolean"), field("google", "provider"), field("microsoft", "provider"),
                 field("wachtwoord", "provider"), field("klant", "customer"), field("plan", "choice"),
                 field("maxGebruikers", "number"), field("domeinen", "list"), field("sleutel", "secret"),
                 field("tenant", "text", true)};
  form.fields[5].options = std::vector<TenantFormOption>{{"basis", "Basis"}, {"plus", "Plus"}};
  return form;
}

TEST(TenantEditorValues, EachKindIsReadFromItsOwnPlaceInTheRecord) {
  const auto form = everyKindForm();
  const JSONValue stored = tenantFormValues(form, JSONValue::parse(R"({
    "actief": "ja", "inlogMethodes": ["microsoft", "google"],
    "klant": [{"collection": "klanten", "docId": "k7"}], "plan": "plus", "maxGebruikers": 250,
    "domeinen": ["a.nl", 3, "b.nl"], "sleutel": "sk-1", "tenant": "noord", "google": false})"));
  EXPECT_EQ(stored.flag("actief"), std::optional<bool>(false));  // not a flag
  EXPECT_EQ(stored.flag("google"), std::optional<bool>(true));   // from the sign-in methods, not its own key
  EXPECT_EQ(stored.flag("microsoft"), std::optional<bool>(true));
  EXPECT_EQ(stored.flag("wachtwoord"), std::optional<bool>(false));
  EXPECT_EQ(stored.string("klant"), std::optional<std::string>("k7"));
  EXPECT_EQ(stored.string("plan"), std::optional<std::string>("plus"));
  EXPECT_EQ(stored.string("maxGebruikers"), std::optional<std::string>("250"));
  EXPECT_EQ(stored.string("domeinen"), std::optional<std::string>("a.nl, b.nl"));
  EXPECT_EQ(stored.string("sleutel"), std::optional<std::string>("sk-1"));

  // No record: the defaults, a choice its first option.
  const JSONValue fresh = tenantFormValues(form, JSONValue::object());
  EXPECT_EQ(fresh.flag("google"), std::optional<bool>(false));
  EXPECT_EQ(fresh.string("klant"), std::optional<std::string>(""));
  EXPECT_EQ(fresh.string("plan"), std::optional<std::string>("basis"));
  EXPECT_EQ(fresh.string("maxGebruikers"), std::optional<std::string>(""));
}

TEST(TenantEditorValues, AStoredRecordWritesOnlyItsChangedFieldsEachInItsOwnForm) {
  const auto form = everyKindForm();
  JSONValue values = tenantFormValues(form, JSONValue::parse(R"({"inlogMethodes": ["wachtwoord"], "tenant": "noord"})"));
  // Nothing changed: nothing written.
  EXPECT_EQ(tenantFormSaveValues(form, values, {}, true), JSONValue::object());

  struct Case {
    const char* key;
    JSONValue value;
    const char* written;  // the map handed on, as JSON
  };
  const Case cases[] = {
      // One switched-on sign-in method: all switched-on ones, in field order.
      {"google", true, R"({"inlogMethodes": ["google", "wachtwoord"]})"},
      {"wachtwoord", false, R"({"inlogMethodes": []})"},
      {"klant", "k2", R"({"klant": [{"docId": "k2", "collection": "klanten"}]})"},
      {"klant", "", R"({"klant": []})"},
      {"maxGebruikers", "+12", R"({"maxGebruikers": 12})"},
      {"maxGebruikers", "", R"({})"},     // emptied: the stored number stays
      {"maxGebruikers", "1.5", R"({})"},  // not a whole number: not written
      {"domeinen", " a.nl, ,A.NL,b.nl ", R"({"domeinen": ["a.nl", "b.nl"]})"},
      {"domeinen", "", R"({"domeinen": []})"},
      {"sleutel", "", R"({})"},  // an empty secret keeps the stored one
      {"sleutel", "sk-2", R"({"sleutel": "sk-2"})"},
      {"tenant", "zuid", R"({})"},  // fixed once stored
      {"plan", "plus", R"({"plan": "plus"})"},
  };
  for (const auto& c : cases) {
    JSONValue changed = values;
    changed[c.key] = c.value;
    EXPECT_EQ(tenantFormSaveValues(form, changed, {c.key}, true), JSONValue::parse(c.written)) << c.key << " " << c.written;
  }

  // A new record writes every field, the fixed ones too.
  const JSONValue all = tenantFormSaveValues(form, values, {}, false);
  EXPECT_EQ(all.string("tenant"), std::optional<std::string>("noord"));
  EXPECT_EQ(*all.member("inlogMethodes"), JSONValue::parse(R"(["wachtwoord"])"));
  EXPECT_EQ(all.member("google"), nullptr);  // no sign-in method under its own key
  EXPECT_EQ(all.member("maxGebruikers"), nullptr);
}

}  // namespace
}  // namespace corvane::app::admin
