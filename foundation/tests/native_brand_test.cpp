/*
 * Checks how an edition is picked from a configured text and what follows from that choice: names,
 * addresses, roles, library tabs, admin panels and the tool catalog. The three constants are never
 * changed, so all tests can share them in any order. The policy tests wrap one of them in a
 * BrandPolicy and mostly set the school edition against the other two.
 */
#include "corvane/foundation/native_brand.h"

#include <gtest/gtest.h>

#include "corvane/foundation/brand_policy.h"

namespace corvane::foundation {
namespace {

using core::JSONValue;
using BrandCase = NativeBrand::Case;

const NativeBrand kSchool(BrandCase::school);
const NativeBrand kCorporate(BrandCase::corporate);
const NativeBrand kPublic(BrandCase::public_);

TEST(NativeBrand, InfoValueResolution) {
  EXPECT_EQ(NativeBrand::fromInfoValue(" \tPUBLIC "), kPublic);
  EXPECT_EQ(NativeBrand::fromInfoValue("Corporate"), kCorporate);
  // Spaces, tabs and letter case are forgiven, but a trailing newline is not: this text matches no
  // edition and falls back to school, just as a missing value does.
  EXPECT_EQ(NativeBrand::fromInfoValue("corporate\n"), kSchool);
  EXPECT_EQ(NativeBrand::fromInfoValue(std::nullopt), kSchool);
  // The raw value has to match exactly, so the capital that fromInfoValue accepts gives no value
  // here.
  EXPECT_FALSE(NativeBrand::fromRawValue("Public").has_value());
}

TEST(NativeBrand, BrandedReplacesTitlePlaceholderAndTheSchoolName) {
  EXPECT_EQ(kPublic.branded("{{appTitle}} en Velmora {{other}}"), "Tarnwick en Tarnwick {{other}}");
  // The school title is itself Velmora, so only the placeholder visibly changes; placeholders with
  // another name stay as they are.
  EXPECT_EQ(kSchool.branded("{{appTitle}} en Velmora {{other}}"), "Velmora en Velmora {{other}}");
}

TEST(NativeBrand, DerivedAddresses) {
  for (const auto c : NativeBrand::kAllCases) {
    const NativeBrand brand(c);
    EXPECT_EQ(brand.supportPhone().size(), 16u);
    EXPECT_EQ(brand.supportPhoneURL().find(' '), std::string::npos);
    // rfind with position 0 looks only at the start, so a result of 0 means "begins with".
    EXPECT_EQ(brand.supportPhoneURL().rfind("tel:+", 0), 0u);
    EXPECT_EQ(brand.webLoginURL(), brand.webAppURL() + "/login");
    EXPECT_EQ(brand.privacyStatementURL(), brand.websiteURL() + "/privacyverklaring");
    EXPECT_EQ(brand.videoFolderPath(), "/Video Team/" + std::string(brand.appTitle()) + "/");
    const auto trusted = brand.trustedWebHosts();
    // Hosts are compared by index, so reordering any of these lists breaks the test even when the
    // same hosts remain.
    EXPECT_EQ(trusted[0], brand.webHosts()[1]);
    EXPECT_EQ(trusted[2], brand.companionHosts()[0]);
    EXPECT_EQ(brand.emulatorPublicLoginTenantsURL("localhost", 5001),
              "http://localhost:5001/" + brand.backendProjectID() + "/europe-west1/listPublicLoginTenants?env=production");
  }
  EXPECT_EQ(kSchool.settingPhrase(), "in de klas");
  EXPECT_EQ(kPublic.settingPhrase(), "op kantoor");
  EXPECT_NE(kSchool.palette(), kCorporate.palette());
}

TEST(BrandPolicy, RolesNeverIncludeStudentsOutsideSchool) {
  const auto flags = JSONValue::object({{"admin", true}, {"leerling", true}, {"super", 1}});
  // The leerling flag is true but is dropped outside school, and super, given as the number 1
  // instead of true, yields no role.
  EXPECT_EQ(BrandPolicy{kCorporate}.roles(flags, true), (std::vector<std::string>{"admin"}));
  // School puts leerling first although the flags name only admin.
  EXPECT_EQ(BrandPolicy{kSchool}.roles(JSONValue::object({{"admin", true}}), true),
            (std::vector<std::string>{"leerling", "admin"}));
  EXPECT_EQ(BrandPolicy{kPublic}.roleKeys().size(), 4u);
  EXPECT_EQ(BrandPolicy{kPublic}.employeeRoleKey(), "EMPLOYEE_CORPORATE");
}

TEST(BrandPolicy, EditionDecisions) {
  const BrandPolicy school{kSchool};
  const BrandPolicy corporate{kCorporate};
  EXPECT_EQ(school.libraryTab("lessen"), "lessons");
  EXPECT_EQ(corporate.libraryTab("lessen"), "assistants");
  // Only the Dutch "lessen" leads to the lessons tab; the tab's own name is not accepted as input
  // and gets the default.
  EXPECT_EQ(school.libraryTab("lessons"), "assistants");
  EXPECT_EQ(corporate.libraryTab("workflows"), "workflows");
  EXPECT_EQ(corporate.libraryTab(std::nullopt), "assistants");
  EXPECT_TRUE(school.showsAdminPanel("alerts"));
  EXPECT_FALSE(corporate.showsAdminPanel("alerts"));
  EXPECT_FALSE(BrandPolicy{kPublic}.showsAdminPanel("duo-import"));
  EXPECT_TRUE(corporate.showsAdminPanel("users"));
  EXPECT_EQ(corporate.adminLabelKey("PANELS.SCHOLEN"), "PANELS.VESTIGINGEN");
  EXPECT_EQ(school.adminLabelKey("PANELS.SCHOLEN"), "PANELS.SCHOLEN");
  // Filtering keeps order and duplicates, so both "a" entries survive.
  EXPECT_EQ(corporate.withoutSchoolOnlyKeys({"a", "groepen", "a", "students"}), (std::vector<std::string>{"a", "a"}));
  EXPECT_TRUE(corporate.flagOrSchool(false) == false && school.flagOrSchool(false));
}

TEST(BrandPolicy, NormalizeCatalogPrefersTheEditionsLanguagesAndFiltersTools) {
  const auto catalog = JSONValue::parse(R"({
    "environmentTools": {"corpTool": "corporate", "pubTool": "public"},
    "languages": {"nl": [{"id": "fromDefault"}]},
    "publicLanguages": {"nl": [{"id": "free"}, {"id": "corpTool"}, {"id": "pubTool"}, {"noId": 1}]},
    "corporateLanguages": {"nl": []},
    "realtime": {"tools": [{"name": "corpTool"}, {"name": "pubTool"}]}
  })");
  const auto result = BrandPolicy{kPublic}.normalizeCatalog(catalog);
  // The public list replaces the default one, so fromDefault is gone. Of its four entries,
  // corpTool is dropped as a corporate tool and the last for having no id, while free stays
  // because environmentTools does not restrict it.
  EXPECT_EQ(*result.member("languages"),
            JSONValue::parse(R"({"nl": [{"id": "free"}, {"id": "pubTool"}]})"));
  EXPECT_EQ(result.member("publicLanguages"), nullptr);
  EXPECT_EQ(result.member("corporateLanguages"), nullptr);
  EXPECT_EQ(*result.member("realtime"), JSONValue::parse(R"({"tools": [{"name": "pubTool"}]})"));
  // For school the whole catalog comes back unchanged, including the lists of the other editions.
  EXPECT_EQ(BrandPolicy{kSchool}.normalizeCatalog(catalog), catalog);
  EXPECT_EQ(BrandPolicy{kCorporate}.normalizeCatalog(JSONValue::object()),
            JSONValue::object({{"languages", JSONValue::object()}}));
}

}  // namespace
}  // namespace corvane::foundation
