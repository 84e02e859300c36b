#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "corvane/backend/local_backend.h"
#include "corvane/core/clock.h"
#include "corvane/core/json_value.h"

namespace corvane::foundation {

// What a fresh installation needs to sign in without the cloud: one local
// environment with the published records the school session reads, local
// users whose roles are custom claims of their ID tokens, the one-time codes
// of the browser road and the functions that road calls.
//
// Records (all published, `_fl_meta_` env "production", locale = the key;
// named in the language of the first start; the school edition seeds a
// local school and three subjects, the others a local branch and no topics; the first account's profile carries its
// name whole and as first and last name):
//  default database: tenants/<key>, permissies/<id>, accounts/<uid>,
//                    localUsers/<uid> (name, e-mail, claims, tenant: the
//                    tenant the backend's access rules bind the user to)
//  the environment's database: permissies/<id>, scholen/<id>, groepen/*,
//                    vakken/*, medewerkers/<uid>
class LocalSignIn {
 public:
  static constexpr std::string_view kTenantKey = "lokaal";
  static constexpr std::string_view kTenantTitle = "Lokale omgeving";
  static constexpr std::string_view kSchoolID = "lokale-school";
  static constexpr std::string_view kPermissionsID = "standaard";
  static constexpr std::chrono::minutes kCodeLifetime{5};

  // `backend` and `clock` must outlive this object.
  explicit LocalSignIn(backend::LocalBackend& backend, core::Clock& clock = core::Clock::system());

  // Writes the environment's records once; later calls change nothing.
  void seed();
  bool hasUsers();
  // Creates an e-mail/password user who administers this installation
  // (claims "medewerker" and "admin"), with its account, profile and group
  // membership, and signs it in. Throws BackendError (alreadyExists,
  // invalidArgument) unchanged. The user's localUsers record is written
  // last: a creation cut short before it (the app killed) is finished by a
  // later call with the same e-mail address and password.
  std::string createAccount(const std::string& name, const std::string& email, const std::string& password);
  // Checks the password of an existing user; the user is signed in.
  // Failed passwords make the address wait as the backend's sign-in does
  // (backend::kFreeSignInFailures, kept over a restart): while it waits
  // its password is not checked and BackendError resourceExhausted is
  // thrown. A disabled account (backend::isDisabledAccount) is signed out
  // again with BackendError permissionDenied.
  std::string verifyPassword(const std::string& email, const std::string& password);
  static constexpr int kFreeFailures = backend::kFreeSignInFailures;
  static constexpr std::chrono::seconds kLongestWait = backend::kLongestSignInWait;

  // An administrator lets a person of their tenant sign in here
  // ("setLocalPersonPassword": {"tenantId", "collection": "medewerkers" or
  // "leerlingen" (the school edition only), "personId", "password"};
  // {"success": true, "uid"}): the published person record's e-mail
  // address becomes a user with the password the administrator chose
  // (kept as a salted hash), the claim
  // "medewerker" or "leerling", the role of the same name and the
  // records the session reads; the person record gets "heeftAccount".
  // Again for the same person it sets a new password. The caller holds
  // "admin", "badmin" or "super" and may act in the tenant; one without
  // "badmin" or "super" only for people of their own schools. The
  // installation's own account and users of another tenant are refused
  // (permission-denied); a password of fewer than kPersonPasswordLength
  // characters, an unknown or draft person or one without an address is
  // invalid-argument / not-found.
  core::JSONValue setPersonPassword(const core::JSONValue& data, const backend::CallContext& context);
  static constexpr std::size_t kPersonPasswordLength = 10;

  // {"tenants": [...]}: the body of the public environment list. The
  // environment offers the e-mail and password form once it has a user:
  // before, the first account is made on the browser's page, and the form
  // could only refuse.
  core::JSONValue publicTenants();

  // A one-time code bound to a PKCE S256 challenge, for the user `uid`.
  std::string issueCode(const std::string& uid, const std::string& challenge);
  // {customToken, tenantId} for a code and its verifier; the code is used
  // up either way. FunctionsError invalidArgument / permissionDenied.
  core::JSONValue redeem(const std::string& code, const std::string& verifier);

  // "redeemDesktopLoginCode", "registerDesktopUse", "getMijnLesgroepen",
  // "setLocalPersonPassword".
  void registerHandlers(backend::LocalFunctions& functions);

 private:
  struct PendingCode {
    std::string uid;
    std::string challenge;
    core::Clock::SteadyTime expires;
  };
  core::JSONValue claimsOf(const std::string& uid);

  backend::LocalBackend& backend_;
  core::Clock& clock_;
  std::mutex mutex_;
  std::map<std::string, PendingCode, std::less<>> codes_;
};

// The S256 challenge of a verifier: SHA-256, URL-safe Base64 without padding.
std::string pkceChallenge(std::string_view verifier);

}  // namespace corvane::foundation
