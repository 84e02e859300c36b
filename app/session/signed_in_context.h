#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/signed_in_context.h"
#include "session/login_identity.h"
#include "session/login_tenant.h"
#include "session/school_session.h"

namespace corvane::app::session {

// The signed-in user as every screen sees it. An administrator may look at
// the application as a lower role: `viewAs` overrides the effective claims
// and roles while the real ones stay.
struct SignedInContext {
  enum class RoleView { none, medewerker, schoolAdmin };

  std::string uid;
  std::string email;
  std::string displayName;
  std::optional<std::string> photoURL;
  LoginTenant tenant;
  LoginIdentity identity;
  SchoolSession session;
  core::JSONValue claims = core::JSONValue::object();      // effective, follow viewAs
  core::JSONValue realClaims = core::JSONValue::object();  // the token's, as received
  RoleView viewAs = RoleView::none;
  std::vector<std::string> realRoles;

  std::vector<std::string> roles() const;
  SignedInContext viewing(RoleView view) const;
  bool isAdministrator() const;
  bool canViewAsMedewerker() const;
  bool canViewAsSchoolAdmin() const;
  bool isDocent() const;
  // A teacher of a tenant (not the central one) whose role lets them manage
  // lesson groups, without an administrator role: the administration opens
  // for them on their own lesson groups only.
  bool managesOwnLessonGroups() const;
  std::string initials() const;

  // What the record and file stores need of it.
  foundation::SignedInContext foundationContext() const { return {uid, {tenant.tenant}}; }
};

// The catalogue keys of a user's roles as the account screens name them, in
// fixed order; the student and the teacher keys only in the school edition
// (elsewhere a teacher's flag leaves an employee an employee).
std::vector<std::string> roleTextKeys(const std::vector<std::string>& roles, bool isDocent,
                                      foundation::DesktopBrand edition);

std::string_view roleViewRawValue(SignedInContext::RoleView view) noexcept;
std::optional<SignedInContext::RoleView> roleViewFromRawValue(std::string_view raw) noexcept;

// True only for the Boolean true.
bool claimIsTrue(const core::JSONValue& claims, std::string_view key);

}  // namespace corvane::app::session
