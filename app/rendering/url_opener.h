#pragma once

#include <QUrl>

namespace corvane::rendering {

// Hands a URL to the desktop (QDesktopServices by default); tests hand in a
// fake that records what would have opened.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void open(const QUrl& url) = 0;

  static UrlOpener& system();
};

}  // namespace corvane::rendering
