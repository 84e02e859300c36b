#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "corvane/backend/auth.h"
#include "corvane/backend/backend.h"
#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "firebase/callback_thread.h"

namespace corvane::backend::firebase {

// The claims in the payload of a JWT (base64url JSON between the dots). Not
// verified: only for display and routing, never for a security decision.
std::optional<core::JSONValue> decodeJwtClaims(std::string_view token);

// Identity Toolkit sign-in and secure-token refresh. The refresh token lives
// in the credential store; only the uid, e-mail and display name go to a
// small 0600 file so the user is known again after a restart.
class FirebaseAuth final : public Auth {
 public:
  FirebaseAuth(core::HttpClient& http, const FirebaseConfig& firebase, const BackendConfig& config);
  ~FirebaseAuth() override;

  std::optional<User> currentUser() const override;
  IdTokenResult idToken(bool forceRefresh = false, std::stop_token stop = {}) override;
  User signInWithCustomToken(const std::string& token, std::stop_token stop = {}) override;
  User signInWithEmailAndPassword(const std::string& email, const std::string& password,
                                  std::stop_token stop = {}) override;
  User createUser(const std::string& email, const std::string& password,
                  std::stop_token stop = {}) override;
  void signOut() override;
  void sendPasswordResetEmail(const std::string& email, std::stop_token stop = {}) override;
  void sendEmailVerification(std::stop_token stop = {}) override;
  ListenerRegistration addUserChangedListener(UserChangedListener listener) override;
  User reload(std::stop_token stop = {}) override;
  void updatePassword(const std::string& newPassword, std::stop_token stop = {}) override;
  User unlink(const std::string& providerId, std::stop_token stop = {}) override;

  // The bearer token for other services, absent when signed out.
  std::optional<std::string> bearerToken(std::stop_token stop);

 private:
  struct Session {
    User user;
    std::string refreshToken;
    std::optional<IdTokenResult> idToken;
  };

  User signIn(std::string_view endpoint, const core::JSONValue& body, std::stop_token stop);
  core::HttpRequest identityToolkitRequest(std::string_view endpoint, const core::JSONValue& body) const;
  void sendOobCode(const core::JSONValue& body, std::stop_token stop);
  // One Identity Toolkit call; its failure as BackendError.
  core::JSONValue call(std::string_view endpoint, const core::JSONValue& body, std::string_view what,
                       std::stop_token stop);
  void adopt(Session session);
  void notify(const std::optional<User>& user);
  void persist(const Session& session);
  void forgetPersisted();
  void restore();
  std::string credentialKey() const;
  std::filesystem::path userFile() const;
  IdTokenResult makeIdToken(const std::string& token, const core::JSONValue& expiresIn) const;

  core::HttpClient& http_;
  FirebaseConfig firebase_;
  std::filesystem::path dataFolder_;
  core::Clock& clock_;
  CredentialStore* credentials_;

  mutable std::mutex mutex_;
  std::optional<Session> session_;
  std::map<CallbackThread::Owner, std::shared_ptr<UserChangedListener>> listeners_;
  CallbackThread callbacks_;
};

}  // namespace corvane::backend::firebase
