// The account screen's plain rules: unlinking, role keys, school titles and
// their order, migration records, password checks, and the catalogue texts of the screen.
#include <gtest/gtest.h>

#include "account/account_rules.h"
#include "session/signed_in_context.h"
#include "corvane/foundation/translation_catalogs.h"

namespace corvane::account {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;
using foundation::DesktopBrand;

// Two conditions have to hold: the method is linked and is not the password, and another method
// remains. The password is refused even beside Google, while Google may go when Microsoft stays,
// so the remaining method need not be the password. The last case asks for a method the account
// does not have.
TEST(AccountRules, UnlinkingNeedsAnotherMethodAndNeverTakesThePassword) {
  struct Case {
    std::set<std::string> providers;
    std::string provider;
    bool expected;
  } cases[] = {
      {{"password"}, "password", false},
      {{"password", "google.com"}, "password", false},
      {{"password", "google.com"}, "google.com", true},
      {{"google.com"}, "google.com", false},
      {{"google.com", "microsoft.com"}, "microsoft.com", true},
      {{"google.com", "apple.com"}, "google.com", true},  // a method the list does not show still counts
      {{"google.com", "apple.com"}, "microsoft.com", false},
  };
  // The cases run in one loop with non-fatal checks, so one wrong answer does not hide the others;
  // the provider is printed to tell them apart.
  for (const auto& c : cases) EXPECT_EQ(canUnlink(c.providers, c.provider), c.expected) << c.provider;
}

TEST(AccountRules, SchoolsAreTitledByNameAndPlaceAndSortedAsAFileBrowserDoes) {
  EXPECT_EQ(schoolFromRecord("s1", DocumentData{{"naam", DocumentValue("Noord")}, {"plaatsnaam", DocumentValue("Delft")}}).title,
            "Noord - Delft");
  // Without a name the record's id takes its place, and the town is still added.
  EXPECT_EQ(schoolFromRecord("s2", DocumentData{{"plaatsnaam", DocumentValue("Delft")}}).title, "s2 - Delft");
  // A name that is not text counts as missing, so the id is used; without a town there is no dash
  // either.
  EXPECT_EQ(schoolFromRecord("s3", DocumentData{{"naam", DocumentValue(7)}}).title, "s3");
  // An empty name is still a name: the title stays empty and does not fall back to the id.
  EXPECT_EQ(schoolFromRecord("s4", DocumentData{{"naam", DocumentValue("")}}).title, "");

  // The names mix upper and lower case, an accent, numbers of different lengths and a leading
  // zero, each of which a plain comparison of bytes would order differently.
  std::vector<School> schools = {{"a", "School 10"}, {"b", "school 2"}, {"c", "Atheneum"}, {"d", "School 02b"}, {"e", "École"}};
  sortSchools(schools);
  // The ids are compared because they show the order at a glance: Atheneum, École, school 2,
  // School 02b, School 10. Numbers count by value, so 2 comes before 10, and case makes no
  // difference.
  std::vector<std::string> order;
  for (const auto& school : schools) order.push_back(school.id);
  // "École" with the E's, not after every other letter.
  EXPECT_EQ(order, (std::vector<std::string>{"c", "e", "b", "d", "a"}));
}

TEST(AccountRules, MigrationRecordsKeepOnlyKnownSourcesAndTextFields) {
  // Only the first entry counts. The second has a number where the tenant should be, and the third
  // is a bare text and not a map, so it is skipped although diduv is a known source.
  const DocumentData account{
      {"migratieBronnen",
       DocumentValue(DocumentValue::Array{DocumentValue(DocumentValue::Map{{"sourceTenant", DocumentValue("demo")}}),
                                          DocumentValue(DocumentValue::Map{{"sourceTenant", DocumentValue(3)}}),
                                          DocumentValue("diduv")})}};
  EXPECT_EQ(migratedSourcesOf(&account), std::set<std::string>{"demo"});
  // An account without a record is passed as null and has no migrated sources.
  EXPECT_TRUE(migratedSourcesOf(nullptr).empty());

  // Five sources are offered and two survive. The unknown tenant, the entry without a tenant and
  // "Diduv" with a capital are dropped, since names are compared exactly; the rest keep the order
  // of the answer.
  const JSONValue answer = JSONValue::object(
      {{"bronnen", JSONValue::array({JSONValue::object({{"tenant", "varuzoruduz"}, {"email", "a@b.nl"}}),
                                     JSONValue::object({{"tenant", "elders"}}), JSONValue::object({{"email", "x"}}),
                                     JSONValue::object({{"tenant", "Diduv"}}), JSONValue::object({{"tenant", "diduv"}})})}});
  const auto kept = retainedSources(answer);
  // Fatal, because the next two checks index into the list.
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].string("tenant"), "varuzoruduz");
  EXPECT_EQ(kept[1].string("tenant"), "diduv");
  // A text where the list should be gives no sources and no error.
  EXPECT_TRUE(retainedSources(JSONValue::object({{"bronnen", "none"}})).empty());

  // There is a job only when the answer holds one with a text as its status; a missing job and a
  // numeric status both give none.
  EXPECT_FALSE(migrationJobOf(JSONValue::object()));
  EXPECT_FALSE(migrationJobOf(JSONValue::object({{"job", JSONValue::object({{"status", 1}})}})));
  const auto job = migrationJobOf(JSONValue::object({{"job", JSONValue::object({{"status", "completed"}, {"sourceTenant", "demo"}})}}));
  ASSERT_TRUE(job);
  EXPECT_EQ(job->status, "completed");
  EXPECT_EQ(job->sourceTenant, "demo");
}

// The strength rule is tried from three sides: kort1 mixes letters and a digit but is too short,
// alleenletters is long enough but has no digit, and 1234567890 has no letter. The mismatch and
// unchanged cases use passwords that are not reported as weak.
TEST(AccountRules, APasswordChangeIsCheckedBeforeAnythingIsSent) {
  struct Case {
    const char *current, *next, *confirmation;
    PasswordProblem expected;
  } cases[] = {
      {"", "nieuw-wachtwoord1", "nieuw-wachtwoord1", PasswordProblem::currentMissing},
      {"geheim123", "kort1", "kort1", PasswordProblem::tooWeak},
      {"geheim123", "alleenletters", "alleenletters", PasswordProblem::tooWeak},
      {"geheim123", "1234567890", "1234567890", PasswordProblem::tooWeak},
      {"geheim123", "nieuwGeheim42", "nieuwGeheim43", PasswordProblem::mismatch},
      {"geheim123", "geheim123", "geheim123", PasswordProblem::unchanged},
      {"geheim123", "nieuwGeheim42", "nieuwGeheim42", PasswordProblem::none},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(passwordProblem(c.current, c.next, c.confirmation), c.expected) << c.next;
    // Compares two truth values: the key is empty exactly when there is no problem, so every
    // problem has a text to show.
    EXPECT_EQ(passwordProblemKey(c.expected).empty(), c.expected == PasswordProblem::none);
  }
}

TEST(AccountRules, SourceLabelsAndOptionsAreExactAndTheAccountPageHasOnePath) {
  EXPECT_EQ(migrationSourceLabelKey("varuzoruduz"), "SHARED.ACCOUNT.MIGRATION_SOURCE_VARUZORUDUZ");
  // An unknown source has no label at all, whereas an unknown option below gives an empty key;
  // callers have to test for each in its own way.
  EXPECT_FALSE(migrationSourceLabelKey("Diduv"));
  EXPECT_FALSE(migrationSourceLabelKey(""));
  EXPECT_EQ(migrationOptionLabelKey("bestanden"), "SHARED.ACCOUNT.MIGRATION_OPTION_FILES");
  EXPECT_EQ(migrationOptionLabelKey("overig"), "");
  // The slash that ends the origin is not doubled. An empty origin gives an empty address and not
  // a bare path.
  EXPECT_EQ(webAccountPage("https://web.example.org/"), "https://web.example.org/auth/account");
  EXPECT_EQ(webAccountPage(""), "");
}

// Every text the account screen shows comes from the application's
// catalogues: each interface language has its own text for each key, the
// rules' keys included.
TEST(AccountTexts, EveryKeyOfTheScreenHasATextInEachInterfaceLanguage) {
  // This list is kept by hand, so a text newly used on the screen has to be added here to be
  // covered. The keys appended below may repeat some of these, which only means they are looked up
  // twice.
  std::vector<std::string> keys = {
      "APP_MESSAGES.M_F16D47AEA4AE", "COMMON.CANCEL", "COMMON.ERROR", "LABELS.EMAIL",
      "NATIVE.ACCOUNT.CHANGE_PASSWORD", "NATIVE.ACCOUNT.CHANGE_PASSWORD_DESC", "NATIVE.ACCOUNT.CONFIRM_PASSWORD",
      "NATIVE.ACCOUNT.CURRENT_PASSWORD", "NATIVE.ACCOUNT.IDENTITY_CHANGED", "NATIVE.ACCOUNT.LINK_IN_BROWSER",
      "NATIVE.ACCOUNT.NEW_PASSWORD", "NATIVE.ACCOUNT.NOT_AVAILABLE", "NATIVE.ACCOUNT.PASSWORD_CHANGED",
      "NATIVE.ACCOUNT.PASSWORD_CURRENT_MISSING", "NATIVE.ACCOUNT.PASSWORD_MISMATCH",
      "NATIVE.ACCOUNT.PASSWORD_TOO_WEAK", "NATIVE.ACCOUNT.PASSWORD_UNCHANGED",
      "NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT", "SHARED.ACCOUNT.ANONYMOUS", "SHARED.ACCOUNT.CHECK_MIGRATION_SOURCES",
      "SHARED.ACCOUNT.CONTACT_ADMIN", "SHARED.ACCOUNT.DATA_INCORRECT_DESC", "SHARED.ACCOUNT.EMAIL_LABEL",
      "SHARED.ACCOUNT.EMAIL_LINK_SENT", "SHARED.ACCOUNT.LINK", "SHARED.ACCOUNT.LINKED",
      "SHARED.ACCOUNT.LOGIN_METHODS", "SHARED.ACCOUNT.LOGIN_METHODS_DESC", "SHARED.ACCOUNT.LOG_OUT",
      "SHARED.ACCOUNT.MAIN_LOCATION", "SHARED.ACCOUNT.MIGRATION_ALREADY_COMPLETED_DESC",
      "SHARED.ACCOUNT.MIGRATION_COMPLETED", "SHARED.ACCOUNT.MIGRATION_DESC",
      "SHARED.ACCOUNT.MIGRATION_OPTIONS_TITLE", "SHARED.ACCOUNT.MIGRATION_OPTION_ASSISTANTS",
      "SHARED.ACCOUNT.MIGRATION_OPTION_CHATS", "SHARED.ACCOUNT.MIGRATION_OPTION_FILES",
      "SHARED.ACCOUNT.MIGRATION_OPTION_PROFILE", "SHARED.ACCOUNT.MIGRATION_SOURCE_DEMO",
      "SHARED.ACCOUNT.MIGRATION_SOURCE_DIDUV", "SHARED.ACCOUNT.MIGRATION_SOURCE_SUMMARY",
      "SHARED.ACCOUNT.MIGRATION_SOURCE_VARUZORUDUZ", "SHARED.ACCOUNT.MIGRATION_STARTED",
      "SHARED.ACCOUNT.MIGRATION_TITLE", "SHARED.ACCOUNT.NAME_LABEL", "SHARED.ACCOUNT.NOT_LINKED",
      "SHARED.ACCOUNT.NO_MIGRATION_SOURCES", "SHARED.ACCOUNT.ONLY_LOGIN_METHOD",
      "SHARED.ACCOUNT.PASSWORD_EMAIL_DESC", "SHARED.ACCOUNT.PASSWORD_RESET_SENT",
      "SHARED.ACCOUNT.PASSWORD_SECTION_TITLE", "SHARED.ACCOUNT.PROFILE_TAB", "SHARED.ACCOUNT.ROLES.ADMIN",
      "SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN", "SHARED.ACCOUNT.ROLES.DOCENT", "SHARED.ACCOUNT.ROLES.LEERLING",
      "SHARED.ACCOUNT.ROLES.MEDEWERKER", "SHARED.ACCOUNT.ROLES_LABEL", "SHARED.ACCOUNT.SEND_LINK",
      "SHARED.ACCOUNT.START_MIGRATION", "SHARED.ACCOUNT.UNLINK", "SHARED.NAVIGATION.ACCOUNT"};
  const std::vector<std::string> roles = {"admin", "badmin", "docent", "leerling", "medewerker"};
  // Asking the rules for their keys, instead of listing them, also covers a key that is changed
  // there later.
  for (const std::string& key : corvane::app::session::roleTextKeys(roles, true, foundation::DesktopBrand::school)) keys.push_back(key);
  // The label is optional and is read here without a test, so only tenants known to the rules may
  // stand in this loop.
  for (const auto tenant : {"demo", "varuzoruduz", "diduv"}) keys.emplace_back(*migrationSourceLabelKey(tenant));
  for (const auto option : {"profiel", "chats", "bestanden", "assistenten"}) keys.emplace_back(migrationOptionLabelKey(option));
  auto& catalogs = foundation::TranslationCatalogs::shared();
  for (const auto language : {"nl", "en", "de", "fr"}) {
    // Each language is searched in its own catalogue, so a missing text is reported with its
    // language and key.
    const auto catalog = catalogs.catalog(language);
    ASSERT_NE(catalog, nullptr) << language;
    for (const std::string& key : keys) EXPECT_NE(catalog->find(key), nullptr) << language << " " << key;
  }
  // A few exact texts show that the languages really differ, and the French one that the source's
  // name is filled in.
  EXPECT_EQ(catalogs.text("NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT", "en"), "Your current password is wrong.");
  EXPECT_EQ(catalogs.text("NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT", "de"), "Dein aktuelles Passwort ist falsch.");
  EXPECT_EQ(catalogs.text("SHARED.ACCOUNT.MIGRATION_DESC", "fr", {{"source", "Diduv"}}),
            "Transférez les données de votre ancien compte dans Diduv vers ce compte.");
}

}  // namespace
}  // namespace corvane::account
