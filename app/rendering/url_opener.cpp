#include "rendering/url_opener.h"

#include <QDesktopServices>

namespace corvane::rendering {

namespace {

UrlOpener* installed = nullptr;

class SystemUrlOpener final : public UrlOpener {
 public:
  void open(const QUrl& url) override { (void)tryOpen(url); }
  bool tryOpen(const QUrl& url) override {
    if (installed != nullptr) return installed->tryOpen(url);
    return QDesktopServices::openUrl(url);
  }
};

}  // namespace

UrlOpener& UrlOpener::system() {
  static SystemUrlOpener opener;
  return opener;
}

void UrlOpener::install(UrlOpener* opener) { installed = opener; }

}  // namespace corvane::rendering
