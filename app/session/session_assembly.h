#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "corvane/core/clock.h"
#include "corvane/core/http_client.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/local_companion_server.h"
#include "corvane/foundation/local_sign_in.h"
#include "session/desktop_session.h"

namespace corvane::app::session {

// Puts the sign-in together for one backend. On the embedded backend it
// also seeds the local environment, registers the sign-in functions and
// serves the local sign-in page, so both roads work without the cloud.
class SessionAssembly {
 public:
  struct Options {
    foundation::AppBackend* backend = nullptr;
    foundation::SettingsStore* settings = nullptr;
    core::Clock* clock = nullptr;  // BootClock when null
    core::UuidSource* uuids = nullptr;
    std::function<bool(const std::string& url)> openURL;
    std::function<void()> activate;
    std::function<std::string(std::string_view key, const foundation::TextParams& params)> text;
    // The interface language, which the local sign-in page speaks too; unset: Dutch.
    std::function<std::string()> language;
    std::function<LoginMessageEnvironment()> messageEnvironment;
    foundation::NativeBrand brand = foundation::NativeBrand::current();
    std::chrono::seconds browserTimeout{300};
    // Replaces the environment list's address (a fixture server).
    std::optional<std::string> tenantListURL;
    std::function<void(const std::string&)> log;
  };

  explicit SessionAssembly(Options options);
  ~SessionAssembly();
  SessionAssembly(const SessionAssembly&) = delete;
  SessionAssembly& operator=(const SessionAssembly&) = delete;

  DesktopSession& session() { return *session_; }
  SessionService& sessions() { return *sessions_; }
  AuthClient& auth() { return *auth_; }
  // Present on the embedded backend only.
  foundation::LocalSignIn* localSignIn() { return localSignIn_.get(); }
  foundation::LocalCompanionServer* companion() { return companion_.get(); }

 private:
  Options options_;
  std::unique_ptr<foundation::LocalSignIn> localSignIn_;
  std::unique_ptr<foundation::LocalCompanionServer> companion_;
  std::unique_ptr<core::HttpClient> http_;
  std::unique_ptr<AuthClient> auth_;
  std::unique_ptr<AccountService> accounts_;
  std::unique_ptr<SessionService> sessions_;
  std::unique_ptr<BrowserLoginServer> browser_;
  std::unique_ptr<DesktopSession> session_;
};

}  // namespace corvane::app::session
