#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "corvane/backend/auth.h"
#include "corvane/core/clock.h"
#include "corvane/core/sqlite_database.h"
#include "corvane/core/uuid.h"
#include "notifier.h"

namespace corvane::backend::local {

// Salted password hashes: PBKDF2-HMAC-SHA256 with a random 16-byte salt.
struct PasswordHash {
  static constexpr int kIterations = 210'000;
  core::Bytes salt;
  int iterations = kIterations;
  core::Bytes hash;  // 32 bytes

  static PasswordHash make(const std::string& password, int iterations = kIterations);
  bool matches(const std::string& password) const;
};

// Compact signed tokens (header.payload.signature, base64url, HS256) with
// the installation's secret. Used for custom tokens and local ID tokens.
class TokenSigner {
 public:
  explicit TokenSigner(core::Bytes secret) : secret_(std::move(secret)) {}
  std::string sign(const core::JSONValue& payload) const;
  // The payload of a token this signer made, or nothing for anything else
  // (wrong signature, malformed). Expiry is the caller's to check.
  std::optional<core::JSONValue> verify(const std::string& token) const;

 private:
  core::Bytes secret_;
};

// Who calls a local callable: the signed-in user and the claims of an ID
// token of theirs that was verified for the call.
struct CallerIdentity {
  User user;
  core::JSONValue claims;
  // What the backend's access rules know of the caller's tenant (the auth
  // leaves them unset).
  std::optional<std::string> tenant;
  bool everyTenant = false;
};

class LocalAuth final : public Auth {
 public:
  static constexpr std::chrono::seconds kMaxCustomTokenLifetime{3600};
  static constexpr std::string_view kCustomTokenAudience = "corvane-local-custom-token";
  static constexpr std::string_view kIdTokenIssuer = "corvane-local";

  // `failures`: a connection of the same file of its own, for the
  // failed-password count. `secret` gives the token-signing secret; it is
  // asked for when the first token is signed or checked (again after it
  // threw).
  LocalAuth(std::shared_ptr<core::SQLiteDatabase> sqlite, std::shared_ptr<core::SQLiteDatabase> failures,
            std::function<core::Bytes()> secret, core::Clock& clock, core::UuidSource& uuids);
  ~LocalAuth() override;
  static const std::vector<std::string>& migrations();

  std::string createCustomToken(const std::string& uid, const core::JSONValue& claims,
                                std::chrono::seconds lifetime) const;

  // The claims of an ID token this installation issued that has not
  // expired; nothing for anything else (a custom token included).
  std::optional<core::JSONValue> verifyIdToken(const std::string& token) const;
  // The signed-in user with the claims of their verified ID token; nothing
  // when signed out. BackendError(unauthenticated) when the token fails.
  std::optional<CallerIdentity> verifiedCaller();

  std::optional<User> currentUser() const override;
  IdTokenResult idToken(bool forceRefresh, std::stop_token stop) override;
  User signInWithCustomToken(const std::string& token, std::stop_token stop) override;
  User signInWithEmailAndPassword(const std::string& email, const std::string& password,
                                  std::stop_token stop) override;
  User createUser(const std::string& email, const std::string& password, std::stop_token stop) override;
  void signOut() override;
  void sendPasswordResetEmail(const std::string& email, std::stop_token stop = {}) override;
  void sendEmailVerification(std::stop_token stop = {}) override;
  ListenerRegistration addUserChangedListener(UserChangedListener listener) override;
  User reload(std::stop_token stop = {}) override;
  void updatePassword(const std::string& newPassword, std::stop_token stop = {}) override;
  User unlink(const std::string& providerId, std::stop_token stop = {}) override;

  // The installation's own code (see LocalBackend::addPasswordUser and
  // setUserPassword): the session stays as it is.
  std::string addPasswordUser(const std::string& email, const std::string& password, const core::JSONValue& claims);
  void setUserPassword(const std::string& uid, const std::string& password, const core::JSONValue& claims);

 private:
  struct Listener {
    UserChangedListener callback;
    std::shared_ptr<Notifier::Subscription> subscription;
  };
  std::optional<User> loadUser(const std::string& uid) const;
  const TokenSigner& signer() const;
  // The count and wait of `login` (a normalised address) before an attempt.
  struct SignInClaim {
    std::int64_t failures = 0;
    std::int64_t waitUntil = 0;
  };
  // In one write transaction (BEGIN IMMEDIATE, synced to the disk before
  // the answer): BackendError(resourceExhausted) while failed passwords of
  // `login` make it wait; otherwise counts this attempt as a failed one and
  // sets the wait that follows it. A right password clears the count after.
  SignInClaim claimSignInAttempt(const std::string& login);
  // Takes back the count of an attempt whose password could not be checked.
  void returnSignInClaim(const std::string& login, const SignInClaim& claim) noexcept;
  void setCurrent(std::optional<User> user);
  void notifyLocked();

  std::shared_ptr<core::SQLiteDatabase> sqlite_;
  // The failed-password count's own connection (full sync), used only under
  // failuresMutex_: its write transactions span several statements.
  std::shared_ptr<core::SQLiteDatabase> failures_;
  std::mutex failuresMutex_;
  std::function<core::Bytes()> loadSecret_;
  mutable std::mutex signerMutex_;
  mutable std::optional<TokenSigner> signer_;
  core::Clock& clock_;
  core::UuidSource& uuids_;

  mutable std::mutex mutex_;
  std::optional<User> current_;
  std::optional<IdTokenResult> token_;
  std::uint64_t nextListenerId_ = 1;
  std::map<std::uint64_t, Listener> listeners_;
  struct Anchor {
    std::mutex mutex;
    LocalAuth* auth = nullptr;
  };
  std::shared_ptr<Anchor> anchor_ = std::make_shared<Anchor>();
  Notifier notifier_;
};

}  // namespace corvane::backend::local
