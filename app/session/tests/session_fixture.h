#pragma once

#include <memory>
#include <string>

#include "corvane/backend/local_backend.h"
#include "corvane/core/clock.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/testing/temp_dir.h"
#include "session/session_assembly.h"

namespace corvane::app::session::testing {

// A fresh data folder with the embedded backend, its settings and the whole
// sign-in on a manual clock. reopen() starts a second process's worth of
// objects on the same folder.
class SessionFixture {
 public:
  SessionFixture();
  ~SessionFixture();

  void open();
  void close();
  void reopen() {
    close();
    open();
  }

  SessionAssembly& assembly() { return *assembly_; }
  DesktopSession& session() { return assembly_->session(); }
  backend::LocalBackend& backend() { return *local_; }
  foundation::LocalSignIn& localSignIn() { return *assembly_->localSignIn(); }
  foundation::SettingsStore& settings() { return *settings_; }
  core::ManualClock& clock() { return clock_; }

  // What the browser was asked to open, last first.
  std::string openedURL() const;
  // Called with every address the session opens, on the listener's thread.
  std::function<bool(const std::string&)> onOpen;
  std::vector<std::string> log;
  // Used by the next open(): a fixture environment list.
  std::optional<std::string> tenantListURL;

  std::string createUser(const std::string& email = "anna@example.org", const std::string& password = "geheim123");

  static LoginTenant localTenant();

 private:
  corvane::testing::TempDir dir_;
  core::ManualClock clock_;
  std::unique_ptr<foundation::SettingsStore> settings_;
  backend::LocalBackend* local_ = nullptr;
  std::unique_ptr<foundation::AppBackend> appBackend_;
  std::unique_ptr<SessionAssembly> assembly_;
  mutable std::mutex mutex_;
  std::vector<std::string> opened_;
};

}  // namespace corvane::app::session::testing
