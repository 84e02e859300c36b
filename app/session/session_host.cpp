// The backend headers first: they use names Qt defines as macros.
#include "session/session_assembly.h"
#include "session/session_host.h"

#include <QGuiApplication>
#include <QUrl>
#include <QWindow>

#include "corvane/core/ui_dispatcher.h"
#include "corvane/foundation/l10n.h"
#include "ui/qt_conversions.h"
#include "ui/quiet_open.h"

namespace corvane::app::session {

PreparedSession::PreparedSession() = default;
PreparedSession::~PreparedSession() = default;

std::unique_ptr<PreparedSession> SessionHost::prepare(const Options& options) {
  auto prepared = std::make_unique<PreparedSession>();
  auto server = prepared->server = std::make_shared<BrowserLoginServer*>(nullptr);
  SessionAssembly::Options assembly;
  assembly.backend = options.backend;
  assembly.settings = options.settings;
  assembly.clock = options.clock;
  assembly.brand = options.brand;
  foundation::L10n* l10n = options.l10n;
  assembly.text = [l10n](std::string_view key, const foundation::TextParams& params) {
    return l10n != nullptr ? l10n->text(key, params) : foundation::L10n::localized(key, params);
  };
  assembly.language = [l10n] { return l10n != nullptr ? l10n->language() : std::string("nl"); };
  foundation::SettingsStore* settings = options.settings;
  assembly.messageEnvironment = [settings] { return LoginMessageEnvironment::fromProcess(settings); };
  if (options.openURL) {
    assembly.openURL = options.openURL;
  } else {
    // The address is handed to the GUI thread without waiting for it; a
    // refusal, or a launcher that fails once started, ends the wait from
    // there, and the window shows the address.
    // It carries the sign-in's one-time secret: never through a path that
    // writes it to the log.
    assembly.openURL = [server](const std::string& url) {
      core::postToUi([server, url] {
        const auto failed = [server] {
          if (*server != nullptr) (*server)->reportBrowserFailure();
        };
        if (!openAddressQuietly(QUrl(toQString(url)), failed)) failed();
      });
      return true;
    };
  }
  assembly.activate = [] {
    core::postToUi([] {
      for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible()) continue;
        window->raise();
        window->requestActivate();
        break;
      }
    });
  };
  prepared->assembly = std::make_unique<SessionAssembly>(std::move(assembly));
  return prepared;
}

SessionHost::SessionHost(Options options, QObject* parent) : SessionHost(prepare(options), options, parent) {}

SessionHost::SessionHost(std::unique_ptr<PreparedSession> prepared, Options options, QObject* parent)
    : QObject(parent), server_(std::move(prepared->server)), assembly_(std::move(prepared->assembly)) {
  *server_ = &assembly_->session().browser();
  model_ = std::make_unique<SessionModel>(assembly_->session());
  login_ = std::make_unique<LoginViewModel>(*model_, *options.l10n, *options.settings, options.brand);
  activity_ = std::make_unique<SessionActivity>(assembly_->sessions());
}

void SessionHost::watchSystemSleep() { activity_->watchSystemSleep(); }

SessionHost::~SessionHost() {
  *server_ = nullptr;
  activity_.reset();
  login_.reset();
  model_.reset();
  assembly_.reset();
}

}  // namespace corvane::app::session
