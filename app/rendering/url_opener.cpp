/*
 * Routes URLs to the desktop or to an installed opener, and asks core::prepareDownloadedCopyToOpen
 * before a downloaded copy goes the same way. The process's opener reads `installed` on each call,
 * so a view can keep the reference from system() and still follow a later install().
 */
#include "rendering/url_opener.h"

#include <QDesktopServices>

#include "corvane/core/downloaded_copy.h"

namespace corvane::rendering {

namespace {

UrlOpener* installed = nullptr;

class SystemUrlOpener final : public UrlOpener {
 public:
  void open(const QUrl& url) override { (void)tryOpen(url); }
  bool tryOpen(const QUrl& url) override {
    // Installing system() itself would make this call recurse without end.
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

CopyOpening openDownloadedCopy(UrlOpener& opener, const std::filesystem::path& copy) {
  // Has to come before tryOpen: a copy refused here never reaches the opener.
  if (!core::prepareDownloadedCopyToOpen(copy)) return CopyOpening::refused;
  return opener.tryOpen(QUrl::fromLocalFile(QString::fromStdString(copy.string()))) ? CopyOpening::opened
                                                                                      : CopyOpening::noApplication;
}

std::string_view copyOpeningFailureKey(CopyOpening result) {
  switch (result) {
    case CopyOpening::refused: return "NATIVE.FILES.OPEN_REFUSED_PROGRAM";
    case CopyOpening::noApplication: return "NATIVE.FILES.OPEN_IN_APP_FAILED";
    case CopyOpening::opened: break;
  }
  return {};
}

}  // namespace corvane::rendering
