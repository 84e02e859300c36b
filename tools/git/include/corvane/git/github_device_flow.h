#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>

#include "corvane/core/http_client.h"
#include "corvane/core/secret_store.h"
#include "corvane/git/git_tools.h"

namespace corvane::git {

enum class GitHubAuthError { notConfigured, storageUnavailable, expired, denied, failed };
std::string_view rawText(GitHubAuthError error) noexcept;

class GitHubAuthFailure : public Error {
 public:
  explicit GitHubAuthFailure(GitHubAuthError code) : Error(std::string(rawText(code))), code_(code) {}
  GitHubAuthError code() const noexcept { return code_; }

 private:
  GitHubAuthError code_;
};

struct GitHubAuthState {
  enum class Kind { connected, pending, disconnected, notConfigured } kind = Kind::disconnected;
  std::string login;                       // connected
  std::string userCode;                    // pending
  std::string verificationURI;             // pending
  std::chrono::system_clock::time_point expiresAt{};  // pending
  std::optional<GitHubAuthError> error;    // disconnected
  friend bool operator==(const GitHubAuthState&, const GitHubAuthState&) = default;
};

// The stored credential; kept in the Secret Service only (no file
// fallback: without a keyring, saving reports storageUnavailable).
struct GitHubStoredCredential {
  std::int64_t version = 1;
  std::string token;
  std::string login;
  std::optional<std::int64_t> id;
  std::string scopes;
  std::string encode() const;  // keys sorted: id, login, scopes, token, version
  static std::optional<GitHubStoredCredential> decode(const std::string& bytes);
  friend bool operator==(const GitHubStoredCredential&, const GitHubStoredCredential&) = default;
};

class GitHubCredentialStore {
 public:
  virtual ~GitHubCredentialStore() = default;
  virtual std::optional<std::string> load() = 0;
  virtual void save(const std::string& bytes) = 0;  // throws on failure
  virtual void remove() noexcept = 0;
};

class KeychainGitHubCredentialStore final : public GitHubCredentialStore {
 public:
  KeychainGitHubCredentialStore(core::SecretStore& store, std::string service, std::string account = "github-auth")
      : store_(store), service_(std::move(service)), account_(std::move(account)) {}
  std::optional<std::string> load() override;
  void save(const std::string& bytes) override;
  void remove() noexcept override;

 private:
  core::SecretStore& store_;
  std::string service_;
  std::string account_;
};

// The OAuth device-flow sign-in to the source host. One mutex guards the
// state; the poll runs on a thread owned by the object and ends with it.
class GitHubDeviceFlow {
 public:
  struct Endpoints {
    std::string deviceCodeURL = "https://github.com/login/device/code";
    std::string accessTokenURL = "https://github.com/login/oauth/access_token";
    std::string userURL = "https://api.github.com/user";
    std::string webHost = "github.com";  // the host the verification page must be on
    std::string verificationScheme = "https";
  };
  using Transport = std::function<core::HttpResponse(const core::HttpRequest&, std::stop_token)>;
  // Returns false when the stop token ended the wait.
  using Wait = std::function<bool(std::chrono::seconds, std::stop_token)>;
  using Now = std::function<std::chrono::system_clock::time_point()>;

  static constexpr const char* kBuiltInClientID = "Gx7kTq2mWz9pLr4vNb8s";
  static std::string resolveClientID(const std::optional<std::string>& configured,
                                     const std::map<std::string, std::string>& environment, bool ignoreEnvironment);

  GitHubDeviceFlow(std::string clientID, GitHubCredentialStore& store, std::function<void(const std::string&)> openURL,
                   std::function<void(const GitHubAuthState&)> onState, Endpoints endpoints,
                   Transport transport = {}, Wait wait = {}, Now now = {});
  ~GitHubDeviceFlow();

  GitHubAuthState connect();  // throws GitHubAuthFailure
  GitHubAuthState cancel();
  GitHubAuthState disconnect();
  GitHubAuthState state();
  std::optional<GitHubAccount> account();
  // Waits for the running poll to end (tests).
  void waitForPoll();

 private:
  struct Flow {
    std::string id, deviceCode, userCode, verificationURI;
    std::int64_t interval = 5;
    std::chrono::system_clock::time_point expiresAt;
  };
  GitHubAuthState stateLocked();
  std::optional<GitHubStoredCredential> loadLocked();
  core::JSONValue postForm(const std::string& url, const std::map<std::string, std::string>& fields, std::stop_token stop);
  std::optional<GitHubStoredCredential> poll(const Flow& flow, std::stop_token stop);
  void runPoll(Flow flow, std::stop_token stop);
  bool current(const Flow& flow);

  const std::string clientID_;
  GitHubCredentialStore& store_;
  const std::function<void(const std::string&)> openURL_;
  const std::function<void(const GitHubAuthState&)> onState_;
  const Endpoints endpoints_;
  Transport transport_;
  Wait wait_;
  Now now_;

  std::mutex mutex_;
  bool storedRead_ = false;
  std::optional<GitHubStoredCredential> stored_;
  std::optional<Flow> flow_;
  bool connecting_ = false;
  std::optional<GitHubAuthError> lastError_;
  std::jthread poller_;
};

}  // namespace corvane::git
