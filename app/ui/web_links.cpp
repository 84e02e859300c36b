#include "ui/web_links.h"

#include <QDesktopServices>
#include <QJSEngine>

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

bool WebLinks::open(const QString& address) const {
  const QByteArray text = address.toUtf8();
  if (!core::isWebLink(std::string_view(text.constData(), static_cast<std::size_t>(text.size())))) return false;
  const QUrl url(address, QUrl::StrictMode);
  if (!url.isValid()) return false;
  if (const Opener& opener = installedWebLinkOpener()) {
    opener(url);
  } else {
    QDesktopServices::openUrl(url);
  }
  return true;
}

bool WebLinks::allowsNavigation(const QUrl& url, bool mainFrame) const { return webViewAllowsNavigation(url, mainFrame); }

}  // namespace corvane::app
