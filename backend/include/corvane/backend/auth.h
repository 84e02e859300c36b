#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

#include "corvane/backend/backend_error.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/core/json_value.h"

namespace corvane::backend {

struct User {
  std::string uid;
  std::optional<std::string> email;
  std::optional<std::string> displayName;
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

  // The listener is called on a worker thread after every change of the
  // current user (sign-in, sign-out), never under the auth's lock.
  virtual ListenerRegistration addUserChangedListener(UserChangedListener listener) = 0;
};

}  // namespace corvane::backend
