// The account screen's plain rules: unlinking, role keys, school titles and
// their order, migration records, password checks and the own texts.
#include <gtest/gtest.h>

#include "account/account_rules.h"
#include "account/account_texts.h"

namespace corvane::account {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;
using foundation::DesktopBrand;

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
  for (const auto& c : cases) EXPECT_EQ(canUnlink(c.providers, c.provider), c.expected) << c.provider;
}

TEST(AccountRules, RoleKeysFollowAFixedOrderAndTheStudentOnlyInTheSchoolEdition) {
  const std::vector<std::string> all = {"badmin", "admin", "medewerker", "leerling"};
  EXPECT_EQ(roleTextKeys(all, true, DesktopBrand::school),
            (std::vector<std::string>{"SHARED.ACCOUNT.ROLES.LEERLING", "SHARED.ACCOUNT.ROLES.DOCENT",
                                      "SHARED.ACCOUNT.ROLES.ADMIN", "SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN"}));
  for (DesktopBrand edition : {DesktopBrand::corporate, DesktopBrand::public_})
    EXPECT_EQ(roleTextKeys({"leerling", "medewerker"}, false, edition),
              std::vector<std::string>{"SHARED.ACCOUNT.ROLES.MEDEWERKER"});
  EXPECT_TRUE(roleTextKeys({"super"}, false, DesktopBrand::school).empty());
}

TEST(AccountRules, SchoolsAreTitledByNameAndPlaceAndSortedAsAFileBrowserDoes) {
  EXPECT_EQ(schoolFromRecord("s1", DocumentData{{"naam", DocumentValue("Noord")}, {"plaatsnaam", DocumentValue("Delft")}}).title,
            "Noord - Delft");
  EXPECT_EQ(schoolFromRecord("s2", DocumentData{{"plaatsnaam", DocumentValue("Delft")}}).title, "s2 - Delft");
  EXPECT_EQ(schoolFromRecord("s3", DocumentData{{"naam", DocumentValue(7)}}).title, "s3");
  EXPECT_EQ(schoolFromRecord("s4", DocumentData{{"naam", DocumentValue("")}}).title, "");

  std::vector<School> schools = {{"a", "School 10"}, {"b", "school 2"}, {"c", "Atheneum"}, {"d", "School 02b"}};
  sortSchools(schools);
  std::vector<std::string> order;
  for (const auto& school : schools) order.push_back(school.id);
  EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "d", "a"}));
}

TEST(AccountRules, MigrationRecordsKeepOnlyKnownSourcesAndTextFields) {
  const DocumentData account{
      {"migratieBronnen",
       DocumentValue(DocumentValue::Array{DocumentValue(DocumentValue::Map{{"sourceTenant", DocumentValue("demo")}}),
                                          DocumentValue(DocumentValue::Map{{"sourceTenant", DocumentValue(3)}}),
                                          DocumentValue("diduv")})}};
  EXPECT_EQ(migratedSourcesOf(&account), std::set<std::string>{"demo"});
  EXPECT_TRUE(migratedSourcesOf(nullptr).empty());

  const JSONValue answer = JSONValue::object(
      {{"bronnen", JSONValue::array({JSONValue::object({{"tenant", "varuzoruduz"}, {"email", "a@b.nl"}}),
                                     JSONValue::object({{"tenant", "elders"}}), JSONValue::object({{"email", "x"}}),
                                     JSONValue::object({{"tenant", "Diduv"}}), JSONValue::object({{"tenant", "diduv"}})})}});
  const auto kept = retainedSources(answer);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].string("tenant"), "varuzoruduz");
  EXPECT_EQ(kept[1].string("tenant"), "diduv");
  EXPECT_TRUE(retainedSources(JSONValue::object({{"bronnen", "none"}})).empty());

  EXPECT_FALSE(migrationJobOf(JSONValue::object()));
  EXPECT_FALSE(migrationJobOf(JSONValue::object({{"job", JSONValue::object({{"status", 1}})}})));
  const auto job = migrationJobOf(JSONValue::object({{"job", JSONValue::object({{"status", "completed"}, {"sourceTenant", "demo"}})}}));
  ASSERT_TRUE(job);
  EXPECT_EQ(job->status, "completed");
  EXPECT_EQ(job->sourceTenant, "demo");
}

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
    EXPECT_EQ(passwordProblemKey(c.expected).empty(), c.expected == PasswordProblem::none);
  }
}

TEST(AccountRules, SourceLabelsAndOptionsAreExactAndTheAccountPageHasOnePath) {
  EXPECT_EQ(migrationSourceLabelKey("varuzoruduz"), "SHARED.ACCOUNT.MIGRATION_SOURCE_VARUZORUDUZ");
  EXPECT_FALSE(migrationSourceLabelKey("Diduv"));
  EXPECT_FALSE(migrationSourceLabelKey(""));
  EXPECT_EQ(migrationOptionLabelKey("bestanden"), "SHARED.ACCOUNT.MIGRATION_OPTION_FILES");
  EXPECT_EQ(migrationOptionLabelKey("overig"), "");
  EXPECT_EQ(webAccountPage("https://web.example.org/"), "https://web.example.org/auth/account");
  EXPECT_EQ(webAccountPage(""), "");
}

TEST(AccountTexts, EveryKeyHasDutchAndEnglishAndTheTableIsOrdered) {
  EXPECT_TRUE(accountTextsSorted());
  EXPECT_EQ(accountText("NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT", "en"), "Your current password is wrong.");
  EXPECT_EQ(accountText("NATIVE.ACCOUNT.PASSWORD_WRONG_CURRENT", "de"), "Je huidige wachtwoord klopt niet.");
  EXPECT_FALSE(accountText("NATIVE.ACCOUNT.NOT_A_KEY", "nl"));
}

}  // namespace
}  // namespace corvane::account
