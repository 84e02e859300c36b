/*
 * Sorts addresses into those refused, those opened at once and those that wait for the user's
 * answer. open checks the text and either hands the URL to the installed opener or stores it in
 * pending_ with the window that should ask; ask puts a stricter check in front of the same path.
 * Confirming or dropping empties that single slot, and pendingChanged tells the views each time.
 * Windows are held weakly, so one that closes simply stops being a candidate.
 */
#include "ui/web_links.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QJSEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <utility>

#include "corvane/core/web_link.h"

namespace corvane::app {

namespace {

WebLinks::Opener& installedWebLinkOpener() {
  static WebLinks::Opener opener;
  return opener;
}

}  // namespace

bool webViewAllowsNavigation(const QUrl& url, bool mainFrame) {
  // The frame decides for the last three schemes: a "data:" URL loads inside a frame but is
  // refused as the page, while "https" passes in both.
  const QString scheme = url.scheme().toLower();
  if (scheme == u"http" || scheme == u"https") return true;
  return !mainFrame && (scheme == u"about" || scheme == u"data" || scheme == u"blob");
}

WebLinks& WebLinks::shared() {
  static WebLinks* links = new WebLinks;  // lives as long as the process
  return *links;
}

WebLinks* WebLinks::create(QQmlEngine*, QJSEngine*) {
  WebLinks* links = &shared();
  // The object is shared by the whole process, so no engine may delete it when the engine goes.
  QJSEngine::setObjectOwnership(links, QJSEngine::CppOwnership);
  return links;
}

void WebLinks::setOpener(Opener opener) { installedWebLinkOpener() = std::move(opener); }

bool WebLinks::open(const QString& address, const QString& shownText, QObject* from) {
  const std::string target = address.toStdString();
  if (!core::isWebLink(target)) return false;
  // Strict parsing refuses malformed text instead of repairing it, so the URL opened is the
  // address that was checked.
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) return false;
  if (core::opensWithoutAsking(target, shownText.toStdString())) {
    handOn(url);
  } else {
    pending_ = url;
    pendingWindow_ = questionWindowFor(from);
    emit pendingChanged();
  }
  return true;
}

bool WebLinks::ask(const QString& address, QObject* from) {
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) return false;
  // No shown text: the control names no address, so the question asks.
  return open(address, QString(), from);
}

void WebLinks::holdQuestion(QObject* window, bool main) {
  auto* held = qobject_cast<QWindow*>(window);
  if (held == nullptr) return;
  std::erase_if(questionWindows_, [](const QPointer<QWindow>& w) { return w.isNull(); });
  if (!holdsQuestion(held)) questionWindows_.emplace_back(held);
  if (main) mainWindow_ = held;
}

bool WebLinks::holdsQuestion(const QWindow* window) const {
  if (window == nullptr) return false;
  return std::any_of(questionWindows_.begin(), questionWindows_.end(),
                     [window](const QPointer<QWindow>& w) { return w.data() == window; });
}

QWindow* WebLinks::questionWindowFor(QObject* from) const {
  QWindow* window = nullptr;
  if (auto* item = qobject_cast<QQuickItem*>(from)) window = item->window();
  else window = qobject_cast<QWindow*>(from);
  // An item not yet in a window gives null, which holdsQuestion answers with false, so the search
  // goes on.
  if (holdsQuestion(window)) return window;
  // A link whose view is not known: the window the user is in.
  if (QWindow* active = QGuiApplication::focusWindow(); holdsQuestion(active)) return active;
  return mainWindow_.data();
}

void WebLinks::confirmPending() {
  // Taken out before the signal and the opener run, so a second confirmation finds nothing and the
  // link is not opened twice.
  const QUrl url = std::exchange(pending_, QUrl());
  if (url.isEmpty()) return;
  pendingWindow_.clear();
  emit pendingChanged();
  handOn(url);
}

void WebLinks::dropPending() {
  if (pending_.isEmpty()) return;
  pending_.clear();
  pendingWindow_.clear();
  emit pendingChanged();
}

void WebLinks::handOn(const QUrl& url) const {
  if (const Opener& opener = installedWebLinkOpener()) {
    opener(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

bool WebLinks::allowsNavigation(const QUrl& url, bool mainFrame) const { return webViewAllowsNavigation(url, mainFrame); }

}  // namespace corvane::app
