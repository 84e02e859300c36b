#pragma once

#include <chrono>
#include <string>

#include <QByteArray>
#include <QString>

#include "corvane/core/error.h"

namespace corvane::app {

class PdfRenderError : public Error {
 public:
  using Error::Error;
};

// HTML to PDF lives in a shared library of its own (libcorvane_app_pdf.so,
// beside the executable), loaded the first time a PDF is asked for. The web
// engine it links is one of the largest libraries there is, and as it loads
// it prepares an OpenGL context: linked into the executable, every start
// paid for both before its first frame, and under X11 kept tens of
// megabytes of graphics driver it never used.
//
// From a worker thread: renders on the GUI thread and waits for it. Throws
// PdfRenderError (also when the library cannot be loaded).
QByteArray renderHtmlToPdf(const std::string& html, std::chrono::milliseconds timeout = std::chrono::seconds(60));

// The signature of the library's entry, "corvane_render_html_pdf".
using RenderHtmlPdfEntry = bool (*)(const std::string& html, long long timeoutMs, QByteArray& pdf, QString& error);

}  // namespace corvane::app
