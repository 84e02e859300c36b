#pragma once

#include <functional>

#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::app {

// Whether a web view may load `url`: the page itself only an http or https
// address; a page's own frames also about, data and blob addresses. The one
// rule of every web view (the browser panel, the knowledge and news
// viewers): no qrc, file, data or other page ever becomes the page.
bool webViewAllowsNavigation(const QUrl& url, bool mainFrame);

// The QML face of the two link rules, one object for the process: views
// hand every address they would open (a link in Markdown an answer, a
// transcript's minutes or a record brought) to `open`, and their web views
// ask `allowsNavigation`. A link that does not show its own web address
// (core::opensWithoutAsking) waits as `pendingAddress` until the question
// about it is answered, which shows over the window the link was in
// (`pendingWindow`). GUI thread.
class WebLinks final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(WebLinks)
  QML_SINGLETON
  // The link waiting for the user's yes, in full; empty: none.
  Q_PROPERTY(QString pendingAddress READ pendingAddress NOTIFY pendingChanged)
  // The window whose question it is (its LinkQuestionHost shows it); null
  // while no link waits.
  Q_PROPERTY(QObject* pendingWindow READ pendingWindow NOTIFY pendingChanged)

 public:
  using Opener = std::function<void(const QUrl&)>;

  static WebLinks& shared();
  static WebLinks* create(QQmlEngine* engine, QJSEngine* script);
  // Where open() hands a web link: the application's one opener; none: the
  // desktop (QDesktopServices).
  static void setOpener(Opener opener);

  // Takes `address` when it is a web or mail link (core::isWebLink, on the
  // text exactly as given); anything else ("file:", "smb:", "vscode:",
  // "javascript:", a relative path) opens nothing. A web page whose link
  // showed `shownText` as itself is handed on at once; any other link (a
  // mail link, a text naming another place, a text the view does not know)
  // becomes the pending address, replacing one still waiting. Its
  // question shows over the window of `from` (an item, or a window) when
  // that window holds a question; else over the active window when it
  // does; else over the main window. True when taken.
  Q_INVOKABLE bool open(const QString& address, const QString& shownText, QObject* from);
  Q_INVOKABLE bool open(const QString& address, const QString& shownText) { return open(address, shownText, nullptr); }
  Q_INVOKABLE bool open(const QString& address) { return open(address, QString(), nullptr); }
  // An address taken from stored or remote data (a model record's source,
  // a sign-in page a server named) behind a control that does not show it:
  // only an https address with a host is taken, and it always asks first,
  // over the window of `from` as open() does. True when taken. Addresses
  // the app itself wrote (fixed help pages) open without asking.
  Q_INVOKABLE bool ask(const QString& address, QObject* from);
  // A window that shows the question about its own links (from its
  // LinkQuestionHost); `main`: also about links of windows that hold none.
  // Held until the window goes.
  Q_INVOKABLE void holdQuestion(QObject* window, bool main);
  // The user's answer about the pending address: yes hands it on; either
  // way it waits no longer.
  Q_INVOKABLE void confirmPending();
  Q_INVOKABLE void dropPending();
  QString pendingAddress() const { return pending_.toString(QUrl::FullyEncoded); }
  QObject* pendingWindow() const { return pending_.isEmpty() ? nullptr : pendingWindow_.data(); }

  Q_INVOKABLE bool allowsNavigation(const QUrl& url, bool mainFrame) const;

 Q_SIGNALS:
  void pendingChanged();

 private:
  WebLinks() = default;
  void handOn(const QUrl& url) const;
  bool holdsQuestion(const QWindow* window) const;
  QWindow* questionWindowFor(QObject* from) const;

  QUrl pending_;
  QPointer<QWindow> pendingWindow_;
  std::vector<QPointer<QWindow>> questionWindows_;
  QPointer<QWindow> mainWindow_;
};

}  // namespace corvane::app
