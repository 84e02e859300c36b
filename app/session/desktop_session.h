#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/native_brand.h"
#include "corvane/foundation/translation_catalogs.h"
#include "session/account_service.h"
#include "session/auth_client.h"
#include "session/browser_login_server.h"
#include "session/login_error_messages.h"
#include "session/login_tenant.h"
#include "session/session_service.h"
#include "session/signed_in_context.h"

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::app::session {

// The one sign-in state of the application: the environment list, the
// phase, the signed-in context and the last error message. Three ways in:
// restoring the current user, the browser road and e-mail with password;
// each ends in buildContext(). Operations block (backend, browser wait):
// call them from a worker thread; readers may call the getters from any
// thread, and `onChange` is told after every observed change.
class DesktopSession {
 public:
  enum class Phase { launching, signedOut, waitingForBrowser, signingIn, accountCheck, signedIn };

  struct Services {
    AuthClient* auth = nullptr;
    AccountService* accounts = nullptr;
    SessionService* sessions = nullptr;  // optional
    BrowserLoginServer* browser = nullptr;
    foundation::SettingsStore* settings = nullptr;
    core::HttpClient* http = nullptr;
    std::string tenantListURL;  // the public environment list
    // The embedded backend's environment list, read in this process: the
    // body its companion serves at `tenantListURL`, without a request to
    // ourselves over loopback. Unset: the list is fetched.
    std::function<std::string()> localTenantList;
    std::string webOrigin;      // the web companion
    // A callable function of the backend by name (group routing included).
    std::function<core::JSONValue(const std::string& name, const core::JSONValue& payload)> call;
    // Makes sure the database of an environment key exists.
    std::function<void(const std::string& key)> openDatabase;
    // text(KEY) in the current UI language.
    std::function<std::string(std::string_view key, const foundation::TextParams& params)> text;
    std::function<LoginMessageEnvironment()> messageEnvironment;
    foundation::NativeBrand brand = foundation::NativeBrand::current();
    core::Clock* clock = nullptr;
    std::function<void(const std::string&)> log;
  };

  static constexpr std::string_view kTenantsCacheKey = "native.loginTenants";
  static constexpr std::string_view kLastTenantKey = "velmora:last-login-tenant";

  explicit DesktopSession(Services services);
  ~DesktopSession();
  DesktopSession(const DesktopSession&) = delete;
  DesktopSession& operator=(const DesktopSession&) = delete;

  void setObserver(std::function<void()> onChange);

  Phase phase() const;
  std::optional<SignedInContext> context() const;
  std::vector<LoginTenant> tenants() const;
  bool tenantsFailed() const;
  std::optional<std::string> errorMessage() const;
  std::vector<LoginTenant> visibleTenants() const;
  std::optional<LoginTenant> adminTenant() const;
  BrowserLoginServer& browser() { return *services_.browser; }

  // The restore and both sign-ins are ignored, with a log line that names
  // neither address nor password, while a session is live (signed in or in
  // the account check: sign out first) and while another of them runs: one
  // sign-in at a time, whichever threads ask.
  void restore();
  void loadTenants();
  void signInWithBrowser(const std::optional<LoginTenant>& tenant);
  void signIn(const std::string& email, const std::string& password, const LoginTenant& tenant);
  bool sendPasswordReset(const std::string& email, const LoginTenant& tenant);
  void refreshContext();
  void selectSchool(const std::string& schoolID);
  void setViewAs(SignedInContext::RoleView view);
  void signOut();
  // The browser wait card's cancel: ends the wait and shows signed-out at once.
  void cancelBrowserSignIn();
  // The last sign-in's error no longer applies (the user went back to choose
  // another environment).
  void dismissError();

  // The roles the edition grants for these claims.
  static std::vector<std::string> grantedRoles(foundation::NativeBrand brand, const core::JSONValue& claims,
                                               bool isAnonymous);

 private:
  // Held while the one sign-in that may run runs; ends the claim when it goes.
  class SignInClaim {
   public:
    explicit SignInClaim(DesktopSession& session) : session_(&session) {}
    ~SignInClaim();
    SignInClaim(const SignInClaim&) = delete;
    SignInClaim& operator=(const SignInClaim&) = delete;

   private:
    DesktopSession* session_;
  };

  void buildContext(const AuthUser& user);
  // The claim for a sign-in (`what`: "password sign-in", "session
  // restore"), or none, logged, when it is ignored.
  std::optional<SignInClaim> claimSignIn(std::string_view what);
  void handleSignInFailure(const std::exception_ptr& error, const std::optional<std::string>& message);
  void registerDesktopUse(const LoginTenant& tenant);
  void setPhase(Phase phase);
  void setContext(std::optional<SignedInContext> context);
  void setError(std::optional<std::string> message);
  void setTenants(std::vector<LoginTenant> tenants);
  void setTenantsFailed(bool failed);
  void rememberTenant(const LoginTenant& tenant);
  std::string text(std::string_view key, const foundation::TextParams& params = {}) const;
  void changed();

  Services services_;
  mutable std::mutex mutex_;
  Phase phase_ = Phase::launching;
  std::optional<SignedInContext> context_;
  std::vector<LoginTenant> tenants_;
  bool tenantsFailed_ = false;
  std::optional<std::string> errorMessage_;
  bool signInRunning_ = false;
  std::function<void()> onChange_;
  std::jthread registration_;
};

std::string_view phaseName(DesktopSession::Phase phase) noexcept;

}  // namespace corvane::app::session
