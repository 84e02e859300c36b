#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include "host/pdf_module.h"

class QWebEnginePage;
class QWebEngineProfile;

namespace corvane::app {

// Turns one HTML document into PDF bytes with the web engine, off screen,
// on an off-the-record profile (nothing of the page survives): A4 portrait,
// 28 pt margins, backgrounds printed. Documents too large for setHtml go
// through a file in a private temporary folder "html-pdf-<uuid>" (0700),
// removed on every path. A time-out ends a page that never finishes. One
// rendering at a time; lives on the GUI thread. What went wrong is told by
// the catalogue key of its text ("NATIVE.PDF.*"): this library has no
// catalogues of its own, so the application says it in the interface
// language (renderHtmlToPdf).
class HtmlPdfRenderer final : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(std::optional<QByteArray> pdf, QString error)>;

  static constexpr qsizetype kSetHtmlLimit = 1'000'000;  // bytes; setHtml fails silently above ~1.5 MB

  explicit HtmlPdfRenderer(std::chrono::milliseconds timeout = std::chrono::seconds(60),
                           QObject* parent = nullptr);
  ~HtmlPdfRenderer() override;

  void render(const QString& html, Done done);

  // From a worker thread: renders on the GUI thread and waits for it. Must
  // not be called on the GUI thread. Throws PdfRenderError.
  static QByteArray renderBlocking(const std::string& html,
                                   std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  void finish(std::optional<QByteArray> pdf, const QString& error);

  std::chrono::milliseconds timeout_;
  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<QWebEnginePage> page_;
  std::filesystem::path folder_;
  QTimer timer_;
  Done done_;
};

}  // namespace corvane::app
