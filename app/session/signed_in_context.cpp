/*
 * Works out which rights a signed-in user has in the chosen view. realClaims and realRoles stay as
 * received; viewing() returns a copy with overridden claims, and roles() derives the effective
 * list from realRoles on each call. The tests for choosing a view read the real claims and so
 * answer alike in every view, while isAdministrator() and managesOwnLessonGroups() follow the
 * effective roles.
 */
#include "session/signed_in_context.h"

#include <algorithm>

#include "corvane/foundation/edition_text_key.h"
#include "session/text_rules.h"

namespace corvane::app::session {
namespace {

std::vector<std::string> without(const std::vector<std::string>& list, std::initializer_list<std::string_view> drop) {
  std::vector<std::string> out;
  for (const auto& role : list)
    if (std::find(drop.begin(), drop.end(), role) == drop.end()) out.push_back(role);
  return out;
}

}  // namespace

std::optional<std::string> SchoolSession::displayName() const {
  if (!account) return std::nullopt;
  const auto it = account->find("displayName");
  // A value that is not text counts as missing, but an empty text is returned as it is.
  if (it == account->end() || it->second.stringValue() == nullptr) return std::nullopt;
  return *it->second.stringValue();
}

bool claimIsTrue(const core::JSONValue& claims, std::string_view key) {
  return claims.flag(key) == true;
}

std::vector<std::string> SignedInContext::roles() const {
  switch (viewAs) {
    case RoleView::none: return realRoles;
    case RoleView::medewerker: {
      // {"admin"} becomes {"medewerker"}; roles not named here are kept in their order.
      auto out = without(realRoles, {"admin", "badmin", "super", "leerling"});
      if (!containsText(out, "medewerker")) out.push_back("medewerker");
      return out;
    }
    case RoleView::schoolAdmin: {
      // "admin" is not dropped here: {"badmin"} becomes {"admin", "medewerker"}. Neither added
      // role is in the drop list, so testing realRoles is enough to avoid duplicates.
      auto out = without(realRoles, {"badmin", "super", "leerling"});
      if (!containsText(realRoles, "admin")) out.push_back("admin");
      if (!containsText(realRoles, "medewerker")) out.push_back("medewerker");
      return out;
    }
  }
  // Reached only for a value outside the enumerators. Without a default case, compilers can warn
  // about a view that is not handled.
  return realRoles;
}

// "super" alone does not open this view, though it opens the school administrator's; "admin" alone
// opens only this one, and "badmin" opens both.
bool SignedInContext::canViewAsMedewerker() const {
  return claimIsTrue(realClaims, "admin") || claimIsTrue(realClaims, "badmin");
}

bool SignedInContext::canViewAsSchoolAdmin() const {
  return claimIsTrue(realClaims, "badmin") || claimIsTrue(realClaims, "super");
}

SignedInContext SignedInContext::viewing(RoleView view) const {
  SignedInContext copy = *this;
  const bool allowed = view == RoleView::none || (view == RoleView::medewerker && canViewAsMedewerker()) ||
                       (view == RoleView::schoolAdmin && canViewAsSchoolAdmin());
  // Starts from the real claims, so switching between views never stacks overrides. Anything but
  // an object is replaced by an empty one, which the assignments below need.
  copy.claims = realClaims.isObject() ? realClaims : core::JSONValue::object();
  // A refused view falls back to the user's own rights, not to the view that was active.
  if (!allowed) {
    copy.viewAs = RoleView::none;
    return copy;
  }
  copy.viewAs = view;
  if (view != RoleView::none) {
    const bool admin = view == RoleView::schoolAdmin;
    // All five are written, the false ones too, so no higher right from the token remains; its
    // other claims pass through.
    copy.claims["admin"] = admin;
    copy.claims["badmin"] = false;
    copy.claims["medewerker"] = true;
    copy.claims["leerling"] = false;
    copy.claims["super"] = false;
  }
  return copy;
}

bool SignedInContext::isAdministrator() const {
  const auto effective = roles();
  return containsText(effective, "admin") || containsText(effective, "badmin") || containsText(effective, "super");
}

std::vector<std::string> roleTextKeys(const std::vector<std::string>& roles, bool isDocent,
                                      foundation::DesktopBrand edition) {
  const bool school = edition == foundation::DesktopBrand::school;
  std::vector<std::string> keys;
  if (containsText(roles, "leerling") && school) keys.push_back(foundation::roleTextKey("leerling", school));
  // The teacher key replaces the employee key, so this role adds one key at most.
  if (containsText(roles, "medewerker"))
    keys.push_back(isDocent && school ? "SHARED.ACCOUNT.ROLES.DOCENT" : foundation::roleTextKey("medewerker", school));
  // The order comes from this list, not from `roles`; "super" adds no key.
  for (const char* role : {"admin", "badmin"})
    if (containsText(roles, role)) keys.push_back(foundation::roleTextKey(role, school));
  return keys;
}

bool SignedInContext::isDocent() const {
  if (!session.profile) return false;
  const auto it = session.profile->find("isDocent");
  return it != session.profile->end() && it->second.boolValue() == true;
}

bool grantsLessonGroups(const std::optional<Record>& permissions) {
  if (!permissions) return false;
  const auto tenant = permissions->find("tenant");
  if (tenant == permissions->end() || tenant->second.mapValue() == nullptr) return false;
  const auto* lessonGroups = tenant->second.member("lesgroepen");
  // Presence is enough: an empty map also grants.
  return lessonGroups != nullptr && lessonGroups->mapValue() != nullptr;
}

bool SignedInContext::managesOwnLessonGroups() const {
  // roles() follows the view, so an administrator viewing as "medewerker" can pass when the
  // profile marks a teacher.
  return !isAdministrator() && tenant.tenant != "default" && containsText(roles(), "medewerker") && isDocent() &&
         grantsLessonGroups(session.permissions);
}

std::string SignedInContext::initials() const {
  const std::string& source = displayName.empty() ? email : displayName;
  std::string out;
  int taken = 0;
  std::size_t start = 0;
  // "one two three" gives "OT", and "a.b@c" gives "AB". Empty pieces between adjacent separators
  // do not count towards the two. After a trailing separator `start` equals the size, which substr
  // still accepts.
  while (start <= source.size() && taken < 2) {
    const auto end = source.find_first_of(" .@", start);
    const std::string_view piece =
        std::string_view(source).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!piece.empty()) {
      // Takes a whole grapheme, as a single byte could cut a multi-byte character.
      out += firstGrapheme(piece);
      ++taken;
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return upperCased(out);
}

std::string_view roleViewRawValue(SignedInContext::RoleView view) noexcept {
  switch (view) {
    case SignedInContext::RoleView::none: return "none";
    case SignedInContext::RoleView::medewerker: return "medewerker";
    case SignedInContext::RoleView::schoolAdmin: return "schoolAdmin";
  }
  return "none";
}

// The inverse of roleViewRawValue(): both must use the same spellings, and case matters, so "None"
// gives nullopt.
std::optional<SignedInContext::RoleView> roleViewFromRawValue(std::string_view raw) noexcept {
  if (raw == "none") return SignedInContext::RoleView::none;
  if (raw == "medewerker") return SignedInContext::RoleView::medewerker;
  if (raw == "schoolAdmin") return SignedInContext::RoleView::schoolAdmin;
  return std::nullopt;
}

}  // namespace corvane::app::session
