#include "rendering/url_opener.h"

#include <QDesktopServices>

namespace corvane::rendering {

namespace {
class DesktopUrlOpener final : public UrlOpener {
 public:
  void open(const QUrl& url) override { QDesktopServices::openUrl(url); }
};
}  // namespace

UrlOpener& UrlOpener::system() {
  static DesktopUrlOpener opener;
  return opener;
}

}  // namespace corvane::rendering
