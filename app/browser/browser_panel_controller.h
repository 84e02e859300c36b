#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "browser/browser_rules.h"
#include "browser/browser_web_view.h"
#include "rendering/url_opener.h"

class QQmlEngine;

namespace corvane::browser_ui {

class BrowserAgentPort;

// Receives the capture script's messages through the page's web channel.
class BrowserCaptureRelay final : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  std::function<void(const QVariant&)> receive;
  Q_INVOKABLE void post(const QVariant& message) {
    if (receive) receive(message);
  }
};

// The window's one built-in browser panel: a single web view that the user
// (through BrowserPanelView) and the agent's browser tools (through
// agentPort()) share, its observable state, the page's captured console
// errors and failed requests, and the navigation rules (web pages only, no
// downloads, no second window). The web view is made on first use, when the
// panel is first shown or the agent first opens a page, and lives as long
// as the controller; the panel view only lends it a place. GUI thread.
class BrowserPanelController : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(BrowserPanelController)
  QML_UNCREATABLE("made by the application")
  Q_PROPERTY(QString url READ url NOTIFY pageChanged)
  Q_PROPERTY(QString title READ title NOTIFY pageChanged)
  Q_PROPERTY(bool loading READ loading NOTIFY pageChanged)
  Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY pageChanged)
  Q_PROPERTY(bool canGoForward READ canGoForward NOTIFY pageChanged)
  Q_PROPERTY(QString loadError READ loadErrorText NOTIFY problemChanged)
  Q_PROPERTY(QString crashed READ crashed NOTIFY problemChanged)
  Q_PROPERTY(bool visible READ visible WRITE setVisible NOTIFY visibleChanged)
  Q_PROPERTY(bool hasView READ hasView NOTIFY hasViewChanged)
  Q_PROPERTY(QString storageName READ storageName CONSTANT)
  Q_PROPERTY(QVariantList pageScripts READ pageScripts CONSTANT)
  Q_PROPERTY(QObject* captureRelay READ captureRelay CONSTANT)

 public:
  // The persistent profile: cookies and site storage survive restarts.
  static const char* const kStorageName;
  static const char* const kCrashNote;
  // How long a page the panel asks for may take to load: once it is up,
  // the load stops and the page state says the request timed out (the
  // error code of a timed-out URL request, -1001). The timer carries the
  // name kRequestTimerName.
  static constexpr int kPageRequestTimeoutMs = 60'000;
  static constexpr int kTimedOutCode = -1001;
  static const char* const kTimedOutText;
  static const char* const kRequestTimerName;

  // `engine` makes the web view when the agent needs one before the panel
  // was ever shown; without it only the panel view makes it.
  explicit BrowserPanelController(QQmlEngine* engine = nullptr, QObject* parent = nullptr);
  ~BrowserPanelController() override;

  QString url() const { return url_.toString(); }
  QString title() const { return title_; }
  bool loading() const { return loading_; }
  bool canGoBack() const { return canGoBack_; }
  bool canGoForward() const { return canGoForward_; }
  QString loadErrorText() const { return loadError_.value(QStringLiteral("description")).toString(); }
  QString crashed() const { return crashed_.value_or(QString()); }
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  bool hasView() const;
  QString storageName() const { return QString::fromLatin1(kStorageName); }
  QVariantList pageScripts() const;
  QObject* captureRelay() const { return relay_; }

  // Asks the application to bring the panel on screen beside the chat of
  // the agent's run that opens `url` (for the agent).
  std::function<void(const QUrl&, const std::string& chatId)> requestShow;
  // Switches that chat's inspector to the browser tab, open, and keeps
  // that choice for the chat (set by the application).
  std::function<void(const std::string& chatId)> showForChat;
  // A command's local server: loads its web address into the panel and
  // shows the panel beside `chatId`. False, changing nothing, for an
  // address that is not http(s) or when no web view can be made.
  bool openForChat(const QUrl& url, const std::string& chatId);

  // The panel view lends `area` to the web view, making it on first use;
  // it takes it back when it goes.
  Q_INVOKABLE void placeView(QQuickItem* area);
  Q_INVOKABLE void releaseView(QQuickItem* area);
  // The address bar: the address to load for a text, empty when none.
  Q_INVOKABLE QString normalizedUrl(const QString& text) const;
  // Loads what the address bar holds; false (nothing loaded) when it is no
  // web address.
  Q_INVOKABLE bool openAddress(const QString& text);
  // Hands the web view's own current address (not the one last announced)
  // to the app's opener, which shows it in the user's default browser; does
  // nothing without a web address.
  Q_INVOKABLE void openExternal();
  Q_INVOKABLE void goBack();
  Q_INVOKABLE void goForward();
  Q_INVOKABLE void reload();
  Q_INVOKABLE void stop();

  // The web view's events (BrowserWebView.qml).
  Q_INVOKABLE bool allowsNavigation(const QUrl& url, bool mainFrame);
  Q_INVOKABLE void pageLoadChanged(int status, int errorDomain, int errorCode, const QString& errorString,
                                   const QUrl& url);
  Q_INVOKABLE void newWindowRequested(const QUrl& url);
  Q_INVOKABLE void renderProcessEnded(int status, int exitCode);
  Q_INVOKABLE void syncFromView();

  // The agent's side, for the agent host (any thread).
  std::shared_ptr<BrowserAgentPort> agentPort() const { return port_; }

  // --- For the agent's operations (GUI thread) ---
  BrowserWebView* webView() const { return web_; }
  // Makes the web view when there is none; false when it cannot be made.
  bool ensureView();
  void receivePageMessage(const QVariant& body);
  void resetCapture();
  qint64 navigationCount() const { return navigationCount_; }
  QDateTime lastActivity() const { return lastActivity_; }
  const QVariantMap& loadErrorRecord() const { return loadError_; }
  const std::optional<QString>& crashNote() const { return crashed_; }
  CaptureLog& consoleMessages() { return console_; }
  CaptureLog& resourceErrors() { return resources_; }
  QVariantMap pageStateRecord() const;
  void loadForAgent(const QUrl& url);

 Q_SIGNALS:
  void pageChanged();
  void problemChanged();
  void visibleChanged();
  void hasViewChanged();

 private:
  void attach(QQuickItem* view);
  // Loads a page the panel asks for (or reloads it) under the request's
  // time-out.
  void request(const QUrl& url);
  void reloadRequested();
  void requestTimedOut();

  QPointer<QQmlEngine> engine_;
  BrowserCaptureRelay* relay_;
  BrowserWebView* web_ = nullptr;  // a child, made with the view
  QPointer<QQuickItem> area_;
  QUrl url_;
  QString title_;
  bool loading_ = false;
  bool canGoBack_ = false;
  bool canGoForward_ = false;
  bool visible_ = false;
  QVariantMap loadError_;
  QTimer requestTimer_;
  QUrl requested_;
  bool timedOut_ = false;  // the failure of the stopped load is not recorded over it
  std::optional<QString> crashed_;
  CaptureLog console_{QStringLiteral("message")};
  CaptureLog resources_{QStringLiteral("url")};
  rendering::UrlOpener* opener_ = &rendering::UrlOpener::system();
  qint64 navigationCount_ = 0;
  QDateTime lastActivity_ = QDateTime::currentDateTimeUtc();
  std::shared_ptr<BrowserAgentPort> port_;
};

}  // namespace corvane::browser_ui
