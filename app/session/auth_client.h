#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "corvane/backend/auth.h"
#include "corvane/core/json_value.h"

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::app::session {

// The authenticated user as the sign-in sees it.
struct AuthUser {
  std::string uid;
  std::optional<std::string> email;
  std::optional<std::string> displayName;
  std::optional<std::string> photoURL;
  std::optional<std::string> tenantId;  // the authentication tenant the user belongs to
  bool isAnonymous = false;
};

struct AuthTokenResult {
  core::JSONValue claims = core::JSONValue::object();
  std::chrono::system_clock::time_point issuedAt;
};

// The authentication client of the sign-in: the backend's auth plus the
// settable tenant identifier and password reset. Blocking; every failure is
// an AuthError with the cloud's numeric code.
class AuthClient {
 public:
  virtual ~AuthClient() = default;
  virtual std::optional<AuthUser> currentUser() const = 0;
  virtual std::optional<std::string> tenantId() const = 0;
  virtual void setTenantId(std::optional<std::string> tenantId) = 0;
  virtual AuthUser signInWithCustomToken(const std::string& token) = 0;
  virtual AuthUser signInWithEmail(const std::string& email, const std::string& password) = 0;
  virtual void sendPasswordReset(const std::string& email) = 0;
  virtual AuthTokenResult idToken(bool forceRefresh) = 0;
  virtual void signOut() = 0;
};

// Over backend::Auth. The tenant a user signed in under is kept in the
// settings ("native.authTenant") beside the user the backend restores, as
// the platform client keeps it with its user.
class BackendAuthClient final : public AuthClient {
 public:
  BackendAuthClient(backend::Auth& auth, foundation::SettingsStore& settings);

  std::optional<AuthUser> currentUser() const override;
  std::optional<std::string> tenantId() const override;
  void setTenantId(std::optional<std::string> tenantId) override;
  AuthUser signInWithCustomToken(const std::string& token) override;
  AuthUser signInWithEmail(const std::string& email, const std::string& password) override;
  // The embedded backend sends no mail: an address that is well formed is
  // accepted, a malformed one is refused (17008) as the cloud does.
  void sendPasswordReset(const std::string& email) override;
  AuthTokenResult idToken(bool forceRefresh) override;
  void signOut() override;

 private:
  AuthUser signedIn(const backend::User& user);

  backend::Auth& auth_;
  foundation::SettingsStore& settings_;
  std::optional<std::string> tenantId_;
};

// The cloud code of a backend auth failure.
long authCodeFor(const backend::BackendError& error);

// Who a session, a course or a copied file was opened for: the user id and
// the tenant the user signed in under ("default" for none).
struct SignInOwner {
  std::string uid;
  std::string tenantId = "default";
  friend bool operator==(const SignInOwner&, const SignInOwner&) = default;
};

// Whether `user` (an authentication client's current user) is `owner`: the
// same uid and the same sign-in tenant, a user without one counting as
// "default". Nobody is the owner of an empty uid.
bool isOwnerSignedIn(const std::optional<AuthUser>& user, const SignInOwner& owner);

// The one guard of everything that must stop when another user, or the same
// user under another tenant, has signed in meanwhile: true while the
// backend's user and the sign-in tenant kept in `settings` (as
// BackendAuthClient keeps it) are `owner`. `auth` and `settings` must
// outlive it; it may be called from any thread.
std::function<bool()> ownerSignedInCheck(const backend::Auth& auth, const foundation::SettingsStore& settings,
                                         SignInOwner owner);

}  // namespace corvane::app::session
