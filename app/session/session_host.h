#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>

#include "session/login_view_model.h"
#include "session/session_activity.h"
#include "session/session_model.h"

namespace corvane::foundation {
class AppBackend;
}

namespace corvane::app::session {

class BrowserLoginServer;
class SessionAssembly;

// The part of the sign-in that needs no GUI thread: the session put
// together for its backend (on the embedded backend with the local seed and
// the companion server). SessionHost::prepare() makes it on any thread,
// ahead of the host that takes it.
struct PreparedSession {
  PreparedSession();
  ~PreparedSession();
  PreparedSession(const PreparedSession&) = delete;
  PreparedSession& operator=(const PreparedSession&) = delete;

  // The listener, for openers that report a refusal later.
  std::shared_ptr<BrowserLoginServer*> server;
  std::unique_ptr<SessionAssembly> assembly;
};

// Everything the application needs for sign-in, made once at start: the
// session with its services, its models for the views and the watcher of
// hide, show, sleep and wake. The root view shows SignInScreen.qml with
// `login` = loginModel() until sessionModel()->phase() is "signedIn".
class SessionHost final : public QObject {
  Q_OBJECT
 public:
  struct Options {
    foundation::AppBackend* backend = nullptr;
    foundation::SettingsStore* settings = nullptr;
    foundation::L10n* l10n = nullptr;
    foundation::NativeBrand brand = foundation::NativeBrand::current();
    core::Clock* clock = nullptr;
    // Replaces the system browser (tests drive a web engine with it).
    std::function<bool(const std::string& url)> openURL;
  };

  explicit SessionHost(Options options, QObject* parent = nullptr);
  // With the session made ahead by prepare() with the same options.
  SessionHost(std::unique_ptr<PreparedSession> prepared, Options options, QObject* parent = nullptr);
  ~SessionHost() override;

  // Puts the session together on the calling thread, any thread.
  static std::unique_ptr<PreparedSession> prepare(const Options& options);

  SessionAssembly& assembly() { return *assembly_; }
  SessionModel* sessionModel() { return model_.get(); }
  LoginViewModel* loginModel() { return login_.get(); }
  // The session records hear of the machine's sleep from here on (see
  // SessionActivity::watchSystemSleep).
  void watchSystemSleep();

 private:
  // The listener, for openers that report a refusal later; cleared first.
  std::shared_ptr<BrowserLoginServer*> server_;
  std::unique_ptr<SessionAssembly> assembly_;
  std::unique_ptr<SessionModel> model_;
  std::unique_ptr<LoginViewModel> login_;
  std::unique_ptr<SessionActivity> activity_;
};

}  // namespace corvane::app::session
