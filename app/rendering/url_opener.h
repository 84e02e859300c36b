#pragma once

#include <QUrl>

namespace corvane::rendering {

// Hands a URL to the desktop (QDesktopServices by default); tests hand in a
// fake that records what would have opened.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  virtual void open(const QUrl& url) = 0;
  // The same, saying whether anything took the URL (false: the desktop has
  // no application for it), so a screen can say so. By default: open().
  virtual bool tryOpen(const QUrl& url) {
    open(url);
    return true;
  }

  // The process's opener, which every view keeps: it hands each URL to the
  // opener installed with install() (the application's stand-in in tests),
  // else to the desktop.
  static UrlOpener& system();
  // Where system() sends URLs from now on; null: the desktop again. The
  // installer keeps `opener` alive until it installs another. GUI thread.
  static void install(UrlOpener* opener);
};

}  // namespace corvane::rendering
