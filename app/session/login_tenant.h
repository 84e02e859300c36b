#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "corvane/core/error.h"

namespace corvane::app::session {

// One sign-in environment as the public environment list delivers it. Its
// identity in lists is `tenantId`; equality compares all nine fields.
struct LoginTenant {
  std::string tenant;    // the tenant key; "default" is the central tenant
  std::string tenantId;  // the authentication tenant; "default" = the central project
  std::string titel;
  std::optional<std::vector<std::string>> inlogMethodes;
  std::optional<bool> emailWachtwoord;
  std::optional<std::string> microsoftId;
  std::optional<bool> anoniemeInlog;
  std::optional<bool> entreeFederatie;
  std::optional<bool> intuneAppBescherming;

  const std::string& id() const noexcept { return tenantId; }
  // "default", or a key, title or tenant id that reads "admin" or
  // "adminomgeving" once lower-cased with whitespace, "_" and "-" removed.
  bool isAdminEnvironment() const;

  // Throws TenantDecodeError for anything but a keyed object with the three
  // texts and correctly typed optional members (null counts as absent).
  static LoginTenant fromJSON(const core::JSONValue& value);
  // The three texts always; optional members only when present.
  core::JSONValue toJSON() const;

  friend bool operator==(const LoginTenant&, const LoginTenant&) = default;
};

class TenantDecodeError : public Error {
 public:
  using Error::Error;
};

// The body of the public environment list, {"tenants": [...]}. A body that
// is not such an object throws TenantDecodeError. A single entry that does
// not decode is skipped, so one damaged record cannot hide every other
// environment; `skipped` (when given) counts them.
std::vector<LoginTenant> decodeTenantList(const core::JSONValue& body, int* skipped = nullptr);
// The cached form: a plain array of records, decoded with the same rule.
std::vector<LoginTenant> decodeTenantArray(const core::JSONValue& array, int* skipped = nullptr);
core::JSONValue encodeTenantArray(const std::vector<LoginTenant>& tenants);

// The environments the sign-in screen lists: without "default" and without
// administration environments, sorted by title (stable, locale-aware).
std::vector<LoginTenant> visibleTenants(const std::vector<LoginTenant>& tenants);
// The first "default" or administration environment, in delivered order.
std::optional<LoginTenant> adminTenant(const std::vector<LoginTenant>& tenants);

}  // namespace corvane::app::session
