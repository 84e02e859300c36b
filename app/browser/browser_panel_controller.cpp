/*
 * Drives the one web view that user and agent share and keeps a copy of its state for QML. Loads
 * asked for by either go through request() or reloadRequested(), which start the time-out. The
 * view answers through pageLoadChanged(), which settles the timer, the errors and the captured
 * records and then lets syncFromView() announce what changed. The page's own messages arrive
 * separately, over the relay, in receivePageMessage(). The view is made late and may go with its
 * engine, so operations check hasView() or call ensureView() before touching it.
 */
#include "browser/browser_panel_controller.h"

#include <QCoreApplication>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QJSEngine>
#include <QJSValue>
#include <QQmlEngine>

#include "browser/browser_agent_port.h"
#include "browser/browser_hub.h"
#include "browser/browser_scripts.h"
#include "browser/browser_web_view.h"
#include "ui/web_engine_context.h"

namespace corvane::browser_ui {

namespace {

// The engine's load states and error domains (QWebEngineLoadingInfo), as
// the QML view passes them on.
enum LoadStatus { kLoadStarted = 0, kLoadStopped = 1, kLoadSucceeded = 2, kLoadFailed = 3 };
// In this domain the error code is the HTTP status itself, so 404 means that a server did answer.
constexpr int kHttpStatusDomain = 7;

// Document creation (QWebEngineScript): the capture is in place before the
// page's own scripts run; in the page's own world, main frame only.
constexpr int kDocumentCreation = 2;

const char* const kWebViewComponent = "qrc:/Corvane/Browser/BrowserWebView.qml";

// Empty when the resource cannot be opened; the script list then still has its entry, without
// source.
QString webChannelLibrary() {
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

const char* const BrowserPanelController::kStorageName = "corvane-browser";
const char* const BrowserPanelController::kCrashNote = "the web content process ended";
const char* const BrowserPanelController::kTimedOutText = "The request timed out.";
const char* const BrowserPanelController::kRequestTimerName = "pageRequestTimeout";

BrowserPanelController::BrowserPanelController(QQmlEngine* engine, QObject* parent)
    : QObject(parent), engine_(engine), relay_(new BrowserCaptureRelay(this)), port_(std::make_shared<BrowserAgentPort>(this)) {
  relay_->receive = [this](const QVariant& body) { receivePageMessage(body); };
  requestTimer_.setObjectName(QString::fromLatin1(kRequestTimerName));
  // The timer is both a member and a child. Members are destroyed before the base class deletes
  // its children, so it has left the child list by then and is not deleted twice.
  requestTimer_.setParent(this);
  requestTimer_.setSingleShot(true);
  requestTimer_.setInterval(kPageRequestTimeoutMs);
  connect(&requestTimer_, &QTimer::timeout, this, &BrowserPanelController::requestTimedOut);
}

BrowserPanelController::~BrowserPanelController() {
  // Worker threads can hold the shared port longer than this object lives, so it is cut off before
  // anything else goes.
  port_->detach();
  // The item's parent is the engine, not this object, so it has to be deleted here; web_ itself
  // goes with the children.
  if (web_ != nullptr) delete web_->item();
}

QVariantList BrowserPanelController::pageScripts() const {
  const auto script = [](const QString& name, const QString& source) {
    return QVariantMap{{QStringLiteral("name"), name},
                       {QStringLiteral("sourceCode"), source},
                       {QStringLiteral("injectionPoint"), kDocumentCreation},
                       {QStringLiteral("worldId"), 0},
                       {QStringLiteral("runsOnSubFrames"), false}};
  };
  // Built on the first call and then shared by every controller in the process.
  static const QVariantList scripts = {script(QStringLiteral("corvane-webchannel"), webChannelLibrary()),
                                       script(QStringLiteral("corvane-capture"), BrowserScripts::capture())};
  return scripts;
}

bool BrowserPanelController::hasView() const { return web_ != nullptr && web_->item() != nullptr; }

void BrowserPanelController::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  emit visibleChanged();
}

// Makes the view at most once while it lives. The engine is the one given at construction if it
// still exists, otherwise that of the lent area, otherwise the hub's; without any of them nothing
// is made and a later call may try again.
bool BrowserPanelController::ensureView() {
  if (hasView()) return true;
  QQmlEngine* engine = engine_ ? engine_.data() : (area_ ? qmlEngine(area_) : BrowserHub::shared().engine());
  if (engine == nullptr) return false;
  app::prepareWebEngineContext();
  // A qrc file is compiled at once in this mode, so readiness can be tested right away instead of
  // waiting for a status signal.
  QQmlComponent component(engine, QUrl(QString::fromLatin1(kWebViewComponent)), QQmlComponent::PreferSynchronous);
  if (!component.isReady()) {
    qWarning("The browser panel's web view could not be made: %s", qPrintable(component.errorString()));
    return false;
  }
  // Made in its place when there is one: the engine sets up its drawing
  // for the window it starts in.
  QObject* object = component.beginCreate(engine->rootContext());
  auto* item = qobject_cast<QQuickItem*>(object);
  if (item != nullptr) {
    // Set between beginCreate() and completeCreate(), so the view's bindings and completion
    // handlers already find their controller.
    component.setInitialProperties(item, {{QStringLiteral("controller"), QVariant::fromValue(this)}});
    if (QQuickItem* area = area_.data(); area != nullptr) item->setParentItem(area);
  }
  // A begun creation has to be completed even when the object turns out not to be an item; only
  // then is it deleted.
  component.completeCreate();
  if (item == nullptr) {
    delete object;
    qWarning("The browser panel's web view could not be made: %s", qPrintable(component.errorString()));
    return false;
  }
  // Keeps the QML garbage collector from deleting an item that this class still uses.
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  // The engine takes it with it should it go first.
  item->setParent(engine);
  attach(item);
  if (QQuickItem* area = area_.data(); area != nullptr) item->setParentItem(area);
  return true;
}

// Wraps the new item in web_ first, since hasView() depends on it, then connects the page side,
// and announces the view last, when it is ready for use.
void BrowserPanelController::attach(QQuickItem* view) {
  web_ = new BrowserWebView(view, this);
  if (QObject* scripts = view->property("userScripts").value<QObject*>(); scripts != nullptr) {
    if (QJSEngine* engine = qjsEngine(view); engine != nullptr) {
      // The collection takes a script value, so the list is converted with the view's own engine.
      scripts->setProperty("collection", QVariant::fromValue(engine->toScriptValue(pageScripts())));
    }
  }
  if (QObject* channel = view->property("webChannel").value<QObject*>(); channel != nullptr) {
    // Publishes the relay on the channel under the name kRelayName; what a page posts to it ends
    // up in receivePageMessage().
    QMetaObject::invokeMethod(channel, "registerObjects",
                              Q_ARG(QVariantMap, (QVariantMap{{QString::fromLatin1(BrowserScripts::kRelayName),
                                                               QVariant::fromValue<QObject*>(relay_)}})));
  }
  emit hasViewChanged();
}

void BrowserPanelController::placeView(QQuickItem* area) {
  if (area == nullptr) return;
  // Stored before the view is made, because ensureView() takes both the engine and the first
  // visual parent from it. It stays set after a failure, so the next attempt can use it.
  area_ = area;
  if (!ensureView()) return;
  QQuickItem* item = web_->item();
  item->setParentItem(area);
  item->setVisible(true);
}

// Only the area that holds the view now can release it. When a new panel view has placed it before
// the old one goes, the old one's late release changes nothing.
void BrowserPanelController::releaseView(QQuickItem* area) {
  if (area == nullptr || area_ != area) return;
  area_ = nullptr;
  if (QQuickItem* item = hasView() ? web_->item() : nullptr; item != nullptr) {
    // Kept without a place until the panel comes back.
    item->setVisible(false);
    // Clears the visual parent only; the engine remains the owner, so the page lives on without a
    // place.
    item->setParentItem(nullptr);
  }
}

QString BrowserPanelController::normalizedUrl(const QString& text) const {
  const auto url = BrowserAddresses::normalized(text);
  return url ? url->toString() : QString();
}

bool BrowserPanelController::openAddress(const QString& text) {
  const auto url = BrowserAddresses::normalized(text);
  if (!url || !ensureView()) return false;
  request(*url);
  return true;
}

// The address is checked before ensureView(), so a refused one does not even create a view. The
// load starts before the panel is shown, and a missing showForChat does not make the call fail.
bool BrowserPanelController::openForChat(const QUrl& url, const std::string& chatId) {
  const QString scheme = url.scheme();
  if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https")) return false;
  if (!ensureView()) return false;
  request(url);
  if (showForChat) showForChat(chatId);
  return true;
}

void BrowserPanelController::openExternal() {
  if (!hasView()) return;
  const QUrl address = web_->url();
  const QString scheme = address.scheme();
  if (address.isEmpty() || (scheme != u"http" && scheme != u"https")) return;
  opener_->open(address);
}

void BrowserPanelController::goBack() {
  if (hasView()) web_->call("goBack");
}
void BrowserPanelController::goForward() {
  if (hasView()) web_->call("goForward");
}
void BrowserPanelController::reload() {
  if (!hasView()) return;
  reloadRequested();
}
void BrowserPanelController::stop() {
  if (hasView()) web_->call("stop");
}

bool BrowserPanelController::allowsNavigation(const QUrl& url, bool mainFrame) {
  return BrowserAddresses::allowsNavigation(url, mainFrame);
}

void BrowserPanelController::newWindowRequested(const QUrl& url) {
  // Never a second window: a web address loads in the panel itself.
  const QString scheme = url.scheme();
  if (hasView() && (scheme == u"http" || scheme == u"https")) request(url);
}

// The view must exist; callers see to that. Starting a running timer restarts it, so a second
// request after 50 seconds gets its own full 60.
void BrowserPanelController::request(const QUrl& url) {
  requested_ = url;
  timedOut_ = false;
  web_->load(url);
  requestTimer_.start();
}

void BrowserPanelController::reloadRequested() {
  // Reloads what the view shows now, which may differ from the last requested address after the
  // user followed a link.
  requested_ = web_->url();
  timedOut_ = false;
  web_->call("reload");
  requestTimer_.start();
}

void BrowserPanelController::requestTimedOut() {
  // The load may have ended just before the timer fired; then there is nothing to report.
  if (!hasView() || !web_->loading()) return;
  // Raised before the stop, so that the stopped load's own report finds the flag and does not
  // replace the time-out text with its error.
  timedOut_ = true;
  web_->call("stop");
  loadError_ = {{QStringLiteral("code"), kTimedOutCode},
                {QStringLiteral("description"), QString::fromLatin1(kTimedOutText)},
                {QStringLiteral("url"), requested_.isEmpty() ? web_->url().toString() : requested_.toString()}};
  emit problemChanged();
  syncFromView();
}

// Takes the view's reports of a load's start and end. A start clears the records of the page
// before; an end is sorted into time-out, HTTP error, failed load or nothing to record. A load
// stopped outside a time-out leaves no error.
void BrowserPanelController::pageLoadChanged(int status, int errorDomain, int errorCode, const QString& errorString,
                                             const QUrl& url) {
  lastActivity_ = QDateTime::currentDateTimeUtc();
  // Every report counts, not every page: a load that starts and succeeds raises the number by two.
  ++navigationCount_;
  // A start must leave the timer running, since it is usually the answer to the request that set
  // it.
  if (status != kLoadStarted) requestTimer_.stop();
  if (status == kLoadStarted) {
    // A navigation of the page's own (a link) runs without the request's
    // time-out; one the panel asked for keeps it.
    timedOut_ = false;
    resetCapture();
  } else if (timedOut_) {
    // The stopped load's own end: the time-out stays what the page says.
    timedOut_ = false;
  } else if (errorDomain == kHttpStatusDomain && errorCode >= 400) {
    // The server did send a page, so this is no load error. A 404 becomes a failed resource of
    // type "mainFrame" with the result "HTTP 404", cut and merged like those the page reports.
    receivePageMessage(QVariantMap{{QStringLiteral("kind"), QStringLiteral("resource")},
                                   {QStringLiteral("type"), QStringLiteral("mainFrame")},
                                   {QStringLiteral("url"), url.toString()},
                                   {QStringLiteral("result"), QStringLiteral("HTTP %1").arg(errorCode)}});
  } else if (status == kLoadFailed && errorDomain != kHttpStatusDomain) {
    // Reached when no HTTP status explains the failure; resetCapture() clears it when the next
    // load starts.
    loadError_ = {{QStringLiteral("code"), errorCode},
                  {QStringLiteral("description"), errorString},
                  {QStringLiteral("url"), url.toString()}};
    emit problemChanged();
  }
  syncFromView();
}

// Every end counts as a crash, whatever its status or exit code. The note stays until
// resetCapture() clears it, at the next load's start or when the agent opens a page.
void BrowserPanelController::renderProcessEnded(int status, int exitCode) {
  (void)status;
  (void)exitCode;
  crashed_ = QString::fromLatin1(kCrashNote);
  if (web_) web_->failPending();
  emit problemChanged();
  syncFromView();
}

void BrowserPanelController::syncFromView() {
  if (!hasView()) return;
  const QUrl url = web_->url();
  const QString title = web_->title();
  const bool loading = web_->loading();
  const bool back = web_->canGoBack();
  const bool forward = web_->canGoForward();
  // The view may report the same state several times; without a difference no signal goes out.
  if (url == url_ && title == title_ && loading == loading_ && back == canGoBack_ && forward == canGoForward_) return;
  // All five values are stored before the one signal, so its receivers never see a mix of old and
  // new state.
  url_ = url;
  title_ = title;
  loading_ = loading;
  canGoBack_ = back;
  canGoForward_ = forward;
  emit pageChanged();
}

// A message that captureMessage() rejects leaves no trace, not even in the activity time.
void BrowserPanelController::receivePageMessage(const QVariant& body) {
  const auto message = captureMessage(body);
  if (!message) return;
  lastActivity_ = QDateTime::currentDateTimeUtc();
  if (message->resource) {
    resources_.append(message->record);
  } else {
    console_.append(message->record);
  }
}

void BrowserPanelController::resetCapture() {
  console_.clear();
  resources_.clear();
  // Remembered before clearing, so that problemChanged goes out only when there was a crash note
  // or an error to remove.
  const bool had = crashed_.has_value() || !loadError_.isEmpty();
  crashed_.reset();
  loadError_.clear();
  if (had) emit problemChanged();
}

// Reads the view itself, not the copies kept for QML, so it is current even before the next
// syncFromView(). Without a view the address is empty and "open" is false. "visible" needs both
// the panel's flag and a view that is really on screen.
QVariantMap BrowserPanelController::pageStateRecord() const {
  const QUrl url = hasView() ? web_->url() : QUrl();
  return {{QStringLiteral("open"), !url.isEmpty()},
          {QStringLiteral("url"), url.toString()},
          {QStringLiteral("title"), hasView() ? web_->title() : QString()},
          {QStringLiteral("local"), BrowserAddresses::isLocal(url)},
          {QStringLiteral("visible"), visible_ && hasView() && web_->onScreen()},
          {QStringLiteral("loading"), hasView() && web_->loading()}};
}

void BrowserPanelController::loadForAgent(const QUrl& url) {
  if (!ensureView()) return;
  // A load of this address under way is joined: its time-out and the records captured so far are
  // kept.
  if (web_->url() == url && web_->loading()) return;
  // Cleared now rather than at the reported start, so the agent cannot take the previous page's
  // errors for the new one's.
  resetCapture();
  lastActivity_ = QDateTime::currentDateTimeUtc();
  // The same address again (also after its page's process ended) reloads.
  if (web_->url() == url) {
    reloadRequested();
  } else {
    request(url);
  }
}

}  // namespace corvane::browser_ui
