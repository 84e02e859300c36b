/*
 * Converts sign-in environment records between JSON and LoginTenant, and splits a list of them
 * into the ones users may pick and the administration one. Decoding is strict within a record and
 * lenient across a list: a wrong type rejects the record, while the list decoder drops that record
 * and goes on. Both the server's body and the cached array pass through the same array decoder.
 * The split rests on one test, isAdminEnvironment, so changing it moves environments from one side
 * to the other.
 */
#include "session/login_tenant.h"

#include <algorithm>
#include <string>

#include "session/text_rules.h"
#include "ui/name_order.h"

namespace corvane::app::session {
namespace {

using core::JSONValue;

// A missing member, null and a value of another type are all refused alike. An empty text is
// accepted.
std::string requiredText(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  if (member == nullptr || !member->isString())
    throw TenantDecodeError("environment record without text \"" + std::string(key) + "\"");
  return *member->stringValue();
}

// Folds JSON null into "absent", so the optional readers below need to tell only two situations
// apart.
const JSONValue* presentMember(const JSONValue& value, std::string_view key) {
  const JSONValue* member = value.member(key);
  return member == nullptr || member->isNull() ? nullptr : member;
}

// Has three outcomes: nullopt when absent, the value when boolean, and an exception otherwise.
// Nothing is coerced, so 1 or "true" rejects the record, and an absent flag stays distinct from
// false.
std::optional<bool> optionalFlag(const JSONValue& value, std::string_view key) {
  const JSONValue* member = presentMember(value, key);
  if (member == nullptr) return std::nullopt;
  if (!member->isBool()) throw TenantDecodeError("\"" + std::string(key) + "\" is not a boolean");
  return member->boolValue();
}

std::optional<std::string> optionalText(const JSONValue& value, std::string_view key) {
  const JSONValue* member = presentMember(value, key);
  if (member == nullptr) return std::nullopt;
  if (!member->isString()) throw TenantDecodeError("\"" + std::string(key) + "\" is not a text");
  return *member->stringValue();
}

// The range from tab to carriage return covers the five ASCII control characters that count as
// whitespace. Bytes of multi-byte UTF-8 characters fall outside it and are kept.
bool isSeparator(char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == '_' || c == '-'; }

// Names and titles come from the server, so the separators go one character
// at a time: a long run of them costs no stack.
bool readsAsAdmin(const std::string& text) {
  // The folded text must match as a whole: "Admin - Omgeving" becomes "adminomgeving" and matches,
  // while "Administratie" does not.
  std::string folded = lowerCased(text);
  std::erase_if(folded, isSeparator);
  return folded == "admin" || folded == "adminomgeving";
}

}  // namespace

// Only the tenant key is compared with "default", and exactly; a tenantId of "default" does not by
// itself make an environment administrative.
bool LoginTenant::isAdminEnvironment() const {
  if (tenant == "default") return true;
  return readsAsAdmin(tenant) || readsAsAdmin(titel) || readsAsAdmin(tenantId);
}

LoginTenant LoginTenant::fromJSON(const JSONValue& value) {
  if (!value.isObject()) throw TenantDecodeError("environment record is not an object");
  LoginTenant out;
  out.tenant = requiredText(value, "tenant");
  out.tenantId = requiredText(value, "tenantId");
  out.titel = requiredText(value, "titel");
  if (const JSONValue* methods = presentMember(value, "inlogMethodes")) {
    if (!methods->isArray()) throw TenantDecodeError("\"inlogMethodes\" is not a list");
    // The names are gathered in a local list and one non-text entry rejects the entire record. An
    // empty array gives a present but empty list, which differs from an absent one.
    std::vector<std::string> names;
    for (const auto& element : *methods->arrayValue()) {
      if (!element.isString()) throw TenantDecodeError("\"inlogMethodes\" holds a non-text");
      names.push_back(*element.stringValue());
    }
    out.inlogMethodes = std::move(names);
  }
  out.emailWachtwoord = optionalFlag(value, "emailWachtwoord");
  out.microsoftId = optionalText(value, "microsoftId");
  out.anoniemeInlog = optionalFlag(value, "anoniemeInlog");
  out.entreeFederatie = optionalFlag(value, "entreeFederatie");
  out.intuneAppBescherming = optionalFlag(value, "intuneAppBescherming");
  return out;
}

// Members are written by presence, not by value: a flag set to false or an empty list is still
// written. That way a record read back through fromJSON compares equal to the one saved.
JSONValue LoginTenant::toJSON() const {
  JSONValue out = JSONValue::object({{"tenant", tenant}, {"tenantId", tenantId}, {"titel", titel}});
  if (inlogMethodes) {
    JSONValue list = JSONValue::array();
    for (const auto& name : *inlogMethodes) list.push_back(name);
    out["inlogMethodes"] = std::move(list);
  }
  if (emailWachtwoord) out["emailWachtwoord"] = *emailWachtwoord;
  if (microsoftId) out["microsoftId"] = *microsoftId;
  if (anoniemeInlog) out["anoniemeInlog"] = *anoniemeInlog;
  if (entreeFederatie) out["entreeFederatie"] = *entreeFederatie;
  if (intuneAppBescherming) out["intuneAppBescherming"] = *intuneAppBescherming;
  return out;
}

std::vector<LoginTenant> decodeTenantArray(const JSONValue& array, int* skipped) {
  if (!array.isArray()) throw TenantDecodeError("the environment list is not a list");
  std::vector<LoginTenant> out;
  int bad = 0;
  for (const auto& element : *array.arrayValue()) {
    try {
      // Only decode errors are caught; other exceptions end the whole call. With three records of
      // which one lacks "titel", the result holds two and the count is 1.
      out.push_back(LoginTenant::fromJSON(element));
    } catch (const TenantDecodeError&) {
      ++bad;
    }
  }
  // Written only after the loop, so a call that throws leaves the caller's counter untouched.
  if (skipped != nullptr) *skipped = bad;
  return out;
}

std::vector<LoginTenant> decodeTenantList(const JSONValue& body, int* skipped) {
  const JSONValue* tenants = body.isObject() ? body.member("tenants") : nullptr;
  if (tenants == nullptr) throw TenantDecodeError("the environment list has no \"tenants\"");
  return decodeTenantArray(*tenants, skipped);
}

JSONValue encodeTenantArray(const std::vector<LoginTenant>& tenants) {
  JSONValue out = JSONValue::array();
  for (const auto& tenant : tenants) out.push_back(tenant.toJSON());
  return out;
}

// Keeps exactly the records that adminTenant would pass over, as the two conditions are opposites.
// Filtering works on copies, so the delivered order of the input stays intact for adminTenant.
std::vector<LoginTenant> visibleTenants(const std::vector<LoginTenant>& tenants) {
  std::vector<LoginTenant> out;
  for (const auto& tenant : tenants)
    if (tenant.tenant != "default" && !tenant.isAdminEnvironment()) out.push_back(tenant);
  NameOrder().sort(out, [](const LoginTenant& tenant) -> const std::string& { return tenant.titel; });
  return out;
}

std::optional<LoginTenant> adminTenant(const std::vector<LoginTenant>& tenants) {
  for (const auto& tenant : tenants)
    if (tenant.tenant == "default" || tenant.isAdminEnvironment()) return tenant;
  return std::nullopt;
}

}  // namespace corvane::app::session
