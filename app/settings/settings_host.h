#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/foundation/l10n.h"
#include "corvane/git/github_device_flow.h"
#include "session/signed_in_context.h"
#include "settings/desktop_diagnostics.h"
#include "settings/settings_model.h"

namespace corvane::foundation {
class SettingsStore;
}

namespace corvane::settings {

// The tabs of the settings window, in window order.
struct SettingsTabInfo {
  std::string id, labelKey, icon;
  bool advancedOnly = false;  // hidden in the basic interface
  int width = 640, height = 600;  // the content's size while the tab is shown
};
const std::vector<SettingsTabInfo>& settingsTabs();
// The tab shown for a stored choice: the stored one when visible, else
// "general".
std::string shownSettingsTab(const std::optional<std::string>& stored, std::string_view interfaceMode);

// What the settings window shows: the signed-in user's settings model, the
// tabs of the interface mode and the chosen tab (kept in the preferences
// under "native.settingsTab"), the account, the machine's own preferences,
// the diagnostics and the source-host sign-in. Lives as long as the
// application; the application tells it who is signed in.
inline git::GitHubAuthState notConfiguredState() {
  git::GitHubAuthState state;
  state.kind = git::GitHubAuthState::Kind::notConfigured;
  return state;
}

// The error code the source-host tab shows after a failed connect: none
// for "not configured" (the tab then shows that state instead), the
// storage's own code, and "failed" for every other failure (`error` none:
// a failure that is no sign-in error).
std::optional<std::string> sourceHostRequestError(std::optional<git::GitHubAuthError> error);

class SettingsHost final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* model READ modelObject NOTIFY contextChanged)
  Q_PROPERTY(bool signedIn READ signedIn NOTIFY contextChanged)
  Q_PROPERTY(QVariantList tabs READ tabList NOTIFY tabsChanged)
  Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabsChanged)
  Q_PROPERTY(QObject* diagnostics READ diagnosticsObject NOTIFY contextChanged)
  Q_PROPERTY(QVariantMap account READ account NOTIFY contextChanged)
  Q_PROPERTY(QVariantList languages READ languages CONSTANT)
  Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY preferencesChanged)
  Q_PROPERTY(bool notifications READ notifications WRITE setNotifications NOTIFY preferencesChanged)
  Q_PROPERTY(bool keepAwake READ keepAwake WRITE setKeepAwake NOTIFY preferencesChanged)
  Q_PROPERTY(QVariantMap sourceHost READ sourceHost NOTIFY sourceHostChanged)
  Q_PROPERTY(QString productName READ productName CONSTANT)
  Q_PROPERTY(QVariantList voiceChatbots READ voiceChatbots CONSTANT)
  // What the connections and local-mode tabs work with (the application's
  // connections host); null until the application hands it over.
  Q_PROPERTY(QObject* connections READ connections NOTIFY connectionsChanged)
  // The Advanced tab's update row: "key" and "params" or "text", "error"
  // (shown in red) and "canCheck"; follows the application's updater.
  Q_PROPERTY(QVariantMap update READ update NOTIFY updateChanged)

 public:
  using DeviceFlowFactory = std::function<std::unique_ptr<git::GitHubDeviceFlow>(
      std::function<void(const std::string&)> openURL, std::function<void(const git::GitHubAuthState&)> onState)>;

  struct Services {
    SettingsModels* models = nullptr;
    foundation::SettingsStore* preferences = nullptr;
    DesktopDiagnostics::Services diagnostics;
    std::function<void()> signOut;
    std::function<void(app::session::SignedInContext::RoleView)> setViewAs;
    std::function<void()> openAccount;
    std::function<void(const std::string&)> openURL;
    // Makes the source-host sign-in; none: the tab reads "not configured".
    DeviceFlowFactory deviceFlow;
    std::string productName;
    // The application's updater (its "state", "currentVersion",
    // "latestVersion" and "error", its check(bool) and changed()); may be null.
    QObject* updater = nullptr;
    // Told after the keep-awake switch changed, so a hold in force follows
    // it at once.
    std::function<void()> keepAwakeChanged;
    // The application's palette choice ("system", "light" or "dark"), the
    // one the windows follow; unset: read and written in `preferences` alone.
    std::function<std::string()> appearance;
    std::function<void(const std::string&)> setAppearance;
    // What the language picker offers: the application's interface languages,
    // asked when the picker is first made (each catalogue is read to tell).
    std::function<std::vector<foundation::SupportedLanguage>()> languages;
  };

  explicit SettingsHost(Services services, QObject* parent = nullptr);
  ~SettingsHost() override;

  // Who is signed in (none: nobody), and how many agent runs the window has.
  void setContext(std::optional<app::session::SignedInContext> context, std::function<int()> activeRuns);
  // What the diagnostics of the next signed-in window work with.
  void setDiagnostics(DesktopDiagnostics::Services services) { services_.diagnostics = std::move(services); }
  // Replaces the source-host sign-in's maker (tests: a loopback host).
  void setDeviceFlowFactory(DeviceFlowFactory factory);

  SettingsModel* model() const { return model_; }
  QObject* modelObject() const { return model_; }
  bool signedIn() const { return model_ != nullptr; }
  DesktopDiagnostics& diagnostics() { return *diagnostics_; }
  QObject* diagnosticsObject() const { return diagnostics_.get(); }
  QVariantList tabList() const;
  QString tab() const;
  void setTab(const QString& tab);
  QVariantMap account() const;
  QVariantList languages() const;
  QString appearance() const;
  void setAppearance(const QString& appearance);
  bool notifications() const;
  void setNotifications(bool on);
  bool keepAwake() const;
  void setKeepAwake(bool on);
  QVariantMap sourceHost() const;
  QString productName() const { return QString::fromStdString(services_.productName); }
  // The built-in default voice chatbots, one per language: code, flag, name.
  QVariantList voiceChatbots() const;
  QObject* connections() const { return connections_; }
  void setConnections(QObject* connections);
  QVariantMap update() const;

  Q_INVOKABLE void signOut();
  Q_INVOKABLE void setViewAs(const QString& role);
  Q_INVOKABLE void openAccount();
  Q_INVOKABLE void openAddress(const QString& address);
  Q_INVOKABLE QVariantMap modelInfo(const QString& identifier) const;
  Q_INVOKABLE void connectSourceHost();
  Q_INVOKABLE void cancelSourceHost();
  Q_INVOKABLE void disconnectSourceHost();
  // Puts `text` on the clipboard (the source host's user code).
  Q_INVOKABLE void copyText(const QString& text);
  // A check the user asked for; its outcome shows in `update`.
  Q_INVOKABLE void checkUpdates();

 signals:
  void contextChanged();
  void tabsChanged();
  void preferencesChanged();
  void sourceHostChanged();
  void connectionsChanged();
  void updateChanged();

 private:
  bool flag(std::string_view key) const;
  void setFlag(std::string_view key, bool on);
  void showState(const git::GitHubAuthState& state);
  void readSourceHostState();
  void finishConnect(const std::optional<git::GitHubAuthState>& state, const std::optional<std::string>& failure);
  git::GitHubDeviceFlow* flow();

  Services services_;
  std::optional<app::session::SignedInContext> context_;
  SettingsModel* model_ = nullptr;  // the table keeps every model alive
  std::unique_ptr<DesktopDiagnostics> diagnostics_;
  std::unique_ptr<git::GitHubDeviceFlow> flow_;
  git::GitHubAuthState sourceState_ = notConfiguredState();
  QString sourceError_;  // of the last failed connect, until the next state
  bool sourceBusy_ = false;  // a connect or disconnect under way
  QPointer<QObject> connections_;
  std::jthread connecting_;
};

}  // namespace corvane::settings
