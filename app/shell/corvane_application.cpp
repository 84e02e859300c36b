// The session area's headers first: the backend headers they include use
// names Qt defines as macros. They also use Qt's `emit`, which this target
// switches off for the agent headers (QT_NO_EMIT): give it back to them alone.
#include "session/auth_client.h"
#include "session/session_assembly.h"
#define emit
#include "session/session_host.h"
#undef emit
#include "shell/corvane_application.h"
#include "shell/file_selector_off.h"
#include "shell/first_showing_frame.h"
#include "chatscreen/chat_screen_host.h"
#include "chatsettings/chat_settings_install.h"
#include "admin/shell/admin_install.h"
#include "admin/monitoring/monitoring_install.h"
#include "sidebar/sidebar_install.h"
#include "assistants/assistants_install.h"
#include "knowledge/knowledge_hub.h"
#include "knowledge/knowledge_install.h"
#include "workflows/workflows_install.h"
#include "lessons/lessons_install.h"
#include "account/account_install.h"
#include "news/companion_links.h"
#include "news/news_install.h"
#include "knowledge/model/content_media.h"
#include "support/support_install.h"
#include "assistants/assistant_backend.h"
#include "chatrun/workflow_run.h"
#include "groups/groups_install.h"
#include "files/files_hub.h"
#include "files/files_install.h"
#include "recording/recording_hub.h"
#include "recording/recording_install.h"
#include "history/folder_reveal.h"
#include "history/history_install.h"
#include "projects/projects_install.h"
#include "groupchats/group_chats_install.h"
#include "corvane/foundation/backend_callable.h"
#include "voice/live_voice_controller.h"
#include "voice/live_voice_setup.h"
#include "review/review_install.h"
#include "corvane/core/web_link.h"
#include "rendering/url_opener.h"
#include "ui/web_links.h"

#include <array>
#include <span>

#include <QDBusConnection>
#include <unistd.h>

#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QTimer>
#include <QUrl>

#include "chatmodel/model_catalog.h"
#include "corvane/agent/environment/managed_policy.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/local_backend.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/documents/document_reader.h"
#include "corvane/office/local_export_handlers.h"
#include "corvane/office/local_template_handlers.h"
#include "host/agent_toolbox.h"
#include "host/desktop_agent_host.h"
#include "browser/browser_agent_host.h"
#include "browser/browser_install.h"
#include "corvane/backend/document_value.h"
#include "rendering/response_rules.h"
#include "corvane/core/data_key_store.h"
#include "corvane/foundation/app_backend.h"
#include "corvane/foundation/app_data_key.h"
#include "corvane/foundation/app_folders.h"
#include "corvane/foundation/app_info.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/native_brand.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/settings_store.h"
#include "corvane/foundation/translation_catalogs.h"
#include "host/runtime_host.h"
#include "legacyimport/legacy_import_install.h"
#include "chatmodel/catalog_resources.h"
#include "settings/settings_host.h"
#include "settings/settings_rules.h"
#include "connections/connections_host.h"
#include "shell/app_model.h"
#include "shell/app_updater.h"
#include "shell/appearance_model.h"
#include "shell/bench_report.h"
#include "shell/dbus_notifier.h"
#include "shell/desktop_activity.h"
#include "shell/font_warmup.h"
#include "shell/heap_growth.h"
#include "shell/logind_keep_awake.h"
#include "shell/menu_model.h"
#include "shell/minimum_version_gate.h"
#include "shell/notice_model.h"
#include "shell/onboarding.h"
#include "shell/qml_registration.h"
#include "shell/root_model.h"
#include "shell/status_notifier_item.h"
#include "shell/workspace_activity.h"
#include "shell/workspace_menus.h"
#include "ui/l10n_bridge.h"
#include "ui/qt_translations.h"
#include "ui/unsaved_edits.h"
#include "ui/qt_conversions.h"
#include "workspace/area_keep.h"
#include "workspace/basic_runtime_access.h"
#include "workspace/workspace_model.h"
#include "workspace/workspace_user.h"
#include "ui/gui_tasks.h"

namespace corvane::app {

namespace {

// Shows `path` selected in the file manager; without the desktop's services
// (tests, a bare session) the folder it lies in opens. False when nothing
// on this desktop could show it.
bool revealOrOpenItsFolder(const std::filesystem::path& path, bool systemServices) {
  const auto openFolder = [](const std::filesystem::path& folder) {
    return rendering::UrlOpener::system().tryOpen(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
  };
  if (systemServices) return history::revealInFileManager(path, openFolder);
  return openFolder(path.parent_path());
}

std::string_view policyFolderName(foundation::DesktopBrand brand) {
  switch (brand) {
    case foundation::DesktopBrand::corporate: return agent::ManagedPolicy::kCorporateFolder;
    case foundation::DesktopBrand::public_: return agent::ManagedPolicy::kPublicFolder;
    default: return agent::ManagedPolicy::kSchoolFolder;
  }
}

// `damaged` names the file when it could not be read.
std::unique_ptr<foundation::SettingsStore> openSettings(const std::filesystem::path& file,
                                                        std::optional<std::filesystem::path>& damaged) {
  try {
    return std::make_unique<foundation::SettingsStore>(file);
  } catch (const std::exception&) {
    // A damaged file is left for the user; this run keeps its choices beside it.
    damaged = file;
    const auto recovered = file.parent_path() / "settings.recovered.json";
    try {
      return std::make_unique<foundation::SettingsStore>(recovered);
    } catch (const std::exception&) {
      // The stand-in of earlier runs is damaged too: it is set aside (as
      // settings.recovered.damaged.json), and this run starts a new one.
      std::error_code failed;
      std::filesystem::rename(recovered, file.parent_path() / "settings.recovered.damaged.json", failed);
      return std::make_unique<foundation::SettingsStore>(recovered);
    }
  }
}

// The keyring service the data keys are kept under: the bundle's identifier.
std::string keychainService() { return foundation::dataKeyService(); }

// Whether a private key file may stand in for the keyring: the environment
// or the setting allows it.
bool fileKeystoreAllowed(const foundation::SettingsStore& settings) {
  return foundation::fileKeystoreAllowedByEnvironment() ||
         settings.get("native.allowFileKeystore").value_or(core::JSONValue(false)).boolValue().value_or(false);
}

session::SessionHost::Options sessionOptions(foundation::AppBackend* backend, foundation::SettingsStore* settings,
                                             foundation::L10n* l10n,
                                             const std::function<bool(const std::string&)>& openURL) {
  session::SessionHost::Options options;
  options.openURL = openURL;
  options.backend = backend;
  options.settings = settings;
  options.l10n = l10n;
  return options;
}

}  // namespace

// Hands the views' web and mail links to the application's stand-in for
// the system browser.
class CorvaneApplication::AddressOpener final : public rendering::UrlOpener {
 public:
  explicit AddressOpener(std::function<bool(const std::string&)> open) : open_(std::move(open)) {}
  void open(const QUrl& url) override { (void)tryOpen(url); }
  bool tryOpen(const QUrl& url) override { return open_(url.toString(QUrl::FullyEncoded).toStdString()); }

 private:
  std::function<bool(const std::string&)> open_;
};

CorvaneApplication::CorvaneApplication(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
  // Links in the views open through the application's stand-in when it has
  // one (tests), like every other address it opens.
  if (options_.openURL) {
    addressOpener_ = std::make_unique<AddressOpener>(options_.openURL);
    rendering::UrlOpener::install(addressOpener_.get());
  }
  // The views' links go through the same opener, web links only.
  WebLinks::setOpener([](const QUrl& url) { rendering::UrlOpener::system().open(url); });
  // The unsaved-edits question shows over the main window; asked from
  // another window (a language chosen in the settings window), the main
  // window comes forward with it.
  connect(&UnsavedEdits::shared(), &UnsavedEdits::askingChanged, this, [this] {
    if (UnsavedEdits::shared().asking()) raiseWindow();
  });
  const auto brand = foundation::currentDesktopBrand();
  productName_ = std::string(foundation::appTitle(brand));
  // The default path only when none is given: without a configuration home
  // it throws, and the start ends saying why.
  settings_ = openSettings(options_.settingsFile ? *options_.settingsFile : foundation::SettingsStore::defaultPath(),
                           damagedSettingsFile_);

  // The managed policy's path is a setting, so tests and staged machines can
  // point at their own file.
  agent::ManagedPolicy::setSharedPath(
      settings_->string("policy.path").value_or(agent::managedPolicyPath(policyFolderName(brand)).string()));

  l10n_ = std::make_unique<foundation::L10n>(*settings_, foundation::TranslationCatalogs::shared());
  // The catalogues of the interface language and its fallbacks are read on
  // a thread of their own while the rest is set up; the first text (the
  // menus' titles) waits for them at most.
  catalogReader_ = std::jthread([language = l10n_->language()] {
    foundation::TranslationCatalogs& catalogs = foundation::TranslationCatalogs::shared();
    for (const std::string_view code : {std::string_view(language), std::string_view("nl"), std::string_view("en")}) {
      try {
        (void)catalogs.catalog(code);
      } catch (const std::exception&) {
        // The first text meets the same fault and answers as it always does.
      }
    }
  });
  foundation::L10n::setShared(l10n_.get());
  l10nBridge_ = std::make_unique<L10nBridge>(*l10n_);
  L10nBridge::setInstance(l10nBridge_.get());
  // Qt's own dialogs speak the interface language too.
  qtTranslations_ = std::make_unique<QtTranslations>();
  qtTranslations_->use(l10n_->language());
  l10n_->setObserver([this, bridge = QPointer<L10nBridge>(l10nBridge_.get())](const std::string& language) {
    postToGuiThread([this, bridge, language] {
      if (!bridge) return;
      qtTranslations_->use(language);
      bridge->notifyLanguageChanged();
    });
  });
  const auto text = [this](std::string_view key) { return l10n_->text(key); };
  BenchReport::step("settings");

  const auto dataFolder = RuntimeHost::appDataDirectory(foundation::dataFolderName(brand));
  RuntimeHost::Options runtimeOptions;
  runtimeOptions.dataFolder = dataFolder;
  runtimeOptions.secrets = options_.secrets;
  runtimeOptions.keyService = keychainService();
  runtimeOptions.allowFileKeystore = fileKeystoreAllowed(*settings_);
  // The local model server's address is a setting, so a machine can serve
  // its models elsewhere and tests can point at their own server.
  if (const auto ollamaURL = settings_->string("ollama.url"); ollamaURL && !ollamaURL->empty()) {
    runtimeOptions.ollamaURL = *ollamaURL;
  }
  // Opens the key and the runtime database on its own thread, begun while
  // the window's files compile (start) or by the first reader (the
  // backend's first need of the key included); the notice of a volatile
  // runtime shows once it is open.
  runtime_ = std::make_unique<RuntimeHost>(runtimeOptions);
  // The embedded backend's databases, and with them the sign-in's local
  // seed and companion server, are opened on a thread of their own while
  // this thread goes on with the rest and the window. That thread also runs
  // the launch's restore; the GUI thread takes it all over once it is done
  // (takePrepared), or earlier where something asks for the backend.
  // Its sealed records (a tenant's provider keys, its token secret) use the
  // runtime's data key, asked for when first needed.
  startPreparing(brand, dataFolder / "backend", runtime_->dataKeySource());

  appearance_ = std::make_unique<AppearanceModel>(settings_.get(), options_.useSystemServices);
  BenchReport::step("appearance");
  root_ = std::make_unique<RootModel>(QString::fromStdString(productName_ + " Desktop"));

  BenchReport::step("runtimeHost");
  connect(runtime_.get(), &RuntimeHost::opened, root_.get(),
          [this] { root_->setVolatileNotice(runtime_->volatileNoticeText()); });

  appModel_ = std::make_unique<AppModel>();
  http_ = std::make_unique<core::HttpClient>();

  gate_ = std::make_unique<MinimumVersionGate>(
      std::string(minimum_version::kPlatform), foundation::AppInfo::main().version(),
      // On the gate's worker, which waits for the backend if need be.
      [this](std::stop_token stop) -> MinimumVersionGate::DocumentRead {
        foundation::AppBackend* backend = preparedBackend();
        if (backend == nullptr) return std::nullopt;
        const auto snapshot = backend->firestoreDatabase().get(
            backend::DocumentPath(std::string(minimum_version::kCollection) + "/" +
                                  std::string(minimum_version::kDocument)),
            backend::Source::server, stop);
        if (!snapshot.exists()) return std::optional<core::JSONValue>();
        return std::optional<core::JSONValue>(backend::documentDataToJSON(*snapshot.data));
      });

  AppUpdater::Options updaterOptions;
  const auto config = foundation::firebaseConfig(brand, settings_.get());
  updaterOptions.baseURL = settings_->string("update.baseURL").value_or("https://storage.googleapis.com/") +
                           config.storageBucket + "/desktop/";
  updaterOptions.currentVersion =
      foundation::AppInfo::main().version().empty() ? "0" : foundation::AppInfo::main().version();
  updaterOptions.architecture = AppUpdater::architectureKey();
  updaterOptions.fetchAddress = options_.updateFetchAddress;
  if (options_.updateFolder) updaterOptions.download.temporaryRoot = *options_.updateFolder;
  updaterOptions.settings = settings_.get();
  updaterOptions.text = text;
  updaterOptions.reveal = [](const std::filesystem::path& file) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.parent_path().string())));
  };
  const char* checks = std::getenv("VELMORA_UPDATE_CHECKS");
  const QString exe = QCoreApplication::applicationFilePath();
  updaterOptions.automaticChecksAllowed = options_.forceUpdateChecks ||
                                          (checks != nullptr && std::string_view(checks) == "1") ||
                                          exe.startsWith(QLatin1String("/usr/")) ||
                                          exe.startsWith(QLatin1String("/opt/"));
  updaterOptions.policyAllowsAutomaticChecks =
      agent::ManagedPolicy::shared().updates == agent::ManagedPolicy::UpdateMode::notify;
  updater_ = std::make_unique<AppUpdater>(*http_, updaterOptions);
  // No update is installed while an agent run of the window is active.
  updater_->setIsBusy([this] {
    const auto* workspace = qobject_cast<workspace::WorkspaceModel*>(appModel_->workspace());
    return workspace != nullptr && workspace->activeRuns() > 0;
  });

  // The notifier and keep-awake (D-Bus) join after the window's first frame
  // (startServices): connecting to the buses must not hold the window up.
  DesktopActivity::Services activity;
  activity.settings = settings_.get();
  activity.text = text;
  activity.productName = productName_;
  activity.raiseWindow = [this] { raiseWindow(); };
  activity.windowActive = [this] { return window_ && window_->isActive() && window_->isVisible(); };
  activity_ = std::make_unique<DesktopActivity>(activity);

  notice_ = std::make_unique<NoticeModel>();
  if (damagedSettingsFile_) {
    // The window opens with it (alertAtStart): the user learns that the
    // choices of earlier runs are not in effect, and where the file, left
    // as it was, lies.
    alertTitle_ = QString::fromStdString(l10n_->text("NATIVE.SHELL.SETTINGS_DAMAGED_TITLE"));
    alertText_ = QString::fromStdString(
        l10n_->text("NATIVE.SHELL.SETTINGS_DAMAGED", {{"file", damagedSettingsFile_->string()}}));
    alertAtStart_ = true;
  }
  OnboardingModel::Services onboarding;
  onboarding.settings = settings_.get();
  onboarding.chooseWorkFolder = [this](const std::string& path) {
    runtime_->chooseDefaultWorkFolder(path);
    // New chats of the signed-in window work in the folder just chosen.
    if (workspace_) workspace_->defaultFolderChosen();
    return runtime_->defaultRoot();
  };
  onboarding.defaultFolder = [this] { return runtime_->defaultRoot(); };
  onboarding_ = std::make_unique<OnboardingModel>(onboarding);
  connect(runtime_.get(), &RuntimeHost::defaultRootChanged, onboarding_.get(), &OnboardingModel::changed);

  menus_ = std::make_unique<MenuModel>(text, productName_);
  connect(l10nBridge_.get(), &L10nBridge::languageChanged, menus_.get(), &MenuModel::rebuild);
  installMenuHandlers();
  makeSettings();

  // The launch's restore (and any later one) goes through the session put
  // together ahead; without one, leaving launching means nobody is signed
  // in.
  root_->setRestore([this] {
    if (askPreparation(PreparationAsk::restore)) return;  // the preparing thread restores, then hands over
    takePrepared();
    if (session_) {
      BenchReport::step("restoreRequested");
      session_->sessionModel()->restore();
    } else if (root_->phase() == RootModel::Phase::launching) {
      root_->setPhase(RootModel::Phase::signedOut);
    }
  });
  connect(root_.get(), &RootModel::phaseChanged, this, [this, brand] {
    if (root_->phase() == RootModel::Phase::signedIn) {
      onboarding_->setVisible(onboarding::shouldShow(*settings_, runtime_->defaultRoot().has_value(), [brand] {
        return onboarding::legacyCompleted(foundation::currentDataHome(), policyFolderName(brand));
      }));
    } else {
      onboarding_->setVisible(false);
    }
  });
}

CorvaneApplication::~CorvaneApplication() {
  askPreparation(PreparationAsk::take);
  if (preparing_.joinable()) preparing_.join();
  if (localAnswers_.joinable()) localAnswers_.join();
  chatScreens_.reset();  // its runs report to the workspace
  runtime_->stopLocalMCPServers();
  workspace_.reset();  // its checks use the session's backend and the runtime
  areaKeep_.reset();  // the areas' models the windows shared
  session_.reset();    // its workers post to models that go with it
  L10nBridge::setInstance(nullptr);
  foundation::L10n::setShared(nullptr);
  WebLinks::setOpener(nullptr);
  if (addressOpener_) rendering::UrlOpener::install(nullptr);
}

void CorvaneApplication::startPreparing(foundation::DesktopBrand brand, std::filesystem::path backendFolder,
                                        std::function<core::DataProtection()> dataKey) {
  std::promise<void> opened;
  backendOpened_ = opened.get_future().share();
  const bool withSession = options_.enableSession;
  preparing_ = std::jthread([this, brand, backendFolder = std::move(backendFolder), withSession,
                             dataKey = std::move(dataKey), opened = std::move(opened)](std::stop_token stop) mutable {
    foundation::AppBackendOptions backendOptions;
    backendOptions.brand = brand;
    backendOptions.dataKey = std::move(dataKey);
    backendOptions.settings = settings_.get();
    backendOptions.dataFolder = std::move(backendFolder);
    try {
      backend_ = foundation::AppBackend::configure(backendOptions);
    } catch (const std::exception&) {
      backend_.reset();  // the gate then fails open; sign-in reports the problem
    }
    BenchReport::step("backend");
    // The embedded backend's own answers (the model and policy functions of
    // the chat road, the exports and templates) are registered beside the
    // session's preparation and restore, none of which calls them; the GUI
    // thread waits for them when it takes the preparation over.
    startRegisteringLocalAnswers();
    opened.set_value();
    if (withSession && backend_) {
      try {
        preparedSession_ = session::SessionHost::prepare(sessionOptions(backend_.get(), settings_.get(), l10n_.get(), options_.openURL));
      } catch (...) {
        preparationError_ = std::current_exception();  // thrown where the GUI thread takes it over
      }
      BenchReport::step("sessionPrepared");
    }
    // The launch's restore runs here when it is asked for before anything
    // took the preparation over; the GUI thread takes it over after it. A
    // take asked first (the backend wanted before the restore) ends the
    // thread as it is, and the restore runs the usual way.
    PreparationAsk ask = PreparationAsk::none;
    {
      std::unique_lock lock(preparationMutex_);
      if (!preparationAsked_.wait(lock, stop, [this] { return preparationAsk_ != PreparationAsk::none; })) return;
      ask = preparationAsk_;
    }
    if (ask != PreparationAsk::restore) return;
    if (preparedSession_) {
      BenchReport::step("restoreRequested");
      try {
        preparedSession_->assembly->session().restore();
      } catch (...) {
        preparationError_ = std::current_exception();
      }
      BenchReport::step("restored");
    }
    preparedTasks_.post([this] { takePrepared(); });
  });
}

bool CorvaneApplication::askPreparation(PreparationAsk ask) {
  {
    std::lock_guard lock(preparationMutex_);
    if (preparationAsk_ != PreparationAsk::none) return false;
    preparationAsk_ = ask;
  }
  preparationAsked_.notify_all();
  if (ask == PreparationAsk::restore) restoreAhead_ = true;
  return true;
}

foundation::AppBackend* CorvaneApplication::preparedBackend() const {
  backendOpened_.wait();
  return backend_.get();
}

void CorvaneApplication::takePrepared() {
  if (preparedTaken_) return;
  preparedTaken_ = true;
  askPreparation(PreparationAsk::take);
  preparing_.join();
  if (localAnswers_.joinable()) localAnswers_.join();
  BenchReport::step("prepared");
  if (localAnswersError_) std::rethrow_exception(std::exchange(localAnswersError_, nullptr));
  if (preparationError_) std::rethrow_exception(std::exchange(preparationError_, nullptr));
  if (preparedSession_) {
    // The session model reads the session as the restore left it.
    session_ = std::make_unique<session::SessionHost>(
        std::move(preparedSession_), sessionOptions(backend_.get(), settings_.get(), l10n_.get(), options_.openURL));
    BenchReport::step("sessionHost");
    // Sleep and wake reach the session records once the window shows: the
    // system bus's connection would wait here, before the signed-in views.
    afterLaunchFrame([this] {
      if (session_) session_->watchSystemSleep();
    });
    session::SessionModel* model = session_->sessionModel();
    root_->setSignInSource(QUrl(QStringLiteral("qrc:/Corvane/Session/SignInScreen.qml")));
    const auto follow = [this, model] {
      root_->setIdentity(model->contextIdentity());
      // Signing in, the workspace comes first, so the signed-in window is
      // built once, with it; signing out, the window goes first.
      const bool signedIn = model->phase() == QLatin1String("signedIn");
      if (signedIn) followWorkspace(true);
      root_->followSessionPhase(model->phase());
      if (!signedIn) followWorkspace(false);
      if (signedIn) BenchReport::step("signedInViews");
      // A window that has drawn already (its launch frame, or the phase
      // before) draws the views at its next update request, which its
      // platform delivers from a timer: the events queued meanwhile come
      // first (the chat list's answer, whose rows were then made ahead of
      // the frame). The request goes ahead of them instead. A window not yet
      // exposed draws the views when it is.
      if (window_ && window_->isExposed())
        QCoreApplication::postEvent(window_.data(), new QEvent(QEvent::UpdateRequest), Qt::HighEventPriority);
    };
    connect(model, &session::SessionModel::phaseChanged, this, follow);
    connect(model, &session::SessionModel::contextChanged, this, follow);
    follow();
  } else if (restoreAhead_ && root_->phase() == RootModel::Phase::launching) {
    root_->setPhase(RootModel::Phase::signedOut);  // without a session nobody is signed in
  }
}

void CorvaneApplication::startRegisteringLocalAnswers() {
  // The embedded backend answers the model and policy functions of the chat
  // road itself, over the local model server.
  auto* local = backend_ != nullptr ? dynamic_cast<backend::LocalBackend*>(&backend_->backend()) : nullptr;
  if (local == nullptr) return;
  localAnswers_ = std::jthread([this, local] {
    try {
      // search_documents reads the user's uploaded files with the document
      // reader of read_file (no pictures: the request names no model).
      const auto documentText = [](const std::filesystem::path& file, std::stop_token stop) {
        const documents::DocumentReader reader{documents::LocalDocumentReadOptions{}};
        return reader.read(file, 0, 100000, {}, std::move(stop)).text;
      };
      const foundation::LocalHandlerServices services{.ollama = &runtime_->ollama(),
                                                      .database = &local->database(),
                                                      .backend = local,
                                                      .documentText = documentText};
      foundation::registerLocalHandlers(local->localFunctions(), services);
      // And the document exports and templates, with the office writers.
      office::registerLocalExportHandlers(*local);
      office::registerLocalTemplateHandlers(*local, services);
    } catch (...) {
      localAnswersError_ = std::current_exception();  // thrown where the GUI thread takes it over
    }
  });
}

void CorvaneApplication::installMenuHandlers() {
  menus_->setHandler("checkForUpdates", [this](const std::string&) { checkForUpdatesAndAlert(); });
  menus_->setHandler("quit", [this](const std::string&) { quit(); });
  menus_->setHandler("settings", [this](const std::string&) { showSettings(); });
  // The other commands act on the focused main window's workspace; without
  // one they do nothing.
  const auto focused = [this] { return qobject_cast<workspace::WorkspaceModel*>(appModel_->workspace()); };
  routeMenusToWorkspace(*menus_, focused);
  connect(appModel_.get(), &AppModel::workspaceChanged, this, [this, focused] { followMenuFocus(*menus_, focused()); });
}

namespace {
constexpr auto kMainWindowFile = "qrc:/Corvane/Shell/Main.qml";
// The signed-in window's files; the last two are the workspace's own.
constexpr std::array<const char*, 3> kSignedInFiles = {"qrc:/Corvane/Shell/MainWindow.qml",
                                                       "qrc:/Corvane/Workspace/WorkspaceView.qml",
                                                       "qrc:/Corvane/ChatScreen/ChatScreenView.qml"};

// Compiles `files` on the engine's loader thread; the components (and the
// compiled files with them) live as long as `owner`.
void compileAhead(QQmlEngine& engine, std::span<const char* const> files, QObject* owner) {
  for (const char* file : files) {
    new QQmlComponent(&engine, QUrl(QString::fromLatin1(file)), QQmlComponent::Asynchronous, owner);
  }
}
}  // namespace

void CorvaneApplication::beginLoadingWindow(QQmlApplicationEngine& engine) {
  registerQmlModules(engine);
  BenchReport::step("qmlRegistered");
  // The component keeps the compiled files with the engine; the window is
  // made from the same files by `start`, whose load waits for this one.
  new QQmlComponent(&engine, QUrl(QString::fromLatin1(kMainWindowFile)), QQmlComponent::Asynchronous, &engine);
}

bool CorvaneApplication::start(QQmlApplicationEngine& engine) {
  PrefaultedHeap backed;
  // Read before the restore begins: the restore may write the settings
  // file meanwhile, and a read waits for that write to reach the disk.
  const std::string frameKey = std::string("native.windowFrame.") + kFrameName;
  const std::optional<core::JSONValue> savedFrame = settings_->get(frameKey);
  // The session is read on the preparing thread while the window is built.
  root_->restoreAtLaunch();
  registerQmlModules(engine);
  engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject*>(this))}});
  // The window's files are compiled first (waiting here for the loader
  // thread). A launch mostly ends signed in: the signed-in window's files
  // are then compiled on the loader thread while the window is made here,
  // so making the signed-in window finds them ready. Their components stay
  // with the engine, the compiled files with them.
  {
    // This thread has nothing else to do until then: the fonts of the
    // first frame load meanwhile, which the window would otherwise load as
    // it makes its texts.
    const QQmlComponent window(&engine, QUrl(QString::fromLatin1(kMainWindowFile)), QQmlComponent::Asynchronous);
    warmFonts(firstFrameFonts(), [&window] { return window.isLoading(); });
    BenchReport::step("fontsLoaded");
    // The rest of the wait backs this thread's heap for the window and
    // the signed-in views, which otherwise take its fresh pages' faults.
    backed = prefaultHeap(kHeapGrowthStep, [&window] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::User);
      return window.isLoading();
    });
  }
  // The runtime's key and database open on its own thread from here on; a
  // first start creates both, which takes longer than making the window
  // does. Its keyring and OpenSSL libraries hold the dynamic loader's lock
  // while they load, so it begins only now: by the end of the fonts the
  // loader thread has (mostly) imported the window's plugins.
  runtime_->beginOpening();
  const bool compiled = QQmlComponent(&engine, QUrl(QString::fromLatin1(kMainWindowFile))).isReady();
  BenchReport::step("windowCompiled");
  if (compiled && root_->phase() == RootModel::Phase::launching) compileAhead(engine, kSignedInFiles, &engine);
  // The window's texts are the app's own (L10n, in the app's language); no
  // Qt translation comes with our QML. With an interface language the
  // engine's load looks for one beside the window's file (qml_<language>.qm
  // in its folder's i18n, each name it tries through every resource tree):
  // without one it looks for none.
  engine.setUiLanguage(QString());
  {
    const FileSelectorOff noFileSelector(engine);
    engine.load(QUrl(QString::fromLatin1(kMainWindowFile)));
  }
  if (engine.rootObjects().isEmpty()) return false;
  window_ = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  engine_ = &engine;
  if (window_) autosaveFrame(*window_, frameKey, savedFrame);
  startServices();
  // The wait is mostly shorter than what the window and the signed-in
  // views use: from the end of what it backed, another thread goes on
  // backing the heap while this one makes the views and their frame. Not
  // while the window is made: its page faults are few, and its plugins'
  // and engine's mappings would wait for the backing's hold on the memory
  // map (the window took 0.8 ms longer).
  heapAhead_ = backHeapAhead(backed, kHeapGrowthStep);
  return window_ != nullptr;
}

void CorvaneApplication::autosaveFrame(QQuickWindow& window, const std::string& key,
                                       const std::optional<core::JSONValue>& saved) {
  // The frame saved under the window's name is applied before saving starts.
  if (saved && saved->isObject()) {
    const auto number = [&](std::string_view name) {
      const core::JSONValue* value = saved->member(name);
      return value != nullptr ? static_cast<int>(value->numberValue().value_or(0)) : 0;
    };
    const int width = std::max(number("width"), 900);
    const int height = std::max(number("height"), 600);
    window.setGeometry(number("x"), number("y"), width, height);
  }
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setInterval(500);
  connect(timer, &QTimer::timeout, this, [this, key] {
    if (!window_ || window_->visibility() == QWindow::FullScreen || window_->visibility() == QWindow::Maximized) return;
    try {
      settings_->set(key, core::JSONValue::object({{"x", core::JSONValue(window_->x())},
                                                   {"y", core::JSONValue(window_->y())},
                                                   {"width", core::JSONValue(window_->width())},
                                                   {"height", core::JSONValue(window_->height())}}));
    } catch (const std::exception&) {
      // The frame is a convenience; an unwritable settings file loses it.
    }
  });
  for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged}) {
    connect(&window, signal, timer, qOverload<>(&QTimer::start));
  }
}

void CorvaneApplication::attachSystemServices() {
  if (!options_.useSystemServices || notifier_) return;
  notifier_ = std::make_unique<DBusNotifier>(QString::fromStdString(productName_));
  keepAwake_ = std::make_unique<LogindKeepAwake>(
      QString::fromStdString(productName_),
      options_.keepAwakeOnSessionBus ? QDBusConnection::sessionBus() : QDBusConnection::systemBus());
  connect(keepAwake_.get(), &LogindKeepAwake::woke, this, [this] { gate_->check(false); });
  activity_->attachSystemServices(notifier_.get(), keepAwake_.get());
  // The tray icon: its click brings the window. It shows whenever a panel
  // with a tray host runs, also one started after the app.
  const QString product = QString::fromStdString(productName_);
  tray_ = std::make_unique<StatusNotifierItem>(StatusNotifierItem::Appearance{
      .id = product.toLower(),
      .title = product,
      .iconName = product.toLower(),  // the icon of the desktop entry
      .icon = QGuiApplication::windowIcon(),
      .toolTip = product + QStringLiteral(" Desktop"),
  });
  connect(tray_.get(), &StatusNotifierItem::activated, this, &CorvaneApplication::raiseWindow);
  BenchReport::step("systemServices");
}

void CorvaneApplication::startServices() {
  // After the first frame that shows the restored session (or the sign-in)
  // rather than the launch; the swap may come from the render thread. Made
  // while the session is still being restored, they kept the GUI thread from
  // making the signed-in window once the restore was through. A launch that
  // lasts gets them a second after its first frame all the same. The
  // minimum-version read starts then too: its answer comes after the first
  // frame anyway, and its reading thread, made before, waited for the
  // dynamic loader while the runtime's libraries were loading.
  auto done = std::make_shared<bool>(false);
  const auto afterFirstFrame = [this, done] {
    if (*done) return;
    *done = true;
    // What the signed-in window put off until its first frame.
    launchFramePending_ = false;
    for (std::function<void()>& work : std::exchange(afterLaunchFrame_, {})) work();
    attachSystemServices();
    gate_->check(false);
    // The start is through a second later (the chat list's rows, the menus'
    // items): then the heap's pages backed for it and left unused go back.
    QTimer::singleShot(kLaunchServicesWait, this, [this] {
      heapAhead_ = {};
      releaseSpareHeap();
    });
  };
  if (window_) {
    launchFramePending_ = true;
    // The frame must have been made after the launch: the launch's own
    // frame, swapped just as the restore came through, was heard only once
    // the signed-in views were made, and the work then went before their
    // first frame.
    const std::function<void()> stopWatching = whenFirstFrameShows(
        *window_, *this, [this] { return root_->phase() != RootModel::Phase::launching; }, afterFirstFrame);
    QTimer::singleShot(kLaunchServicesWait, this, [stopWatching, afterFirstFrame] {
      stopWatching();
      afterFirstFrame();
    });
  } else {
    afterFirstFrame();
  }
  updater_->startAutomaticChecks([this] {
    const auto* workspace = qobject_cast<workspace::WorkspaceModel*>(appModel_->workspace());
    return workspace != nullptr && workspace->offlineMode();
  });
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) gate_->check(false);
  });

  // Closing the window keeps the app running only with a way back: the
  // second launch raises the window, and the tray icon where a panel shows
  // one (attachSystemServices).
  QGuiApplication::setQuitOnLastWindowClosed(false);
  // Half a second after launch there must be a window to work in.
  QTimer::singleShot(500, this, [this] {
    if (window_ && !(window_->isVisible() && window_->visibility() != QWindow::Minimized)) raiseWindow();
  });
}

void CorvaneApplication::afterLaunchFrame(std::function<void()> work) {
  if (!launchFramePending_) {
    work();
    return;
  }
  afterLaunchFrame_.push_back(std::move(work));
}

void CorvaneApplication::pickFolder(const std::optional<std::string>& startIn,
                                    std::function<void(const std::optional<std::string>&)> done) {
  if (options_.chooseFolder) {
    done(options_.chooseFolder(startIn));
    return;
  }
  if (!folderPicker_) folderPicker_ = std::make_unique<FolderPicker>();
  folderPicker_->choose(FolderPicker::windowToShowIn(window_), startIn, std::move(done));
}

void CorvaneApplication::checkForUpdatesAndAlert() {
  if (updater_->state() == AppUpdater::State::downloading) return;  // the card shows the download
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = connect(updater_.get(), &AppUpdater::checkFinished, this, [this, connection] {
    disconnect(*connection);
    if (updater_->state() == AppUpdater::State::error) {
      alertTitle_ = QString::fromStdString(l10n_->text("DESKTOP_PREMIUM.CHECK_UPDATES"));
      alertText_ = updater_->errorText();
    } else if (updater_->state() == AppUpdater::State::upToDate) {
      alertTitle_ = QString::fromStdString(l10n_->text(
          "NATIVE.UPDATE.UP_TO_DATE",
          {{"name", productName_ + " Desktop"}, {"version", updater_->currentVersionText().toStdString()}}));
      alertText_.clear();
    } else {
      return;  // an offer or a download shows on the update card
    }
    Q_EMIT alertChanged();
    Q_EMIT alertRequested();
  });
  updater_->check(true);
}

void CorvaneApplication::setSettingsSource(const QUrl& source) {
  if (source == settingsSource_) return;
  settingsSource_ = source;
  Q_EMIT settingsSourceChanged();
}

void CorvaneApplication::showSettings() {
  if (!settingsWindow_ && engine_) {
    QQmlComponent component(engine_.data(), QUrl(QStringLiteral("qrc:/Corvane/Shell/SettingsWindow.qml")));
    QObject* created = component.createWithInitialProperties(
        {{QStringLiteral("app"), QVariant::fromValue(static_cast<QObject*>(this))}});
    settingsWindow_ = qobject_cast<QQuickWindow*>(created);
    if (!settingsWindow_) {
      delete created;
      return;
    }
    static_cast<QObject*>(settingsWindow_.data())->setParent(this);  // lives as long as the application
  }
  if (!settingsWindow_) return;
  bringForward(*settingsWindow_);
}

void CorvaneApplication::bringForward(QQuickWindow& window) {
  window.show();
  // Platforms without window stacking (offscreen) have nothing to raise.
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) window.raise();
  window.requestActivate();
}

void CorvaneApplication::raiseWindow() {
  if (window_) bringForward(*window_);
}

// Unsaved edits are asked about first (the window shows the question).
void CorvaneApplication::quit() {
  UnsavedEdits::shared().whenLeft([this] {
    runtime_->stopLocalMCPServers();
    QCoreApplication::quit();
  });
}

void CorvaneApplication::signOutAsked() {
  UnsavedEdits::shared().whenLeft([this] {
    if (session_) session_->sessionModel()->signOut();
  });
}

void CorvaneApplication::openFolder(const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

void CorvaneApplication::openAddress(const QString& address) {
  // The one web-link rule on the text as given, then https only.
  if (!core::isWebLink(address.toStdString())) return;
  const QUrl url(address);
  if (url.scheme() != QLatin1String("https")) return;
  if (options_.openURL) {
    options_.openURL(url.toString(QUrl::FullyEncoded).toStdString());
    return;
  }
  QDesktopServices::openUrl(url);
}

QObject* CorvaneApplication::rootObject() const { return root_.get(); }
QObject* CorvaneApplication::appearanceObject() const { return appearance_.get(); }
QObject* CorvaneApplication::gateObject() const { return gate_.get(); }
QObject* CorvaneApplication::updaterObject() const { return updater_.get(); }
QObject* CorvaneApplication::noticeObject() const { return notice_.get(); }
QObject* CorvaneApplication::onboardingObject() const { return onboarding_.get(); }
QObject* CorvaneApplication::menusObject() const { return menus_.get(); }
QObject* CorvaneApplication::runtimeObject() const { return runtime_.get(); }
QObject* CorvaneApplication::appModelObject() const { return appModel_.get(); }
QObject* CorvaneApplication::settingsObject() const { return settingsHost_.get(); }

// The connections and local-mode tabs of the settings window; they live
// with the settings host (so before the runtime host goes) and follow the
// signed-in window's workspace.
namespace {
void makeConnectionsTabs(CorvaneApplication& application, settings::SettingsHost& settingsHost,
                         connections::LocalModeModel::Services::FolderPicker chooseFolder, bool systemServices) {
  connections::ConnectionsHost::Services services;
  RuntimeHost* runtime = &application.runtime();
  services.manager = [runtime] { return runtime->localMCP(); };
  auto& local = services.localMode;
  local.runtime = runtime;
  local.preferences = &application.settings();
  local.text = [&application](std::string_view key, const foundation::TextParams& params) {
    return application.l10n().text(key, params);
  };
  local.workspace = [&application] { return qobject_cast<workspace::WorkspaceModel*>(application.workspaceObject()); };
  local.coordinator = [&application]() -> QObject* {
    auto* screens = qobject_cast<chatscreen::ChatScreenHost*>(application.chatScreensObject());
    return screens ? screens->coordinatorObject() : nullptr;
  };
  local.notice = [host = &settingsHost](const QString& text) {
    if (host->model() != nullptr) host->model()->setNotice(text);
  };
  local.chooseFolder = std::move(chooseFolder);
  local.openURL = [&application](const std::string& url) { application.openAddress(QString::fromStdString(url)); };
  // An approved folder shows selected in the file manager (without the
  // desktop's services, the folder it lies in opens).
  local.reveal = [systemServices](const std::string& path) { revealOrOpenItsFolder(path, systemServices); };
  auto* tabs = new connections::ConnectionsHost(std::move(services), &settingsHost);
  QObject::connect(&application, &CorvaneApplication::workspaceChanged, tabs,
                   [tabs] { tabs->localMode().workspaceReplaced(); });
  settingsHost.setConnections(tabs);
}
}  // namespace

void CorvaneApplication::makeSettings() {
  foundation::L10n* l10n = l10n_.get();
  settingsModels_ = std::make_unique<settings::SettingsModels>([this, l10n] {
    settings::SettingsModel::Services services;
    services.backend = backend_ ? &backend_->backend() : nullptr;
    services.text = [l10n](std::string_view key, const foundation::TextParams& params) { return l10n->text(key, params); };
    services.language = [l10n] { return l10n->language(); };
    // As the profile menu's switch: unsaved edits in the main window's
    // screens ask first.
    services.setLanguage = [l10n](std::string_view code, std::function<void()> switched) {
      switchLanguageAskingFirst(*l10n, std::string(code), std::move(switched));
    };
    services.models = [](std::string_view kind, const std::optional<core::JSONValue>& config, const core::JSONValue& claims) {
      return chatmodel::ModelCatalog::shared().configuredModels(kind, config, claims);
    };
    // Decoded at the start, beside the application's set-up (main).
    services.catalog = chatmodel::sharedSettingsCatalog();
    // The integration operations call the backend through the function
    // groups; an answer wrapped in a further "data" map is unwrapped.
    if (backend_) {
      services.call = [call = callableThrough(backend_->gateway())](const std::string& name,
                                                                      const core::JSONValue& payload,
                                                                      std::stop_token stop) {
        core::JSONValue answer = call(name, payload, stop);
        if (const core::JSONValue* data = answer.member("data"); data != nullptr && data->isObject()) return *data;
        return answer;
      };
    }
    services.openURL = [this](const std::string& url) { openAddress(QString::fromStdString(url)); };
    return services;
  });
  settings::SettingsHost::Services host;
  host.models = settingsModels_.get();
  host.preferences = settings_.get();
  host.productName = productName_;
  host.languages = [l10n = l10n_.get()] { return l10n->interfaceLanguages(); };
  host.updater = updater_.get();
  host.keepAwakeChanged = [this] { activity_->update(workspace_ ? workspace_->activeRuns() : 0); };
  host.appearance = [this] { return appearance_->appearance().toStdString(); };
  host.setAppearance = [this](const std::string& value) { appearance_->setAppearance(QString::fromStdString(value)); };
  host.signOut = [this] { signOutAsked(); };
  host.setViewAs = [this](session::SignedInContext::RoleView view) {
    if (session_) session_->sessionModel()->session().setViewAs(view);
  };
  host.openAccount = [this] {
    if (workspace_) workspace_->setDestination(workspace::Destination::of(workspace::Destination::Kind::account));
    raiseWindow();
  };
  host.openURL = [this](const std::string& url) { openAddress(QString::fromStdString(url)); };
  // The source-host sign-in keeps its credential in the keyring.
  host.deviceFlow = [secrets = options_.secrets, owned = std::make_shared<std::unique_ptr<core::SecretStore>>(),
                     credentials = std::make_shared<std::unique_ptr<git::GitHubCredentialStore>>()](
                        std::function<void(const std::string&)> openURL,
                        std::function<void(const git::GitHubAuthState&)> onState) {
    core::SecretStore* store = secrets;
    if (store == nullptr) {
      if (!*owned) *owned = std::make_unique<core::LibsecretSecretStore>();
      store = owned->get();
    }
    if (!*credentials)
      *credentials = std::make_unique<git::KeychainGitHubCredentialStore>(
          *store, foundation::AppInfo::main().bundleIdentifier() + ".github");
    return std::make_unique<git::GitHubDeviceFlow>(
        git::GitHubDeviceFlow::resolveClientID(std::nullopt, {}, true), **credentials, std::move(openURL),
        std::move(onState), git::GitHubDeviceFlow::Endpoints{});
  };
  settingsHost_ = std::make_unique<settings::SettingsHost>(std::move(host));
  makeConnectionsTabs(*this, *settingsHost_, [this](std::function<void(const std::optional<std::string>&)> done) {
    pickFolder(std::nullopt, std::move(done));
  }, options_.useSystemServices);
  setSettingsSource(QUrl(QStringLiteral("qrc:/Corvane/Settings/SettingsView.qml")));
}

void CorvaneApplication::followSettings(const session::SignedInContext& context) {
  settings::DesktopDiagnostics::Services diagnostics;
  diagnostics.backend = &backend_->backend();
  diagnostics.store = &runtime_->store();
  diagnostics.brand = foundation::currentDesktopBrand();
  diagnostics.projectID = foundation::firebaseConfig(diagnostics.brand, settings_.get()).projectID;
  diagnostics.chooseFolder = [this](std::function<void(const std::optional<std::string>&)> done) {
    pickFolder(std::nullopt, std::move(done));
  };
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view pair(*entry);
    if (const auto equals = pair.find('='); equals != std::string_view::npos)
      diagnostics.environment.emplace(std::string(pair.substr(0, equals)), std::string(pair.substr(equals + 1)));
  }
  if (const char* home = std::getenv("HOME")) diagnostics.home = home;
  diagnostics.dataHome = foundation::currentDataHome();
  // The earlier application's folder shows selected in the file manager.
  diagnostics.reveal = [systemServices = options_.useSystemServices](const std::filesystem::path& folder) {
    revealOrOpenItsFolder(folder, systemServices);
  };
  // The runtime restarts what it can while idle: the local MCP servers
  // (stopped, then the enabled ones started again), the approved folders,
  // the local models and the list of local servers the tabs show.
  diagnostics.restartRuntime = [this] {
    runtime_->stopLocalMCPServers();
    runtime_->reloadRoots();
    if (workspace_) workspace_->refreshLocalModels();
    if (auto* tabs = qobject_cast<connections::ConnectionsHost*>(settingsHost_->connections()))
      tabs->localMCP().refresh();
    runtime_->startLocalMCPServers();
  };
  settingsHost_->setDiagnostics(std::move(diagnostics));
  settingsHost_->setContext(context, [workspace = QPointer<workspace::WorkspaceModel>(workspace_.get())] {
    return workspace ? workspace->activeRuns() : 0;
  });
}
QObject* CorvaneApplication::loginObject() {
  takePrepared();
  return session_ ? session_->loginModel() : nullptr;
}

foundation::AppBackend* CorvaneApplication::backend() {
  takePrepared();
  return backend_.get();
}

session::SessionHost* CorvaneApplication::sessionHost() {
  takePrepared();
  return session_.get();
}

QObject* CorvaneApplication::workspaceObject() const { return workspace_.get(); }
QObject* CorvaneApplication::chatScreensObject() const { return chatScreens_.get(); }

void CorvaneApplication::followWorkspace(bool signedIn) {
  std::optional<session::SignedInContext> context;
  if (signedIn && session_) context = session_->sessionModel()->session().context();
  const QString identity = context ? root_->identity() : QString();
  if (identity == workspaceIdentity_ && (workspace_ != nullptr) == context.has_value()) return;
  if (workspace_) {
    // The views let go of it first (they read it while they are torn
    // down); it goes once the event loop has delivered that.
    std::unique_ptr<workspace::WorkspaceModel> old = std::move(workspace_);
    std::unique_ptr<chatscreen::ChatScreenHost> oldScreens = std::move(chatScreens_);
    appModel_->workspaceDisappeared(old.get());
    followWorkspaceActivity(*activity_, nullptr);
    workspaceIdentity_.clear();
    Q_EMIT workspaceChanged();
    // The chat screens go first: their runs report to the workspace.
    if (oldScreens) oldScreens.release()->deleteLater();
    old.release()->deleteLater();
    // The servers run for the signed-in user only.
    runtime_->stopLocalMCPServers();
    settingsHost_->setContext(std::nullopt, {});
    while (!areas_.empty()) areas_.pop_back();
    connectorIds_->set({});
    remoteMCPServers_->set({});
  }
  if (!context || !backend_) return;
  BenchReport::step("signedInPhase");
  // The settings and the composer ask the model catalogue for the chat
  // models and their reasoning choices below; its thread works them out
  // meanwhile.
  chatmodel::ModelCatalog::shared().prepareChatModels(settings::tenantModelConfig(context->session), context->claims);
  if (!runtimeAccess_)
    runtimeAccess_ = std::make_unique<workspace::BasicRuntimeAccess>(runtime_->store(), &runtime_->active(), &runtime_->ollama());
  workspace::WorkspaceModel::Services services;
  services.backend = &backend_->backend();
  services.runtime = runtimeAccess_.get();
  backend::Backend* backend = &backend_->backend();
  services.call = [backend](const std::string& name, const core::JSONValue& payload, std::stop_token stop) {
    return backend->functions().call(name, payload, {}, stop);
  };
  services.preferences = settings_.get();
  services.texts = workspace::WorkspaceTexts::over(l10n_.get());
  services.applicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
  services.openSettings = [this] { showSettings(); };
  services.managedCommands = agent::ManagedPolicy::shared().commands;
  services.chooseFolder = [this](const std::optional<std::string>& startIn,
                                 workspace::WorkspaceModel::Services::FolderChosen done) {
    pickFolder(startIn, std::move(done));
  };
  // A run's end can change what the menus offer (the stop item).
  services.runEnded = [this](const std::string&, bool, bool) { menus_->setFocus(menuFocusOf(workspace_.get())); };
  installActivityHooks(services, *activity_);
  chatScreens_ = makeChatScreens(*context);
  followIntegrations(settingsModels_->shared(*context), *chatScreens_);
  BenchReport::step("chatScreens");
  // The signed-in window's views are compiled on the QML loader thread
  // while the workspace model and the window are made here, so loading them
  // finds them ready. The components live as long as these screens.
  if (engine_) compileAhead(*engine_, std::span(kSignedInFiles).subspan(1), chatScreens_.get());
  services.runner = &chatScreens_->runner();
  workspace::WorkspaceUser user =
      workspace::workspaceUserFrom(*context, foundation::currentDesktopBrand(), std::string());
  // The chat models the organisation offers the user, and the user's
  // favourite among them.
  settings::SettingsModel& userSettings = settingsModels_->shared(*context);
  user.cloudModels = userSettings.textModels();
  user.favouriteModel = userSettings.account().string(settings::keys::kFavoriteTextModel);
  user.interfaceMode = userSettings.interfaceMode();
  services.accessChecksLater = true;  // after the first frame, below
  workspace_ = std::make_unique<workspace::WorkspaceModel>(std::move(user), std::move(services));
  // The interface mode follows the user's settings while the window is open.
  QObject::connect(&userSettings, &settings::SettingsModel::accountChanged, workspace_.get(),
                   [window = workspace_.get(), modeSettings = &userSettings] {
                     window->setInterfaceMode(modeSettings->interfaceMode());
                   });
  // What every area of the signed-in window makes its models from.
  workspace::SignedInServices areaServices;
  areaServices.context = *context;
  areaServices.backend = backend_.get();
  areaServices.l10n = l10n_.get();
  areaServices.languageChanges = l10nBridge_.get();
  areaServices.settings = settings_.get();
  areaServices.workspace = workspace_.get();
  areaServices.runtime = runtimeAccess_.get();
  areaServices.brand = foundation::currentDesktopBrand();
  areaServices.companionOrigin = [this] {
    const foundation::LocalCompanionServer* companion = session_ ? session_->assembly().companion() : nullptr;
    return companion != nullptr ? companion->origin() : "https://" + foundation::NativeBrand::current().companionHosts()[0];
  }();
  areaServices.reveal = [systemServices = options_.useSystemServices](const std::string& path) {
    return revealOrOpenItsFolder(path, systemServices);
  };
  areaServices.open = [](const QUrl& file) { rendering::UrlOpener::system().open(file); };
  areaServices.openAddress = [this](const std::string& url) { openAddress(QString::fromStdString(url)); };
  areaServices.chooseFolder = [this](const std::optional<std::string>& startIn,
                                 workspace::WorkspaceModel::Services::FolderChosen done) {
    pickFolder(startIn, std::move(done));
  };
  areaServices.signOut = [this] { signOutAsked(); };
  areaServices.selectSchool = [this](const std::string& id) {
    if (session_) session_->sessionModel()->selectSchool(QString::fromStdString(id));
  };
  areaServices.appearance = [appearance = appearance_.get()] { return appearance->appearance().toStdString(); };
  areaServices.setAppearance = [appearance = appearance_.get()](const std::string& value) {
    appearance->setAppearance(QString::fromStdString(value));
  };
  areaServices.errorMessage = [](std::exception_ptr error) { return assistants::friendlyErrorMessage(error); };
  // The areas share one copy of these services; the readers of the user's
  // settings share one copy of the user (with the session's school records).
  const auto settingsUser = std::make_shared<const session::SignedInContext>(*context);
  areaServices.textModels = [this, settingsUser] { return settingsModels_->shared(*settingsUser).textModels(); };
  areaServices.accountSetting = [this, settingsUser](const std::string& key) {
    return settingsModels_->shared(*settingsUser).account().string(key);
  };
  {
    const foundation::DesktopBrand brand = foundation::currentDesktopBrand();
    areaServices.localKeys.secrets = options_.secrets;
    areaServices.localKeys.keyService = keychainService();
    areaServices.localKeys.allowFileKeystore = fileKeystoreAllowed(*settings_);
    areaServices.localKeys.dataFolder = RuntimeHost::appDataDirectory(foundation::dataFolderName(brand));
    areaServices.localKeys.projectId = foundation::firebaseConfig(brand, settings_.get()).projectID;
  }
  // The login manager's idle inhibitor, made the first time it is held.
  if (options_.useSystemServices) {
    auto inhibitor = std::make_shared<std::unique_ptr<LogindKeepAwake>>();
    areaServices.holdAwake = [inhibitor, product = QString::fromStdString(productName_),
                              sessionBus = options_.keepAwakeOnSessionBus](const std::string& reason) {
      if (!*inhibitor) {
        *inhibitor = std::make_unique<LogindKeepAwake>(product, sessionBus ? QDBusConnection::sessionBus()
                                                                           : QDBusConnection::systemBus());
      }
      (*inhibitor)->acquire(reason);
    };
    areaServices.releaseAwake = [inhibitor] {
      if (*inhibitor) (*inhibitor)->release();
    };
  }
  areaServices.windowSheetShown = [this] { return onboarding_ && onboarding_->visible(); };
  areaServices.favouriteModel = [this, settingsUser] {
    return settingsModels_->shared(*settingsUser).account().string(settings::keys::kFavoriteTextModel).value_or("");
  };
  areaServices.userSettings = &userSettings;
  areaServices.tryOpen = [](const QUrl& file) { return rendering::UrlOpener::system().tryOpen(file); };
  // A voice assistant starts in the window's live voice panel.
  areaServices.startVoiceAssistant = [](const core::JSONValue& record, const std::string& recordID,
                                        std::function<void(std::optional<std::string>, bool)> done) {
    voice::LiveVoiceController* controller = voice::LiveVoiceHub::shared().controller();
    if (controller == nullptr) return done(std::nullopt, false);
    QPointer<voice::LiveVoiceController> alive(controller);
    controller->startAssistant(record, recordID, [alive, done](std::optional<std::string> chatId) {
      const voice::LiveVoiceController* shown = alive.data();
      done(std::move(chatId), shown != nullptr && shown->hasNotice());
    });
  };
  areaServices.activeRuns = &runtime_->active();
  areaServices.chatScreens = chatScreens_.get();
  areaServices.whenRunEnds = [coordinator = &chatScreens_->coordinator()](
                                 QObject* receiver, std::function<void(const QString&)> ended) {
    connect(coordinator, &chatrun::ChatRunCoordinator::runEnded, receiver,
            [ended = std::move(ended)](const QString& chatId, const QString&) { ended(chatId); });
  };
  if (!areaKeep_) areaKeep_ = std::make_unique<workspace::AreaKeep>();
  areaServices.keep = areaKeep_.get();
  const auto shared = std::make_shared<const workspace::SignedInServices>(std::move(areaServices));
  // The assistants screen, the cards of chats of library items and the
  // assistant editors.
  areas_.push_back(assistants::installAssistants(shared));
  areas_.push_back(workflows::installWorkflows(shared));
  areas_.push_back(lessons::installLessons(shared));
  areas_.push_back(files::installFiles(shared));
  areas_.push_back(recording_app::installRecording(shared));
  areas_.push_back(knowledge::installKnowledge(shared));
  areas_.push_back(review::installReview(shared));
  areas_.push_back(sidebar::installSidebar(shared));
  areas_.push_back(history::installHistory(shared));
  areas_.push_back(projects::installProjects(shared));
  areas_.push_back(account::installAccount(shared));
  areas_.push_back(news::installNews(shared));
  areas_.push_back(support::installSupport(shared));
  areas_.push_back(groupchats::installGroupChats(shared));
  areas_.push_back(app::monitoring::installMonitoring(shared));
  areas_.push_back(groups::installGroups(shared));
  areas_.push_back(admin::installAdministration(shared));
  chatScreens_->attach(*workspace_);
  // Live voice: the composers' voice buttons, the session and its floating
  // panel; it goes with the workspace.
  std::optional<QUrl> liveAddress;
  if (options_.geminiLiveAddress) liveAddress = QUrl(QString::fromStdString(*options_.geminiLiveAddress));
  const voice::LiveVoiceSetup voiceSetup{backend_.get(),    l10n_.get(),        settings_.get(),
                                         engine_.data(),    workspace_.get(),   chatScreens_.get(),
                                         userSettings.disabledDefaultSpraakChatbots(), liveAddress};
  const QPointer<voice::LiveVoiceController> voice = voice::installLiveVoice(*context, voiceSetup);
  areas_.push_back(browser_ui::installBrowserPanel(shared));
  areas_.push_back(chatsettings::installChatSettings(shared));
  areas_.push_back(legacyimport::installLegacyImport(shared));
  routeNotices(*chatScreens_, *workspace_);
  showOfficeFiles(*chatScreens_, *workspace_);
  workspaceIdentity_ = identity;
  appModel_->workspaceAppeared(workspace_.get());
  followWorkspaceActivity(*activity_, workspace_.get());
  // Once the signed-in window's first frame is through: the user's local
  // MCP servers start, the settings window gets the user, and the backend
  // checks begin (closed mode and the offline policy, the support entry,
  // live voice). The window shows none of them: closed mode allows nothing
  // and the support entry and voice button stay hidden until their answers
  // come, and each check is a thread and a backend call that, started with
  // the workspace, ran beside the making of the signed-in views. Meanwhile a
  // sign-out lets go of this workspace: then none of it happens for it.
  afterLaunchFrame([this, signedInTo = QPointer<workspace::WorkspaceModel>(workspace_.get()), voice,
                    signedIn = std::move(*context)] {
    if (!signedInTo || signedInTo.data() != workspace_.get()) return;
    workspace_->startAccessChecks();
    workspace_->watchSupportAccess();
    if (voice) voice->refreshAccess(false);
    runtime_->startLocalMCPServers();
    followSettings(signedIn);
  });
  BenchReport::step("workspace");
  Q_EMIT workspaceChanged();
}
QString CorvaneApplication::webAppAddress() const {
  return QString::fromStdString(foundation::NativeBrand::current().webAppURL());
}

QString CorvaneApplication::productName() const { return QString::fromStdString(productName_); }

}  // namespace corvane::app
