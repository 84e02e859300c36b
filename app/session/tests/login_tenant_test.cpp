/*
 * Checks the environment record of the login screen: decoding it from JSON, writing it back, and
 * telling the administration environment from the ordinary ones. A single record is strict and
 * throws TenantDecodeError, while a list skips the bad record, counts it and keeps the others. The
 * administration rule then decides which records visibleTenants() leaves out and which one
 * adminTenant() returns.
 */
#include "session/login_tenant.h"

#include <gtest/gtest.h>

namespace corvane::app::session {
namespace {

using core::JSONValue;

// Sets only the three required fields. The optional ones stay unset, which is not the same as
// false.
LoginTenant tenant(std::string key, std::string id, std::string title) {
  LoginTenant t;
  t.tenant = std::move(key);
  t.tenantId = std::move(id);
  t.titel = std::move(title);
  return t;
}

TEST(LoginTenantTest, MinimalRecordRoundTripsWithExactlyThreeKeys) {
  const auto decoded = LoginTenant::fromJSON(JSONValue::parse(R"({"tenant":"a","tenantId":"b","titel":"C"})"));
  EXPECT_FALSE(decoded.emailWachtwoord.has_value());
  EXPECT_FALSE(decoded.inlogMethodes.has_value());
  // Unset options are left out of the output instead of being written as null, and the keys keep
  // this order.
  EXPECT_EQ(decoded.toJSON().jsonString(), R"({"tenant":"a","tenantId":"b","titel":"C"})");
}

// Null is accepted only for an optional field, where it means the same as leaving it out. In a
// required field such as titel it is an error.
TEST(LoginTenantTest, NullOptionalIsAbsentAndWrongTypesFail) {
  EXPECT_FALSE(LoginTenant::fromJSON(JSONValue::parse(R"({"tenant":"a","tenantId":"b","titel":"C","emailWachtwoord":null})"))
                   .emailWachtwoord.has_value());
  // In order: text where a boolean belongs, a missing required field, a required field that is
  // null, a number in a list of texts, and a value that is no object at all.
  const char* bad[] = {
      R"({"tenant":"a","tenantId":"b","titel":"C","emailWachtwoord":"true"})",
      R"({"tenant":"a","tenantId":"b"})",
      R"({"tenant":"a","tenantId":"b","titel":null})",
      R"({"tenant":"a","tenantId":"b","titel":"C","inlogMethodes":[1]})",
      R"(["not an object"])",
  };
  for (const char* text : bad) EXPECT_THROW(LoginTenant::fromJSON(JSONValue::parse(text)), TenantDecodeError) << text;
}

TEST(LoginTenantTest, OneMalformedEntryIsSkippedAndTheRestKept) {
  int skipped = 0;
  const auto list = decodeTenantList(JSONValue::parse(R"({"tenants":[
      {"tenant":"a","tenantId":"a","titel":"Alpha"},
      {"tenant":"b","tenantId":"b"},
      {"tenant":"c","tenantId":"c","titel":"Gamma","emailWachtwoord":true}]})"),
                                     &skipped);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].tenant, "a");
  EXPECT_EQ(list[1].tenant, "c");
  EXPECT_EQ(skipped, 1);
  // Tolerance covers the entries, not the list itself: without "tenants" there is nothing to keep,
  // so decoding throws.
  EXPECT_THROW(decodeTenantList(JSONValue::parse(R"({"other":[]})")), TenantDecodeError);
}

struct AdminCase {
  const char* key;
  const char* title;
  bool admin;
};

class AdminEnvironmentTest : public ::testing::TestWithParam<AdminCase> {};

TEST_P(AdminEnvironmentTest, FollowsTheFoldingRule) {
  const auto& c = GetParam();
  EXPECT_EQ(tenant(c.key, "id-x", c.title).isAdminEnvironment(), c.admin) << c.key << " / " << c.title;
}

// The title is compared without case, spaces, hyphens and underscores, and as a whole:
// "ADMIN_OMGEVING" folds to "adminomgeving" and "ad min" to "admin", while "admins" matches
// neither. The key "default" must match exactly, so "Default" does not count, but the key "ADMIN"
// does.
INSTANTIATE_TEST_SUITE_P(Cases, AdminEnvironmentTest,
                         ::testing::Values(AdminCase{"default", "School", true}, AdminCase{"Default", "School", false},
                                           AdminCase{"x", "Admin Omgeving", true}, AdminCase{"x", "admin-omgeving", true},
                                           AdminCase{"x", "ADMIN_OMGEVING", true}, AdminCase{"x", "adminomgeving", true},
                                           AdminCase{"x", "ad min", true}, AdminCase{"x", "admins", false},
                                           AdminCase{"x", "admin omgeving2", false}, AdminCase{"ADMIN", "School", true}));

TEST(LoginTenantTest, LongRunsOfSeparatorsFoldWithoutOverflowingTheStack) {
  // About a million separators. A matcher that recurses once per character would exhaust the stack
  // on them, so the folding has to run in constant stack depth.
  constexpr std::size_t kLong = 1 << 20;
  const struct {
    std::string title;
    bool admin;
  } cases[] = {
      {"admin" + std::string(kLong, ' '), true},
      {"Admin" + std::string(kLong, '_') + "\t-Omgeving", true},
      {std::string(kLong, '-') + "admins", false},
  };
  // Prints only the first eight characters of the title, as a failure would otherwise write a
  // megabyte.
  for (const auto& c : cases) EXPECT_EQ(tenant("x", "id-x", c.title).isAdminEnvironment(), c.admin) << c.title.substr(0, 8);
}

TEST(LoginTenantTest, EqualityComparesEveryFieldButIdentityIsTheTenantId) {
  auto a = tenant("k", "id", "T");
  auto b = a;
  // The field goes from unset to false, and that alone makes the records unequal, while id() stays
  // the same.
  b.intuneAppBescherming = false;
  EXPECT_NE(a, b);
  EXPECT_EQ(a.id(), b.id());
}

// Three of the five are administration, by the key "default", by a title and by the key "ADMIN".
// The two left are sorted by title, so Alpha comes before Zeta although it was last in the input.
TEST(LoginTenantTest, VisibleTenantsDropAdminAndSortByTitle) {
  const std::vector<LoginTenant> all = {tenant("z", "z", "Zeta"), tenant("default", "default", "Centraal"),
                                        tenant("x", "x", "admin-omgeving"), tenant("ADMIN", "y", "Beheer"),
                                        tenant("a", "a", "Alpha")};
  const auto visible = visibleTenants(all);
  ASSERT_EQ(visible.size(), 2u);
  EXPECT_EQ(visible[0].titel, "Alpha");
  EXPECT_EQ(visible[1].titel, "Zeta");
  ASSERT_TRUE(adminTenant(all));
  // The result is also the first of the three in list order.
  EXPECT_EQ(adminTenant(all)->tenant, "default");
  EXPECT_FALSE(adminTenant({tenant("a", "a", "Alpha")}));
}

}  // namespace
}  // namespace corvane::app::session
