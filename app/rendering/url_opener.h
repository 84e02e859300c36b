#pragma once

#include <filesystem>
#include <string_view>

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

// What became of a downloaded copy handed to the desktop.
enum class CopyOpening {
  opened,
  refused,        // a program or launcher (core::prepareDownloadedCopyToOpen)
  noApplication,  // nothing on this computer opens its type
};

// Opens a copy of a file downloaded from another user's upload through
// `opener`, after core::prepareDownloadedCopyToOpen: a program or launcher
// is never handed on. Every place that opens such a copy asks here.
CopyOpening openDownloadedCopy(UrlOpener& opener, const std::filesystem::path& copy);
// The text key that says why a copy did not open (its file name as
// {{name}}); empty when it opened.
std::string_view copyOpeningFailureKey(CopyOpening result);
// The text key that says a stored file's copy could not be downloaded (the
// backend failed, the file is gone), where the user asked to open it.
inline constexpr std::string_view kCopyDownloadFailedKey = "BESTANDSBEHEER.DOWNLOAD_FAILED";
// The same with the file's name ("name"), where several files are shown.
inline constexpr std::string_view kNamedDownloadFailedKey = "NATIVE.FILES.DOWNLOAD_FAILED_NAMED";

}  // namespace corvane::rendering
