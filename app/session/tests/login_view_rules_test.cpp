/*
 * Checks the rules behind the login screen as plain functions, without a window: which
 * environments a search shows, how high the list is, which text keys and forms appear, and how a
 * hex colour is read. Several rules take the edition, so the same input can give another result
 * for school, corporate and public_.
 */
#include "session/login_view_rules.h"

#include <gtest/gtest.h>

namespace corvane::app::session {
namespace {

using foundation::NativeBrand;
namespace rules = login_rules;

// Numbers the records from 0, so the first has key "k0" and id "id0". The increment sits in the
// second use, which gives both the same number.
std::vector<LoginTenant> tenants(std::initializer_list<const char*> titles) {
  std::vector<LoginTenant> out;
  int i = 0;
  for (const char* title : titles) {
    LoginTenant t;
    t.tenant = "k" + std::to_string(i);
    t.tenantId = "id" + std::to_string(i++);
    t.titel = title;
    out.push_back(t);
  }
  return out;
}

TEST(LoginViewRulesTest, SearchMinimumDependsOnTheEdition) {
  const auto list = tenants({"Alpha College", "Beta Lyceum"});
  // The corporate edition shows nothing below three characters: "al" gives no match and a hint,
  // "alp" finds Alpha College. The other editions list everything when the search is blank.
  EXPECT_TRUE(rules::filteredTenants(list, "al", NativeBrand::Case::corporate).empty());
  EXPECT_TRUE(rules::showsSearchHint("al", NativeBrand::Case::corporate));
  EXPECT_EQ(rules::filteredTenants(list, "alp", NativeBrand::Case::corporate).size(), 1u);
  EXPECT_EQ(rules::filteredTenants(list, "   ", NativeBrand::Case::public_).size(), 2u);
  EXPECT_EQ(rules::filteredTenants(list, "", NativeBrand::Case::school).size(), 2u);
  EXPECT_FALSE(rules::showsSearchHint("", NativeBrand::Case::school));
}

TEST(LoginViewRulesTest, WordsMatchInAnyOrderAndCaseButNotAccents) {
  const auto list = tenants({"Sint Joris College", "Café de Kroon"});
  // Every word has to occur in the title, in whatever order.
  EXPECT_EQ(rules::filteredTenants(list, "COLLEGE JORIS", NativeBrand::Case::school).size(), 1u);
  EXPECT_TRUE(rules::filteredTenants(list, "cafe", NativeBrand::Case::school).empty());
  // Case folding also covers accented letters, so É finds é, but a plain e does not.
  EXPECT_EQ(rules::filteredTenants(list, "CAFÉ", NativeBrand::Case::school).size(), 1u);
  // Only titles are searched; "k0" is the key of the first record and finds nothing.
  EXPECT_TRUE(rules::filteredTenants(list, "k0", NativeBrand::Case::school).empty());
}

TEST(LoginViewRulesTest, ListHeights) {
  // The values fit 26 per row plus 8: one row gives 34 and six give 164. Seven would give 190,
  // which is cut to the maximum of 180.
  EXPECT_EQ(rules::listHeight(1), 34);
  EXPECT_EQ(rules::listHeight(6), 164);
  EXPECT_EQ(rules::listHeight(7), 180);
  EXPECT_EQ(rules::listHeight(60), 180);
}

TEST(LoginViewRulesTest, HeadingAndPasswordRules) {
  EXPECT_EQ(rules::headingKey(false, NativeBrand::Case::school), "LOGIN.CHOOSE_ENVIRONMENT");
  EXPECT_EQ(rules::headingKey(true, NativeBrand::Case::school), "LOGIN.LOGIN_WITH_SCHOOL_ACCOUNT");
  EXPECT_EQ(rules::headingKey(true, NativeBrand::Case::public_), "LOGIN.LOGIN_WITH_WORK_ACCOUNT");
  EXPECT_EQ(rules::searchPromptKey(NativeBrand::Case::school), "LOGIN.SELECT_ENVIRONMENT");
  EXPECT_EQ(rules::searchPromptKey(NativeBrand::Case::corporate), "LOGIN.SELECT_ORGANIZATION");
  EXPECT_EQ(rules::searchPromptKey(NativeBrand::Case::public_), "LOGIN.SELECT_ORGANIZATION");
  // The address only has to be non-empty, so a single space passes; the password needs at least
  // six characters. Whether the address is valid is not decided here.
  EXPECT_TRUE(rules::canSubmitPassword(" ", "123456"));
  EXPECT_FALSE(rules::canSubmitPassword("a@b", "12345"));
  EXPECT_FALSE(rules::canSubmitPassword("", "123456"));
  EXPECT_TRUE(rules::canSubmitPassword("a@b", "😀😀😀😀😀😀"));
}

TEST(LoginViewRulesTest, RestoreAndFormChoice) {
  auto list = tenants({"Alpha", "Beta"});
  EXPECT_EQ(rules::restoredTenant(list, std::string("k1"))->titel, "Beta");
  // The remembered key is matched with its exact case, so "K1" does not find "k1".
  EXPECT_FALSE(rules::restoredTenant(list, std::string("K1")));
  EXPECT_FALSE(rules::restoredTenant(list, std::nullopt));
  LoginTenant admin = list[0];
  admin.tenant = "default";
  // The administration environment shows the form even when the second argument is false, and
  // without an environment it stays hidden even when that is true.
  EXPECT_TRUE(rules::showsPasswordForm(admin, false));
  EXPECT_FALSE(rules::showsPasswordForm(list[0], false));
  EXPECT_FALSE(rules::showsPasswordForm(std::nullopt, true));
  // An unset option counts as no, so only the record changed here offers the link.
  list[0].emailWachtwoord = true;
  EXPECT_TRUE(rules::offersEmailLink(list[0]));
  EXPECT_FALSE(rules::offersEmailLink(list[1]));
}

TEST(LoginViewRulesTest, ColorFromHex) {
  const rules::Rgb tint{227, 242, 253};
  EXPECT_EQ(rules::colorFromHex("#E3F2FD"), tint);
  EXPECT_EQ(rules::colorFromHex("E3F2FD"), tint);
  // Number signs are stripped from both ends and the digits may be in either case.
  EXPECT_EQ(rules::colorFromHex("##e3f2fd##"), tint);
  // With seven digits the lowest six count: 1E3F2FD keeps E3, F2 and FD, which are 227, 242 and
  // 253.
  EXPECT_EQ(rules::colorFromHex("1E3F2FD"), tint);
  EXPECT_EQ(rules::colorFromHex(""), rules::Rgb{});
  EXPECT_EQ(rules::colorFromHex("xyz"), rules::Rgb{});
  // A sign is refused instead of being read as a negative number. The next case has 17 digits,
  // more than 64 bits can hold, and also gives the default colour.
  EXPECT_EQ(rules::colorFromHex("-E3F2FD"), rules::Rgb{});
  EXPECT_EQ(rules::colorFromHex("FFFFFFFFFFFFFFFFF"), rules::Rgb{});
  EXPECT_EQ(rules::editionTint(NativeBrand::Case::corporate), "#E8EAF6");
}

}  // namespace
}  // namespace corvane::app::session
