#include "ui/web_links.h"

#include <QDesktopServices>
#include <QJSEngine>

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
  QJSEngine::setObjectOwnership(links, QJSEngine::CppOwnership);
  return links;
}

void WebLinks::setOpener(Opener opener) { installedWebLinkOpener() = std::move(opener); }

bool WebLinks::open(const QString& address, const QString& shownText) {
  const std::string target = address.toStdString();
  if (!core::isWebLink(target)) return false;
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) return false;
  if (core::opensWithoutAsking(target, shownText.toStdString())) {
    handOn(url);
  } else {
    pending_ = url;
    emit pendingChanged();
  }
  return true;
}

void WebLinks::confirmPending() {
  const QUrl url = std::exchange(pending_, QUrl());
  if (url.isEmpty()) return;
  emit pendingChanged();
  handOn(url);
}

void WebLinks::dropPending() {
  if (pending_.isEmpty()) return;
  pending_.clear();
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
