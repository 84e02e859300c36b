#pragma once

#include <functional>

#include <QObject>
#include <QString>
#include <QUrl>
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
// ask `allowsNavigation`. GUI thread.
class WebLinks final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(WebLinks)
  QML_SINGLETON

 public:
  using Opener = std::function<void(const QUrl&)>;

  static WebLinks& shared();
  static WebLinks* create(QQmlEngine* engine, QJSEngine* script);
  // Where open() hands a web link: the application's one opener; none: the
  // desktop (QDesktopServices).
  static void setOpener(Opener opener);

  // Hands `address` on when it is a web or mail link (core::isWebLink, on
  // the text exactly as given); anything else ("file:", "smb:", "vscode:",
  // "javascript:", a relative path) opens nothing. True when handed on.
  Q_INVOKABLE bool open(const QString& address) const;
  Q_INVOKABLE bool allowsNavigation(const QUrl& url, bool mainFrame) const;

 private:
  WebLinks() = default;
};

}  // namespace corvane::app
