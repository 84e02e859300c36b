/*
 * Stands between the settings window and the services behind it: it answers what the tabs show and
 * hands each choice on to a callback, the stored preferences or the model of the signed-in
 * account. setContext changes the model and replaces the diagnostics whenever the context changes,
 * then signals the views to read again. Signing in to the source host goes through a device flow
 * that flow() makes at first need, with the blocking calls on the single thread connecting_. That
 * thread must be joined before the flow goes or another job starts, and its results return to the
 * GUI thread through a QPointer, so they are dropped once the host is gone.
 */
#include "settings/settings_host.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include <QFontDatabase>
#include <QClipboard>
#include <QGuiApplication>

#include "corvane/core/web_link.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/local_environment_title.h"
#include "corvane/foundation/settings_store.h"
#include "settings/settings_rules.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"

namespace corvane::settings {

using core::JSONValue;
using git::GitHubAuthState;

namespace {

// The names under which the choices are stored: after renaming one, an earlier choice is no longer
// found and its default applies.
constexpr std::string_view kTabKey = "native.settingsTab";
constexpr std::string_view kAppearanceKey = "native.appearance";
constexpr std::string_view kNotificationsKey = "desktop.notifications";
constexpr std::string_view kKeepAwakeKey = "desktop.keepAwake";

// The words reach the views as "state" in sourceHost, so they have to match what the views compare
// with. The return after the switch serves a value outside the enumeration.
std::string_view kindName(GitHubAuthState::Kind kind) {
  switch (kind) {
    case GitHubAuthState::Kind::connected: return "connected";
    case GitHubAuthState::Kind::pending: return "pending";
    case GitHubAuthState::Kind::disconnected: return "disconnected";
    case GitHubAuthState::Kind::notConfigured: return "notConfigured";
  }
  return "disconnected";
}

}  // namespace

// The order here is the order in which tabList gives the tabs. The flag marks a tab that the
// "basic" interface mode hides; "general" must stay without it, as shownSettingsTab falls back to
// that tab in every mode.
const std::vector<SettingsTabInfo>& settingsTabs() {
  static const std::vector<SettingsTabInfo> tabs{
      {"general", "SETTINGS.GENERAL", "gearshape", false, 640, 600},
      {"ai", "NATIVE.SETTINGS.TAB_AI", "sparkles", true, 700, 600},
      {"voice", "SETTINGS.VOICE_CHATBOTS", "waveform", false, 640, 380},
      {"connections", "DASHBOARD.KOPPELINGEN.TITLE", "puzzlepiece.extension", true, 700, 600},
      {"local", "NATIVE.SETTINGS.TAB_LOCAL", "desktopcomputer", true, 700, 600},
      {"github", "DESKTOP_GITHUB.TITLE", "chevron.left.forwardslash.chevron.right", true, 640, 340},
      {"account", "ACCOUNT.TITLE", "person.crop.circle", false, 640, 440},
      {"advanced", "NATIVE.SETTINGS.TAB_ADVANCED", "stethoscope", false, 640, 600}};
  return tabs;
}

// A stored "ai" gives "ai" in the "advanced" mode but "general" in the "basic" mode, where that
// tab is hidden. An unknown id or no stored value gives "general" as well.
std::string shownSettingsTab(const std::optional<std::string>& stored, std::string_view interfaceMode) {
  for (const SettingsTabInfo& tab : settingsTabs()) {
    if (stored && tab.id == *stored && !(tab.advancedOnly && interfaceMode == "basic")) return tab.id;
  }
  return "general";
}

// The diagnostics exist from the start, before any context is set. They are built from services_,
// not from the moved parameter, so services_ has to be declared before diagnostics_ in the class.
SettingsHost::SettingsHost(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      diagnostics_(std::make_unique<DesktopDiagnostics>(services_.diagnostics)) {
  // The updater is known here only as a QObject, so its signal is connected by name: a wrong name
  // shows up at run time and not when compiling.
  if (services_.updater != nullptr) connect(services_.updater, SIGNAL(changed()), this, SIGNAL(updateChanged()));
}

// Reads the updater through its property names; a property it does not have reads as an empty
// text. An empty latest version or error is passed on as none, so updateStatus need not tell the
// two apart. Without an updater the map has the same keys, with nothing to show and no check
// allowed.
QVariantMap SettingsHost::update() const {
  QObject* updater = services_.updater;
  if (updater == nullptr) return {{"key", QString()}, {"params", QVariantMap()}, {"text", QString()},
                                  {"error", false}, {"canCheck", false}};
  const auto text = [updater](const char* name) { return updater->property(name).toString().toStdString(); };
  const std::string latest = text("latestVersion");
  const std::string error = text("error");
  const UpdateStatus status =
      updateStatus(text("state"), text("currentVersion"), latest.empty() ? std::nullopt : std::optional(latest),
                   error.empty() ? std::nullopt : std::optional(error), services_.productName);
  QVariantMap params;
  for (const auto& [name, value] : status.params) params.insert(QString::fromStdString(name), QString::fromStdString(value));
  return {{"key", QString::fromStdString(status.key)},
          {"params", params},
          {"text", QString::fromStdString(status.text)},
          {"error", status.isError},
          {"canCheck", status.canCheck}};
}

// Called by name for the same reason as the signal: the updater needs an invokable "check" that
// takes one bool.
void SettingsHost::checkUpdates() {
  if (services_.updater != nullptr) QMetaObject::invokeMethod(services_.updater, "check", Q_ARG(bool, true));
}

void SettingsHost::setConnections(QObject* connections) {
  if (connections_ == connections) return;
  connections_ = connections;
  Q_EMIT connectionsChanged();
}

// The thread uses the flow through a plain pointer, so it has to end before the members are
// destroyed.
SettingsHost::~SettingsHost() {
  if (flow_) flow_->cancel();
  if (connecting_.joinable()) connecting_.join();
}

// Without a context, or without the models, model_ is null; the tabs then follow the "advanced"
// mode and notices go nowhere. The model is shared and not owned here, whereas the diagnostics are
// made anew each time.
void SettingsHost::setContext(std::optional<app::session::SignedInContext> context, std::function<int()> activeRuns) {
  context_ = std::move(context);
  SettingsModel* model = context_ && services_.models ? &services_.models->shared(*context_) : nullptr;
  // Cuts every connection from the old model to this host. If the same shared model comes back, it
  // would otherwise be connected twice and announce each account change twice.
  if (model_) disconnect(model_, nullptr, this, nullptr);
  model_ = model;
  if (model_) {
    connect(model_, &SettingsModel::accountChanged, this, &SettingsHost::tabsChanged);
    model_->loadIntegrations();
  }
  // Works on a copy, so that the run counter and the notice callback of this context do not stay
  // behind in services_.
  DesktopDiagnostics::Services diagnostics = services_.diagnostics;
  diagnostics.activeRuns = std::move(activeRuns);
  // The notice texts come from the model's own text lookup.
  // The diagnostics belong to this host and go with it.
  diagnostics.notify = [this](const std::string& key) {
    // model_ is looked up when the notice comes, so the notice goes to the model current at that
    // moment.
    if (model_ != nullptr) model_->showNotice(key);
  };
  // The views let go of the previous diagnostics before they go.
  std::unique_ptr<DesktopDiagnostics> previous =
      std::exchange(diagnostics_, std::make_unique<DesktopDiagnostics>(std::move(diagnostics)));
  // Set before the signals below, so that views that read the new diagnostics on contextChanged
  // find the context in place.
  diagnostics_->setContext(context_);
  if (context_) readSourceHostState();
  Q_EMIT contextChanged();
  Q_EMIT tabsChanged();
  // Ownership passes to the event loop here; left in the unique_ptr, the object would be deleted
  // as soon as this function returns.
  if (previous) previous.release()->deleteLater();
}

// The order matters: the thread may still be using the old flow, so it is joined before that flow
// is destroyed, and only then does the new factory take its place. The state shown drops to "not
// configured" first. With an empty factory it stays there, because readSourceHostState finds no
// flow; otherwise the state read from the new flow follows.
void SettingsHost::setDeviceFlowFactory(DeviceFlowFactory factory) {
  if (flow_) flow_->cancel();
  if (connecting_.joinable()) connecting_.join();
  flow_.reset();
  services_.deviceFlow = std::move(factory);
  showState(notConfiguredState());
  readSourceHostState();
}

QVariantList SettingsHost::tabList() const {
  const std::string mode = model_ ? model_->interfaceMode() : std::string("advanced");
  QVariantList out;
  for (const SettingsTabInfo& tab : settingsTabs()) {
    if (tab.advancedOnly && mode == "basic") continue;
    out.push_back(QVariantMap{{"id", QString::fromStdString(tab.id)},
                              {"labelKey", QString::fromStdString(tab.labelKey)},
                              {"icon", QString::fromStdString(tab.icon)},
                              {"width", tab.width},
                              {"height", tab.height}});
  }
  return out;
}

// The stored tab is corrected only for showing and never rewritten here, so a tab hidden in the
// "basic" mode returns with the "advanced" mode.
QString SettingsHost::tab() const {
  const std::optional<std::string> stored = services_.preferences ? services_.preferences->string(std::string(kTabKey)) : std::nullopt;
  return QString::fromStdString(shownSettingsTab(stored, model_ ? model_->interfaceMode() : std::string("advanced")));
}

// Compares with the tab shown, not the one stored. With "ai" stored in the "basic" mode the shown
// tab is "general", so choosing "general" writes nothing and "ai" stays stored. The signal goes
// out after a failed write too, so that the views return to what tab() still gives.
void SettingsHost::setTab(const QString& tab) {
  if (tab == this->tab() || services_.preferences == nullptr) return;
  try {
    services_.preferences->set(std::string(kTabKey), JSONValue(tab.toStdString()));
  } catch (const std::exception&) {
    // The chosen tab is a convenience; an unwritable settings file loses it.
  }
  Q_EMIT tabsChanged();
}

// An empty map means that nobody is signed in. The brand decides between the school and the other
// wording of the labels; whether each view may be chosen comes from the context.
QVariantMap SettingsHost::account() const {
  if (!context_) return {};
  const auto& c = *context_;
  const bool school = services_.diagnostics.brand == foundation::DesktopBrand::school;
  QStringList roles;
  for (const std::string& key : app::session::roleTextKeys(c.roles(), c.isDocent(), services_.diagnostics.brand))
    roles.push_back(QString::fromStdString(key));
  return {{"displayName", QString::fromStdString(c.displayName)},
          {"email", QString::fromStdString(c.email)},
          {"initials", QString::fromStdString(c.initials())},
          {"tenantTitle", QString::fromStdString(foundation::shownEnvironmentTitle(c.tenant.tenant, c.tenant.titel))},
          {"roleKeys", roles},
          {"canViewAsEmployee", c.canViewAsMedewerker()},
          {"employeeLabelKey", QString::fromStdString(foundation::editionTextKey("SHARED.ACCOUNT.VIEW_AS_EMPLOYEE", school))},
          {"canViewAsSchoolAdmin", c.canViewAsSchoolAdmin()},
          {"schoolAdminLabelKey", school ? QStringLiteral("SHARED.ACCOUNT.VIEW_AS_SCHOOL_ADMIN")
                                         : QStringLiteral("SHARED.ACCOUNT.VIEW_AS_BRANCH_ADMIN")},
          {"viewAs", QString::fromStdString(std::string(app::session::roleViewRawValue(c.viewAs)))}};
}

// Each length is passed along, so the texts need not end in a zero byte.
QVariantList SettingsHost::languages() const {
  QVariantList out;
  if (!services_.languages) return out;
  for (const auto& language : services_.languages())
    out.push_back(QVariantMap{{"code", QString::fromUtf8(language.code.data(), static_cast<int>(language.code.size()))},
                              {"name", QString::fromUtf8(language.nativeName.data(),
                                                         static_cast<int>(language.nativeName.size()))}});
  return out;
}

QVariantList SettingsHost::voiceChatbots() const {
  // A flag is drawn only where a colour emoji font can draw it; without one
  // it would show as empty boxes, so the name stands alone.
  static const bool flagsDrawn = [] {
    // Worked out once, at the first call, which needs a running QGuiApplication; an emoji font
    // installed later counts only after a restart.
    const QStringList families = QFontDatabase::families();
    return std::any_of(families.begin(), families.end(),
                       [](const QString& family) { return family.contains(QStringLiteral("Emoji"), Qt::CaseInsensitive); });
  }();
  QVariantList out;
  for (const auto& [code, flag, name] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
           {"nl", "\U0001F1F3\U0001F1F1", "Nederlands"},
           {"en", "\U0001F1EC\U0001F1E7", "English"},
           {"de", "\U0001F1E9\U0001F1EA", "Deutsch"},
           {"fr", "\U0001F1EB\U0001F1F7", "Fran\u00e7ais"},
           {"es", "\U0001F1EA\U0001F1F8", "Espa\u00f1ol"}})
    out.push_back(QVariantMap{{"code", QString::fromUtf8(code)}, {"flag", flagsDrawn ? QString::fromUtf8(flag) : QString()},
                              {"name", QString::fromUtf8(name)}});
  return out;
}

// The callback's answer goes before the stored one, and "system" stands for no stored choice.
QString SettingsHost::appearance() const {
  if (services_.appearance) return QString::fromStdString(services_.appearance());
  const auto stored = services_.preferences ? services_.preferences->string(std::string(kAppearanceKey)) : std::nullopt;
  return QString::fromStdString(stored.value_or("system"));
}

// With the callback in place nothing is written here, as storing is its task. Without it the
// change is announced only once the write has succeeded.
void SettingsHost::setAppearance(const QString& appearance) {
  if (appearance == this->appearance()) return;
  if (services_.setAppearance) {
    // The windows' own palette choice stores it and repaints them.
    services_.setAppearance(appearance.toStdString());
    Q_EMIT preferencesChanged();
    return;
  }
  if (services_.preferences == nullptr) return;
  try {
    services_.preferences->set(std::string(kAppearanceKey), JSONValue(appearance.toStdString()));
  } catch (const std::exception&) {
    return;
  }
  Q_EMIT preferencesChanged();
}

// A flag is on unless a stored boolean says otherwise: no preferences, no value and a value of
// another type all read as true.
bool SettingsHost::flag(std::string_view key) const {
  if (services_.preferences == nullptr) return true;
  const auto value = services_.preferences->get(std::string(key));
  return value && value->isBool() ? *value->boolValue() : true;
}

// Compares with the effective value, so switching on a flag that was never stored writes nothing;
// it is on already.
void SettingsHost::setFlag(std::string_view key, bool on) {
  if (on == flag(key) || services_.preferences == nullptr) return;
  try {
    services_.preferences->set(std::string(key), JSONValue(on));
  } catch (const std::exception&) {
    return;
  }
  Q_EMIT preferencesChanged();
}

bool SettingsHost::notifications() const { return flag(kNotificationsKey); }
void SettingsHost::setNotifications(bool on) { setFlag(kNotificationsKey, on); }
bool SettingsHost::keepAwake() const { return flag(kKeepAwakeKey); }
void SettingsHost::setKeepAwake(bool on) {
  setFlag(kKeepAwakeKey, on);
  // The callback gets no value and also runs when setFlag stored nothing, so its receiver has to
  // look up the flag itself.
  if (services_.keepAwakeChanged) services_.keepAwakeChanged();
}

void SettingsHost::signOut() {
  if (services_.signOut) services_.signOut();
}

// A text that names no known view is ignored and leaves the current view as it is.
void SettingsHost::setViewAs(const QString& role) {
  const auto view = app::session::roleViewFromRawValue(role.toStdString());
  if (view && services_.setViewAs) services_.setViewAs(*view);
}

void SettingsHost::openAccount() {
  if (services_.openAccount) services_.openAccount();
}

void SettingsHost::openAddress(const QString& address) {
  const std::string text = address.toStdString();
  if (services_.openURL && address.startsWith(QLatin1String("https://")) && core::isWebLink(text)) services_.openURL(text);
}

// Searches the cards in their order, and within a card the text, image and speech models in turn;
// the first match wins. An empty map tells that there is no model_ or no such identifier.
QVariantMap SettingsHost::modelInfo(const QString& identifier) const {
  if (!model_) return {};
  const std::string language = QString(model_->languagePreferenceText()).toStdString();
  const std::string edition(foundation::rawValue(services_.diagnostics.brand));
  for (const ProviderCard& card : model_->providerCards()) {
    for (const auto* list : {&card.text, &card.image, &card.speech}) {
      for (const auto& m : *list) {
        if (m.identifier != identifier.toStdString()) continue;
        const ModelSheetValues values = modelSheetValues(m.raw, m.label, language, edition);
        QVariantList scores;
        // Missing scores and an empty list of scores both give an empty "scores"; "hasScores"
        // keeps them apart.
        for (const double percent : values.scorePercents.value_or(std::vector<double>{})) scores.append(percent);
        return {{"identifier", QString::fromStdString(m.identifier)},
                {"title", QString::fromStdString(values.title)},
                {"description", QString::fromStdString(values.description)},
                {"provider", QString::fromStdString(m.provider)},
                {"hasScores", values.scorePercents.has_value()},
                {"scores", scores},
                {"aspectRatios", QString::fromStdString(values.aspectRatios)},
                {"aliases", QString::fromStdString(values.aliases)},
                {"link", QString::fromStdString(values.link)}};
      }
    }
  }
  return {};
}

// The source-host sign-in.

git::GitHubDeviceFlow* SettingsHost::flow() {
  // Made at first need and kept. Without a factory the result is null, which each caller has to
  // handle.
  if (!flow_ && services_.deviceFlow) {
    QPointer<SettingsHost> self(this);
    auto open = [self, openURL = services_.openURL](const std::string& url) {
      // The host is tested inside the posted task, on the GUI thread, because it can still go
      // between the posting and the running. openURL is a copy, so services_ is not read from the
      // flow's thread.
      app::postToGuiThread([self, openURL, url] {
        if (self && openURL) openURL(url);
      });
    };
    auto onState = [self](const GitHubAuthState& state) {
      app::postToGuiThread([self, state] {
        if (self) self->showState(state);
      });
    };
    flow_ = services_.deviceFlow(std::move(open), std::move(onState));
  }
  return flow_.get();
}

void SettingsHost::readSourceHostState() {
  git::GitHubDeviceFlow* deviceFlow = flow();
  if (deviceFlow == nullptr) return;
  // The new thread starts before the assignment below would join the old one, so without this wait
  // two jobs could use the flow at the same time. The wait holds up the caller until the earlier
  // job ends.
  if (connecting_.joinable()) connecting_.join();
  // The stored credential is read from the keyring, beside the window.
  connecting_ = std::jthread([self = QPointer<SettingsHost>(this), deviceFlow] {
    const GitHubAuthState state = deviceFlow->state();
    app::postToGuiThread([self, state] {
      if (self) self->showState(state);
    });
  });
}

// Clears the error of a failed request, so whoever wants to show one has to set it after this
// call, as finishConnect does.
void SettingsHost::showState(const GitHubAuthState& state) {
  sourceState_ = state;
  sourceError_.clear();  // a new state ends the failed request's line
  Q_EMIT sourceHostChanged();
}

// "Not configured" is a state and no error, so it gives none and connectSourceHost shows that
// state instead. An empty argument equals neither code and ends as "failed", as does any other
// code.
std::optional<std::string> sourceHostRequestError(std::optional<git::GitHubAuthError> error) {
  if (error == git::GitHubAuthError::notConfigured) return std::nullopt;
  if (error == git::GitHubAuthError::storageUnavailable) return std::string(git::rawText(*error));
  return std::string("failed");
}

QVariantMap SettingsHost::sourceHost() const {
  QVariantMap out{{"state", QString::fromStdString(std::string(kindName(sourceState_.kind)))},
                  {"login", QString::fromStdString(sourceState_.login)},
                  {"userCode", QString::fromStdString(sourceState_.userCode)},
                  {"verificationURI", QString::fromStdString(sourceState_.verificationURI)},
                  {"error", sourceError_},
                  {"busy", sourceBusy_}};
  // The failed request's code first, else why the last attempt ended.
  if (sourceError_.isEmpty() && sourceState_.error)
    out["error"] = QString::fromStdString(std::string(git::rawText(*sourceState_.error)));
  return out;
}

// The busy test comes before the join: a second click during a request returns at once instead of
// waiting for the network. What the join can still meet is a state read or a job that is already
// done.
void SettingsHost::connectSourceHost() {
  git::GitHubDeviceFlow* deviceFlow = flow();
  if (deviceFlow == nullptr) {
    showState(notConfiguredState());
    return;
  }
  if (sourceBusy_) return;
  if (connecting_.joinable()) connecting_.join();
  sourceError_.clear();
  sourceBusy_ = true;
  Q_EMIT sourceHostChanged();
  // The first request blocks on the network: it runs beside the window.
  connecting_ = std::jthread([self = QPointer<SettingsHost>(this), deviceFlow] {
    // One of these two is set at the end: the state after a successful connect or when nothing is
    // configured, the failure in the other cases handled below.
    std::optional<GitHubAuthState> state;
    std::optional<std::string> failure;
    try {
      state = deviceFlow->connect();
    } catch (const git::GitHubAuthFailure& error) {
      failure = sourceHostRequestError(error.code());
      if (!failure) state = notConfiguredState();
    } catch (const std::exception&) {
      failure = sourceHostRequestError(std::nullopt);
    }
    app::postToGuiThread([self, state, failure] {
      SettingsHost* host = self.data();
      if (host == nullptr) return;
      host->finishConnect(state, failure);
    });
  });
}

// The busy flag falls first, because showState signals and the views read sourceHost right then.
// The failure comes after showState, which would wipe it. The last signal is needed for a failure
// without a state.
void SettingsHost::finishConnect(const std::optional<GitHubAuthState>& state, const std::optional<std::string>& failure) {
  sourceBusy_ = false;
  if (state) showState(*state);
  if (failure) sourceError_ = QString::fromStdString(*failure);
  Q_EMIT sourceHostChanged();
}

void SettingsHost::copyText(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(text);
  }
}

// Shows the state that cancel returns at once. The busy flag is left alone: a first request still
// under way clears it through finishConnect.
void SettingsHost::cancelSourceHost() {
  if (git::GitHubDeviceFlow* deviceFlow = flow()) showState(deviceFlow->cancel());
}

// Runs on the calling thread, unlike connectSourceHost, and is refused while a connect request is
// under way. The flag is cleared before showState signals, so that the views do not read "busy"
// along with the new state.
void SettingsHost::disconnectSourceHost() {
  git::GitHubDeviceFlow* deviceFlow = flow();
  if (deviceFlow == nullptr || sourceBusy_) return;
  sourceBusy_ = true;
  Q_EMIT sourceHostChanged();
  const GitHubAuthState state = deviceFlow->disconnect();
  sourceBusy_ = false;
  showState(state);
}

}  // namespace corvane::settings
