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

class SessionAssembly;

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
  ~SessionHost() override;

  SessionAssembly& assembly() { return *assembly_; }
  SessionModel* sessionModel() { return model_.get(); }
  LoginViewModel* loginModel() { return login_.get(); }

 private:
  // The listener, for openers that report a refusal later; cleared first.
  std::shared_ptr<BrowserLoginServer*> server_ = std::make_shared<BrowserLoginServer*>(nullptr);
  std::unique_ptr<SessionAssembly> assembly_;
  std::unique_ptr<SessionModel> model_;
  std::unique_ptr<LoginViewModel> login_;
  std::unique_ptr<SessionActivity> activity_;
};

}  // namespace corvane::app::session
