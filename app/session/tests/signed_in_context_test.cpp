/*
 * Checks how a sign-in turns into roles, rights and on-screen text. Several cases build a
 * SignedInContext by hand, with equal real and effective claims, ask it for a view or a right and
 * compare the outcome. The view comes back as a separate context, so the one it started from
 * remains as the reference. The others run small tables through the initials, the view names, the
 * owner check and the role text keys. No backend is opened and no state is shared between the
 * tests, so their order does not matter.
 */
#include "session/signed_in_context.h"

#include "session/auth_client.h"

#include <gtest/gtest.h>

#include <functional>

namespace corvane::app::session {
namespace {

using core::JSONValue;
using RoleView = SignedInContext::RoleView;

// Starts with effective and real claims alike, the state before a view is chosen. A test can then
// tell what viewing() changed from what it left alone.
SignedInContext context(JSONValue claims, std::vector<std::string> roles) {
  SignedInContext c;
  c.uid = "u1";
  c.claims = claims;
  c.realClaims = claims;
  c.realRoles = std::move(roles);
  return c;
}

// An administrator may step down to medewerker but not sideways to schoolAdmin.
TEST(SignedInContextTest, AdminViewingAsMedewerker) {
  const auto c = context(JSONValue::object({{"admin", true}}), {"admin"});
  const auto viewed = c.viewing(RoleView::medewerker);
  EXPECT_EQ(viewed.viewAs, RoleView::medewerker);
  // The roles follow the view and not the account: the held "admin" gives way to "medewerker"
  // alone.
  EXPECT_EQ(viewed.roles(), (std::vector<std::string>{"medewerker"}));
  EXPECT_EQ(viewed.claims.flag("admin"), false);
  EXPECT_EQ(viewed.claims.flag("medewerker"), true);
  // A view that is not allowed does not fail loudly. It yields a context without a view and with
  // the real claims, so callers must look at viewAs to learn of the refusal.
  const auto refused = c.viewing(RoleView::schoolAdmin);
  EXPECT_EQ(refused.viewAs, RoleView::none);
  EXPECT_EQ(refused.claims, c.realClaims);
}

TEST(SignedInContextTest, BoardAdminViewingAsSchoolAdmin) {
  const auto c = context(JSONValue::object({{"medewerker", true}, {"badmin", true}}), {"medewerker", "badmin"});
  const auto viewed = c.viewing(RoleView::schoolAdmin);
  // "badmin" is replaced by "admin" while "medewerker" stays in front. The comparison covers order
  // as well as content.
  EXPECT_EQ(viewed.roles(), (std::vector<std::string>{"medewerker", "admin"}));
  EXPECT_EQ(viewed.claims.flag("admin"), true);
  EXPECT_EQ(viewed.claims.flag("badmin"), false);
  // Leaving a view works from the viewed context itself, because the real claims travel with it.
  EXPECT_EQ(viewed.viewing(RoleView::none).claims, c.realClaims);
}

TEST(SignedInContextTest, SuperViewingAsMedewerkerKeepsRealRoles) {
  const auto c = context(JSONValue::object({{"super", true}, {"admin", true}}), {"super"});
  const auto viewed = c.viewing(RoleView::medewerker);
  EXPECT_EQ(viewed.roles(), (std::vector<std::string>{"medewerker"}));
  EXPECT_FALSE(viewed.isAdministrator());
  // The account's own roles survive the view; losing them here would leave no way to tell who is
  // really signed in.
  EXPECT_EQ(viewed.realRoles, (std::vector<std::string>{"super"}));
}

TEST(SignedInContextTest, TextClaimDoesNotAllowAView) {
  // The claim holds the text "true" and the role list is empty, so only a claim read loosely as a
  // boolean could open the view.
  const auto c = context(JSONValue::object({{"admin", "true"}}), {});
  EXPECT_FALSE(c.canViewAsMedewerker());
  EXPECT_EQ(c.viewing(RoleView::medewerker).viewAs, RoleView::none);
}

TEST(SignedInContextTest, Initials) {
  // The initials come from the first two words, so "anna van dijk" gives AV and not AD. Without a
  // name the part of the address before the @ is split at the dot, and one word gives one letter.
  // The last case needs Unicode upper-casing, as é takes two bytes in UTF-8.
  struct Case {
    const char* name;
    const char* email;
    const char* expected;
  } cases[] = {{"anna van dijk", "", "AV"}, {"", "jan.jansen@school.nl", "JJ"}, {"Piet", "", "P"}, {"", "", ""},
               {"émile zola", "", "ÉZ"}};
  for (const auto& c : cases) {
    SignedInContext context;
    context.displayName = c.name;
    context.email = c.email;
    EXPECT_EQ(context.initials(), c.expected) << c.name << c.email;
  }
}

TEST(SignedInContextTest, IsDocentOnlyForBooleanTrue) {
  SignedInContext c;
  EXPECT_FALSE(c.isDocent());
  // Text, a number and a plain false must all count as no; the profile is a loose document, so its
  // field can hold any of these types.
  for (const auto& value : {backend::DocumentValue("true"), backend::DocumentValue(1), backend::DocumentValue(false)}) {
    c.session.profile = Record{{"isDocent", value}};
    EXPECT_FALSE(c.isDocent());
  }
  c.session.profile = Record{{"isDocent", backend::DocumentValue(true)}};
  EXPECT_TRUE(c.isDocent());
}

TEST(SignedInContextTest, ATeacherWhoseRoleManagesLessonGroupsManagesTheirOwn) {
  // An empty "lesgroepen" map is enough to grant the right: its presence as a map counts, not its
  // contents.
  const Record rights{{"tenant", backend::DocumentValue(Record{{"lesgroepen", backend::DocumentValue(Record{})}})}};
  // Builds a fresh teacher on each call who meets all the conditions, so each case below breaks
  // exactly one and cannot influence the next.
  const auto teacher = [&] {
    auto c = context(JSONValue::object({{"medewerker", true}}), {"medewerker"});
    c.tenant.tenant = "lokaal";
    c.session.profile = Record{{"isDocent", backend::DocumentValue(true)}};
    c.session.permissions = rights;
    return c;
  };
  EXPECT_TRUE(teacher().managesOwnLessonGroups());
  struct Case {
    const char* name;
    std::function<void(SignedInContext&)> change;
  };
  const std::vector<Case> cases{
      {"an administrator", [](SignedInContext& c) { c.realRoles.push_back("admin"); }},
      {"the central tenant", [](SignedInContext& c) { c.tenant.tenant = "default"; }},
      {"no teacher", [](SignedInContext& c) { c.session.profile = Record{{"isDocent", backend::DocumentValue(false)}}; }},
      {"a student", [](SignedInContext& c) { c.realRoles = {"leerling"}; }},
      {"no lesson groups in the role",
       [](SignedInContext& c) { c.session.permissions = Record{{"tenant", backend::DocumentValue(Record{})}}; }},
      {"lesson groups not a map",
       [](SignedInContext& c) {
         c.session.permissions =
             Record{{"tenant", backend::DocumentValue(Record{{"lesgroepen", backend::DocumentValue(true)}})}};
       }},
  };
  for (const auto& c : cases) {
    auto changed = teacher();
    c.change(changed);
    EXPECT_FALSE(changed.managesOwnLessonGroups()) << c.name;
  }
}

TEST(SignedInContextTest, RoleViewRawValues) {
  // Each view must survive the trip to its raw value and back. The line after the loop shows that
  // the match is case-sensitive.
  for (const auto view : {RoleView::none, RoleView::medewerker, RoleView::schoolAdmin})
    EXPECT_EQ(roleViewFromRawValue(roleViewRawValue(view)), view);
  EXPECT_FALSE(roleViewFromRawValue("SchoolAdmin"));
}

// The one guard of sessions, courses and copies: the same uid under the
// same sign-in tenant ("default" for none); anyone else, or the same uid
// under another tenant, is not the owner.
TEST(SignInOwner, TheOwnerIsTheSameUidUnderTheSameSignInTenant) {
  // Fills just the uid and the sign-in tenant; the three fields between them stay empty, as the
  // owner check is tested on these two.
  const auto user = [](std::string uid, std::optional<std::string> tenant) {
    return std::optional<AuthUser>(AuthUser{std::move(uid), std::nullopt, std::nullopt, std::nullopt, std::move(tenant)});
  };
  // A missing and an empty tenant both stand for "default". An empty uid owns nothing, even when
  // the owner's uid is empty too, so two blank identities do not match.
  const struct {
    std::optional<AuthUser> user;
    SignInOwner owner;
    bool owns;
  } cases[] = {
      {user("u1", std::nullopt), {"u1", "default"}, true},
      {user("u1", std::string("")), {"u1", "default"}, true},
      {user("u1", std::string("school-a1")), {"u1", "school-a1"}, true},
      {user("u1", std::string("school-b2")), {"u1", "school-a1"}, false},
      {user("u1", std::nullopt), {"u1", "school-a1"}, false},
      {user("u1", std::string("school-a1")), {"u1", "default"}, false},
      {user("u2", std::nullopt), {"u1", "default"}, false},
      {user("", std::nullopt), {"", "default"}, false},
      {std::nullopt, {"u1", "default"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isOwnerSignedIn(c.user, c.owner), c.owns)
        << (c.user ? c.user->uid + "/" + c.user->tenantId.value_or("-") : "nobody") << " " << c.owner.uid << "/"
        << c.owner.tenantId;
}

// Outside the school edition the staff and the tenant's administrator are
// named in the organisation's words.
TEST(SignedInContextTest, RoleKeysFollowAFixedOrderAndTheStudentAndTheTeacherOnlyInTheSchoolEdition) {
  // Listed in the reverse of the expected order, so the result cannot pass by merely keeping the
  // input order.
  const std::vector<std::string> all = {"badmin", "admin", "medewerker", "leerling"};
  EXPECT_EQ(roleTextKeys(all, true, foundation::DesktopBrand::school),
            (std::vector<std::string>{"SHARED.ACCOUNT.ROLES.LEERLING", "SHARED.ACCOUNT.ROLES.DOCENT",
                                      "SHARED.ACCOUNT.ROLES.ADMIN", "SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN"}));
  // Four roles give three keys here, since the student is dropped, and isDocent makes no
  // difference.
  for (foundation::DesktopBrand edition : {foundation::DesktopBrand::corporate, foundation::DesktopBrand::public_})
    for (const bool isDocent : {false, true})
      EXPECT_EQ(roleTextKeys(all, isDocent, edition),
                (std::vector<std::string>{"SHARED.ACCOUNT.ROLES.MEDEWERKER_ORGANISATIE", "SHARED.ACCOUNT.ROLES.ADMIN",
                                          "SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN_ORGANISATIE"}));
  // A role without a text of its own gives no key at all rather than a fallback.
  EXPECT_TRUE(roleTextKeys({"super"}, false, foundation::DesktopBrand::school).empty());
}

}  // namespace
}  // namespace corvane::app::session
