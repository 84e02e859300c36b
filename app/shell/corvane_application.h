#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>

#include "corvane/core/http_client.h"
#include "corvane/core/json_value.h"
#include "corvane/core/secret_store.h"
#include "corvane/foundation/desktop_brand.h"
#include "shell/folder_picker.h"
#include "shell/menu_commands.h"
#include "ui/gui_tasks.h"
#include "workspace/signed_in_services.h"

class QQmlApplicationEngine;

namespace corvane::composer {
class AudioInput;
}
namespace corvane::foundation {
class AppBackend;
class L10n;
class SettingsStore;
}  // namespace corvane::foundation

namespace corvane::app {

class AppModel;
class AppUpdater;
class AppearanceModel;
class DBusNotifier;
class DesktopActivity;
class L10nBridge;
class QtTranslations;
class LogindKeepAwake;
class MenuModel;
class MinimumVersionGate;
class NoticeModel;
class OnboardingModel;
class RootModel;
class RuntimeHost;
class StatusNotifierItem;
namespace session {
class SessionHost;
struct PreparedSession;
struct SignedInContext;
}
}  // namespace corvane::app

namespace corvane::workspace {
class AreaKeep;
class RuntimeAccess;
class WorkspaceModel;
}  // namespace corvane::workspace
namespace corvane::settings {
class SettingsHost;
class SettingsModel;
class SettingsModels;
}  // namespace corvane::settings
namespace corvane::chatscreen {
class ChatScreenHost;
}

namespace corvane::app {

// The application object: creates what lives as long as the process (the
// settings, the localisation, the runtime host, the session's root model,
// the updater, the minimum-version gate, notifications and keep-awake),
// loads the main window, and starts the background services after launch.
// The views receive it as `app` and reach every model through it.
class CorvaneApplication final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* root READ rootObject CONSTANT)
  Q_PROPERTY(QObject* appearance READ appearanceObject CONSTANT)
  Q_PROPERTY(QObject* gate READ gateObject CONSTANT)
  Q_PROPERTY(QObject* updater READ updaterObject CONSTANT)
  Q_PROPERTY(QObject* notice READ noticeObject CONSTANT)
  Q_PROPERTY(QObject* onboarding READ onboardingObject CONSTANT)
  Q_PROPERTY(QObject* menus READ menusObject CONSTANT)
  Q_PROPERTY(QObject* runtime READ runtimeObject CONSTANT)
  Q_PROPERTY(QObject* appModel READ appModelObject CONSTANT)
  Q_PROPERTY(QObject* settings READ settingsObject CONSTANT)
  Q_PROPERTY(QString productName READ productName CONSTANT)
  Q_PROPERTY(QObject* login READ loginObject CONSTANT)
  Q_PROPERTY(QString webAppAddress READ webAppAddress CONSTANT)
  Q_PROPERTY(QObject* workspace READ workspaceObject NOTIFY workspaceChanged)
  Q_PROPERTY(QObject* chatScreens READ chatScreensObject NOTIFY workspaceChanged)
  Q_PROPERTY(QUrl settingsSource READ settingsSource WRITE setSettingsSource NOTIFY settingsSourceChanged)
  Q_PROPERTY(QString alertTitle READ alertTitle NOTIFY alertChanged)
  Q_PROPERTY(QString alertText READ alertText NOTIFY alertChanged)
  // The window opens the alert as soon as it is made (a settings file that
  // could not be read).
  Q_PROPERTY(bool alertAtStart READ alertAtStart CONSTANT)

 public:
  struct Options {
    // Overrides the settings file (tests).
    std::optional<std::filesystem::path> settingsFile;
    // Automatic update checks outside a system-wide installation.
    bool forceUpdateChecks = false;
    bool useSystemServices = true;  // D-Bus notifications, logind, portal, tray
    // Sign-in through the session area (off: the shell's placeholder).
    bool enableSession = true;
    // Where the data key lives; null: the keyring (or the allowed key file).
    core::SecretStore* secrets = nullptr;
    // Stands in for the folder dialog (tests): the start folder in, the
    // chosen folder or none out.
    std::function<std::optional<std::string>(const std::optional<std::string>& startIn)> chooseFolder;
    // Keep-awake asks the login manager on the session bus (tests with a
    // mock one) instead of the system bus.
    bool keepAwakeOnSessionBus = false;
    // Stands in for the system browser (tests): of the browser sign-in and
    // of every address the app opens; false when no browser opened it.
    std::function<bool(const std::string& url)> openURL;
    // Where the updater fetches an address of the update folder (tests
    // serve it locally); the address itself when not set.
    std::function<std::string(const std::string& url)> updateFetchAddress;
    // Where downloaded update packages are put (tests: their own folder);
    // the system's temporary folder when not set.
    std::optional<std::filesystem::path> updateFolder;
    // The microphone the composers dictate from (tests play a recording);
    // unset: the system's default input.
    std::function<std::unique_ptr<composer::AudioInput>()> makeMicrophone;
    // In place of the Gemini live service's own address (tests run one on
    // this computer); unset: the service's fixed address.
    std::optional<std::string> geminiLiveAddress;
  };

  explicit CorvaneApplication(Options options, QObject* parent = nullptr);
  ~CorvaneApplication() override;

  // Registers the views' modules with `engine` and starts compiling the main
  // window's files on its QML loader thread, so the Qt Quick modules they
  // import are read while the application object is made. `start` then
  // finds them in progress or done. Optional; needs no application object.
  static void beginLoadingWindow(QQmlApplicationEngine& engine);
  // Loads the main window into `engine` and starts the services.
  bool start(QQmlApplicationEngine& engine);
  // Shows and raises the main window (second launch, tray, notification).
  Q_INVOKABLE void raiseWindow();
  // Quits; with unsaved edits only after the user chose to discard them.
  Q_INVOKABLE void quit();
  Q_INVOKABLE void openFolder(const QString& path);
  // An https address the app itself wrote (its web app, a fixed page) in
  // the browser at once. An address from stored or remote data goes through
  // WebLinks::ask instead, which shows it first.
  Q_INVOKABLE void openAddress(const QString& address);

  QObject* rootObject() const;
  QObject* appearanceObject() const;
  QObject* gateObject() const;
  QObject* updaterObject() const;
  QObject* noticeObject() const;
  QObject* onboardingObject() const;
  QObject* menusObject() const;
  QObject* runtimeObject() const;
  QObject* appModelObject() const;
  // The settings window's host: the signed-in user's settings model, tabs,
  // diagnostics and exports.
  QObject* settingsObject() const;
  // The sign-in screen's model; null without a session.
  QObject* loginObject();
  // The signed-in window's workspace (navigation, chat list, palette); null
  // while nobody is signed in. Made anew for each signed-in identity.
  QObject* workspaceObject() const;
  // The chat screens of the signed-in window (run coordinator, open chat,
  // start view); null while nobody is signed in. Made with the workspace.
  QObject* chatScreensObject() const;
  chatscreen::ChatScreenHost* chatScreens() const { return chatScreens_.get(); }
  QString productName() const;
  QString alertTitle() const { return alertTitle_; }
  // The settings area's view in the settings window.
  QUrl settingsSource() const { return settingsSource_; }
  void setSettingsSource(const QUrl& source);
  // The desktop notifications, keep-awake and the tray icon (D-Bus). Made
  // after the window's first frame; a test without a started window makes
  // them with this.
  void attachSystemServices();
  // Opens (or raises) the settings window.
  Q_INVOKABLE void showSettings();
  QQuickWindow* settingsWindow() const { return settingsWindow_; }
  QString alertText() const { return alertText_; }
  bool alertAtStart() const noexcept { return alertAtStart_; }
  // The menu's check for updates: a check a person asked for, then an alert
  // for "up to date" and for a failure (an offer shows on the update card).
  Q_INVOKABLE void checkForUpdatesAndAlert();
  // The edition's web app, where a blocked version can still be used.
  QString webAppAddress() const;

  // What other areas hook into. The session area, for one, sets the root
  // model's sign-in screen (signInSource), installs its restore operation
  // (setRestore) and drives the phase and identity; it reaches the backend,
  // the settings and the localisation through the accessors below.
  RootModel& root() { return *root_; }
  // Null when the backend could not be opened. Waits for the preparing
  // thread, like sessionHost().
  foundation::AppBackend* backend();
  foundation::L10n& l10n() { return *l10n_; }
  DesktopActivity& activity() { return *activity_; }
  AppModel& appModel() { return *appModel_; }
  AppUpdater& updater() { return *updater_; }
  MinimumVersionGate& gate() { return *gate_; }
  NoticeModel& notice() { return *notice_; }
  OnboardingModel& onboarding() { return *onboarding_; }
  RuntimeHost& runtime() { return *runtime_; }
  // The settings of every user signed in since launch, one model per user
  // and tenant; other areas read a user's settings here.
  settings::SettingsModels& settingsModels() { return *settingsModels_; }
  settings::SettingsHost& settingsHost() { return *settingsHost_; }
  foundation::SettingsStore& settings() { return *settings_; }
  // The sign-in session; null when the session is switched off.
  session::SessionHost* sessionHost();
  QQuickWindow* window() const { return window_; }

 Q_SIGNALS:
  void settingsSourceChanged();
  void workspaceChanged();
  void alertChanged();
  void alertRequested();


 private:
  // Signs out; with unsaved edits only after the user chose to discard them.
  void signOutAsked();

  static constexpr const char* kFrameName = "CorvaneMainWindow";
  // The longest a launch that lasts keeps the system services and the
  // minimum-version read waiting after its first frame.
  static constexpr std::chrono::milliseconds kLaunchServicesWait{1000};
  void autosaveFrame(QQuickWindow& window, const std::string& key, const std::optional<core::JSONValue>& saved);
  static void bringForward(QQuickWindow& window);
  void startServices();
  // Runs `work` once the window's first frame after the launch is through
  // (see startServices), or at once when there is none to wait for.
  void afterLaunchFrame(std::function<void()> work);
  // The backend and the session's assembly, made on the preparing thread,
  // which then waits to be asked: to run the launch's restore (and hand
  // over after it) or to end. takePrepared() waits for the thread on the
  // GUI thread (once) and makes the session host with what it made; it
  // rethrows what preparing or restoring threw.
  enum class PreparationAsk { none, restore, take };
  void startPreparing(foundation::DesktopBrand brand, std::filesystem::path backendFolder,
                      std::function<core::DataProtection()> dataKey);
  // False when the thread was asked already.
  bool askPreparation(PreparationAsk ask);
  // On the preparing thread, once the backend is open.
  void startRegisteringLocalAnswers();
  void takePrepared();
  // From any thread.
  foundation::AppBackend* preparedBackend() const;
  void installMenuHandlers();
  // The settings models and the settings window's host, and who they show.
  void makeSettings();
  void followSettings(const session::SignedInContext& context);
  // The signed-in window's folder commands ask here.
  void pickFolder(const std::optional<std::string>& startIn, std::function<void(const std::optional<std::string>&)> done);
  // Makes the workspace of the signed-in identity, or drops it when nobody
  // is signed in.
  void followWorkspace(bool signedIn);
  std::unique_ptr<chatscreen::ChatScreenHost> makeChatScreens(const session::SignedInContext& context);
  void routeNotices(chatscreen::ChatScreenHost& screens, workspace::WorkspaceModel& workspace);
  // Feeds the user's connectors and remote MCP servers to the runs' tool
  // box, following the settings while `owner` lives.
  void followIntegrations(settings::SettingsModel& model, QObject& owner);
  void showOfficeFiles(chatscreen::ChatScreenHost& screens, workspace::WorkspaceModel& workspace);

  // Read by the runs' threads at every turn, written on the GUI thread.
  template <typename T>
  class TurnSetting {
   public:
    std::vector<T> get() const {
      std::lock_guard lock(mutex_);
      return values_;
    }
    void set(std::vector<T> values) {
      std::lock_guard lock(mutex_);
      values_ = std::move(values);
    }

   private:
    mutable std::mutex mutex_;
    std::vector<T> values_;
  };

  Options options_;
  // The stand-in for the system browser, as the views' URL opener.
  class AddressOpener;
  std::unique_ptr<AddressOpener> addressOpener_;
  std::string productName_;
  std::shared_ptr<TurnSetting<std::string>> connectorIds_ = std::make_shared<TurnSetting<std::string>>();
  std::shared_ptr<TurnSetting<core::JSONValue>> remoteMCPServers_ = std::make_shared<TurnSetting<core::JSONValue>>();
  std::unique_ptr<foundation::SettingsStore> settings_;
  // The settings file this run could not read (left as it was), if any.
  std::optional<std::filesystem::path> damagedSettingsFile_;
  std::unique_ptr<foundation::L10n> l10n_;
  std::jthread catalogReader_;  // reads the catalogues ahead of the first text
  std::unique_ptr<L10nBridge> l10nBridge_;
  std::unique_ptr<QtTranslations> qtTranslations_;
  std::unique_ptr<core::HttpClient> http_;
  // Written by the preparing thread: the backend until backendOpened_ is
  // ready, the others until it ends.
  std::unique_ptr<foundation::AppBackend> backend_;
  std::unique_ptr<session::PreparedSession> preparedSession_;
  std::exception_ptr preparationError_;
  // The embedded backend's own answers, registered on a thread the preparing
  // thread starts once the backend is open; joined where it is taken over.
  std::jthread localAnswers_;
  std::exception_ptr localAnswersError_;
  std::shared_future<void> backendOpened_;
  std::mutex preparationMutex_;
  // Also woken by the thread's stop (an application whose constructor threw).
  std::condition_variable_any preparationAsked_;
  PreparationAsk preparationAsk_ = PreparationAsk::none;  // guarded by preparationMutex_
  GuiTasks preparedTasks_;  // the hand-over after the restore; dropped with the application
  std::jthread preparing_;
  std::jthread heapAhead_;  // backs the heap the window and the signed-in views use next
  bool preparedTaken_ = false;
  bool restoreAhead_ = false;  // the launch's restore was given to the preparing thread
  bool launchFramePending_ = false;  // the window's first frame after the launch is to come
  std::vector<std::function<void()>> afterLaunchFrame_;
  std::unique_ptr<AppearanceModel> appearance_;
  std::unique_ptr<RootModel> root_;
  std::unique_ptr<RuntimeHost> runtime_;
  std::unique_ptr<AppModel> appModel_;
  std::unique_ptr<MinimumVersionGate> gate_;
  std::unique_ptr<AppUpdater> updater_;
  std::unique_ptr<DBusNotifier> notifier_;
  std::unique_ptr<LogindKeepAwake> keepAwake_;
  std::unique_ptr<DesktopActivity> activity_;
  std::unique_ptr<NoticeModel> notice_;
  std::unique_ptr<OnboardingModel> onboarding_;
  std::unique_ptr<MenuModel> menus_;
  std::unique_ptr<settings::SettingsModels> settingsModels_;
  std::unique_ptr<settings::SettingsHost> settingsHost_;
  std::unique_ptr<session::SessionHost> session_;
  std::unique_ptr<workspace::RuntimeAccess> runtimeAccess_;
  std::unique_ptr<chatscreen::ChatScreenHost> chatScreens_;
  std::unique_ptr<workspace::WorkspaceModel> workspace_;
  // What each area installed for the signed-in user, in install order;
  // taken back newest first before the workspace goes.
  std::vector<workspace::AreaInstall> areas_;
  // What the areas keep across the signed-in windows (the user's assistant
  // library); it goes before the session.
  std::unique_ptr<workspace::AreaKeep> areaKeep_;
  QString workspaceIdentity_;
  std::unique_ptr<StatusNotifierItem> tray_;
  QPointer<QQuickWindow> window_;
  QPointer<QQuickWindow> settingsWindow_;
  QPointer<QQmlEngine> engine_;
  std::unique_ptr<FolderPicker> folderPicker_;
  QUrl settingsSource_;
  QString alertTitle_;
  QString alertText_;
  bool alertAtStart_ = false;
  // The text the notice banner shows for a window's screens (an empty
  // notice shows too); none while it shows nothing of theirs.
  std::optional<QString> shownNotice_;
};

}  // namespace corvane::app
