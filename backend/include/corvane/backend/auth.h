#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/core/json_value.h"

namespace corvane::backend {

// One way a user signs in: "password" for an e-mail account, or another
// provider's id ("google.com") with the user's id there.
struct UserInfo {
  std::string providerId;
  std::string uid;
  std::optional<std::string> email;
  std::optional<std::string> displayName;
  friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

struct User {
  std::string uid;
  std::optional<std::string> email;
  std::optional<std::string> displayName;
  // Whether the e-mail address was verified (never, for local accounts,
  // which send no e-mail).
  bool emailVerified = false;
  // The providers the user signs in with, as last read (sign-in, reload).
  std::vector<UserInfo> providerData{};
  friend bool operator==(const User&, const User&) = default;
};

struct IdTokenResult {
  // The bearer token. Never logged.
  std::string token;
  // The token's claims: "sub"/"user_id" (the uid), "iat", "exp" and the
  // custom claims the user was given.
  core::JSONValue claims;
  std::chrono::system_clock::time_point expiresAt;
};

// Called with the new user, or nullopt after sign-out.
using UserChangedListener = std::function<void(const std::optional<User>&)>;

// Authentication of the one user of this installation. The signed-in user
// survives a restart. Blocking calls; use from worker threads.
//
// Failures: a bad or expired custom token gives BackendError(unauthenticated);
// a wrong password or unknown e-mail gives BackendError(unauthenticated)
// (deliberately the same, so the message does not reveal which); a malformed
// e-mail or too short a password gives invalidArgument; createUser of a
// taken e-mail gives alreadyExists.
class Auth {
 public:
  virtual ~Auth() = default;

  virtual std::optional<User> currentUser() const = 0;
  // A valid ID token of the current user (refreshed when it expires soon or
  // when `forceRefresh`). BackendError(unauthenticated) when signed out.
  virtual IdTokenResult idToken(bool forceRefresh = false, std::stop_token stop = {}) = 0;

  virtual User signInWithCustomToken(const std::string& token, std::stop_token stop = {}) = 0;
  virtual User signInWithEmailAndPassword(const std::string& email, const std::string& password,
                                          std::stop_token stop = {}) = 0;
  // Creates an e-mail/password account and signs it in. Passwords must have
  // at least 6 characters.
  virtual User createUser(const std::string& email, const std::string& password,
                          std::stop_token stop = {}) = 0;
  virtual void signOut() = 0;

  // Asks the service to e-mail a password-reset link to `email` (surrounding
  // white space trimmed, as sign-in does). The answer does not say whether
  // an account exists for the address.
  virtual void sendPasswordResetEmail(const std::string& email, std::stop_token stop = {}) = 0;
  // E-mails the signed-in user a link that verifies their address;
  // BackendError(unauthenticated) when signed out.
  virtual void sendEmailVerification(std::stop_token stop = {}) = 0;

  // Reads the signed-in user again from the service (verified flag,
  // providers) and returns it; unauthenticated when signed out or when the
  // account is gone.
  virtual User reload(std::stop_token stop = {});
  // Sets a new password for the signed-in user (at least 6 characters);
  // unauthenticated when signed out, failedPrecondition for an account
  // without an e-mail address.
  virtual void updatePassword(const std::string& newPassword, std::stop_token stop = {});
  // Removes one of the signed-in user's providers and returns the user;
  // failedPrecondition when the user has no such provider.
  virtual User unlink(const std::string& providerId, std::stop_token stop = {});

  // The listener is called on a worker thread after every change of the
  // current user (sign-in, sign-out), never under the auth's lock.
  virtual ListenerRegistration addUserChangedListener(UserChangedListener listener) = 0;
};

}  // namespace corvane::backend
