#include "host/pdf_module.h"

#include <mutex>

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QStringList>
#include <QSurfaceFormat>
#include <QThread>

#include "corvane/foundation/l10n.h"
#include "ui/module_library.h"

// Qt's GUI library sets the context other OpenGL users share with (the web
// engine reads it as it starts); exported for them, not in a public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace corvane::app {

namespace {

struct LoadedEntry {
  RenderHtmlPdfEntry entry = nullptr;
  QString problem;
};

LoadedEntry loadEntry() {
#ifdef CORVANE_PDF_MODULE_DIR
  const QStringList folders = moduleFolders(QStringLiteral(CORVANE_PDF_MODULE_DIR));
#else
  const QStringList folders = moduleFolders({});
#endif
  // Loaded for the rest of the run: the web engine cannot be unloaded.
  const ModuleEntry module = loadModuleEntry(QStringLiteral("libcorvane_app_pdf.so"), "corvane_render_html_pdf", folders);
  return {reinterpret_cast<RenderHtmlPdfEntry>(module.entry), module.problem};
}

// On the GUI thread. The web engine starts only with a shared context there
// (without one it crashes), which its own set-up would have made before the
// application object; made here, it is made only once a PDF is asked for.
// Off screen it cannot be created and the engine renders without OpenGL.
LoadedEntry loadOnGuiThread() {
  if (QOpenGLContext::globalShareContext() == nullptr) {
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
  }
  return loadEntry();
}

// The library tells what went wrong by the key of its text; said here in
// the interface language. Any other message (a fault of the program) as it
// came.
std::string failureText(const QString& failure) {
  const std::string message = failure.toStdString();
  return failure.startsWith(QStringLiteral("NATIVE.PDF.")) ? foundation::L10n::localized(message) : message;
}

}  // namespace

QByteArray renderHtmlToPdf(const std::string& html, std::chrono::milliseconds timeout) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    throw PdfRenderError("HTML to PDF must be asked from a worker thread");
  }
  static std::once_flag once;
  static LoadedEntry loaded;
  std::call_once(once, [app] {
    QMetaObject::invokeMethod(app, [] { loaded = loadOnGuiThread(); }, Qt::BlockingQueuedConnection);
  });
  if (loaded.entry == nullptr) {
    throw PdfRenderError(foundation::L10n::localized("NATIVE.PDF.UNAVAILABLE", {{"problem", loaded.problem.toStdString()}}));
  }
  QByteArray pdf;
  QString error;
  if (!loaded.entry(html, static_cast<long long>(timeout.count()), pdf, error)) throw PdfRenderError(failureText(error));
  return pdf;
}

}  // namespace corvane::app
