/*
 * Renders HTML to PDF through a chain of web engine signals: a loaded page starts printing, and
 * the printed file is read back into memory. Success, failure and time-out of a started rendering
 * all end in one finishing step, which cleans up and then calls the callback. The stored callback
 * doubles as the busy flag, so signals arriving after the finish are ignored. Worker threads use
 * the blocking call, which queues the work on the application's thread and waits on a future.
 */
#include "host/html_pdf_renderer.h"

#include <sys/stat.h>

#include <future>
#include <type_traits>

#include <QCoreApplication>
#include <QFile>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QThread>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

#include "corvane/core/private_cache_folder.h"
#include "corvane/core/uuid.h"

namespace corvane::app {

HtmlPdfRenderer::HtmlPdfRenderer(std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), timeout_(timeout) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this,
          [this] { finish(std::nullopt, QStringLiteral("NATIVE.PDF.TIMED_OUT")); });
}

HtmlPdfRenderer::~HtmlPdfRenderer() {
  // The page must go before the profile it uses, and both before the folder they may still read.
  page_.reset();
  profile_.reset();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

void HtmlPdfRenderer::render(const QString& html, Done done) {
  // A second request is refused through its own callback; the running one is left untouched.
  if (done_) {
    done(std::nullopt, QStringLiteral("NATIVE.PDF.BUSY"));
    return;
  }
  done_ = std::move(done);
  // The document and its PDF wait in the user's own cache folder: in the
  // shared /tmp another user could read them.
  try {
    folder_ = core::privateTemporaryRoot() / ("html-pdf-" + core::UuidSource::random().next());
  } catch (const std::filesystem::filesystem_error&) {
    folder_.clear();
  }
  if (folder_.empty() || ::mkdir(folder_.c_str(), 0700) != 0) {
    // Clearing the path keeps finish from deleting a folder that this call did not create.
    folder_.clear();
    finish(std::nullopt, QStringLiteral("NATIVE.PDF.NO_TEMPORARY_FOLDER"));
    return;
  }
  profile_ = std::make_unique<QWebEngineProfile>();  // no storage name: off the record
  page_ = std::make_unique<QWebEnginePage>(profile_.get());
  page_->settings()->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
  page_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  const QString pdfPath = QString::fromStdString((folder_ / "document.pdf").string());

  connect(page_.get(), &QWebEnginePage::loadFinished, this, [this, pdfPath](bool ok) {
    // After finish page_ is null, so a late signal must stop here before printToPdf.
    if (!done_) return;
    if (!ok) {
      finish(std::nullopt, QStringLiteral("NATIVE.PDF.PAGE_NOT_LOADED"));
      return;
    }
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(28, 28, 28, 28),
                             QPageLayout::Point);
    page_->printToPdf(pdfPath, layout);
  });
  connect(page_.get(), &QWebEnginePage::pdfPrintingFinished, this, [this](const QString& path, bool ok) {
    if (!done_) return;
    QFile file(path);
    if (!ok || !file.open(QIODevice::ReadOnly)) {
      finish(std::nullopt, QStringLiteral("NATIVE.PDF.NOT_MADE"));
      return;
    }
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) {
      finish(std::nullopt, QStringLiteral("NATIVE.PDF.EMPTY"));
      return;
    }
    finish(std::move(bytes), {});
  });

  // Started before loading, so one time limit covers both loading and printing.
  timer_.start(timeout_);
  const QByteArray utf8 = html.toUtf8();
  // The limit counts UTF-8 bytes, not characters: 600,000 two-byte letters make 1,200,000 bytes
  // and go through the file.
  if (utf8.size() > kSetHtmlLimit) {
    // setHtml fails silently from about 1.5 MB: load the document from a file.
    const QString htmlPath = QString::fromStdString((folder_ / "document.html").string());
    QFile file(htmlPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(utf8) != utf8.size()) {
      finish(std::nullopt, QStringLiteral("NATIVE.PDF.NOT_KEPT"));
      return;
    }
    // Closing flushes the buffered text before the engine reads the file.
    file.close();
    page_->load(QUrl::fromLocalFile(htmlPath));
  } else {
    page_->setHtml(html);
  }
}

void HtmlPdfRenderer::finish(std::optional<QByteArray> pdf, const QString& error) {
  timer_.stop();
  Done done = std::move(done_);
  // A moved-from std::function has an unspecified state, so it is emptied explicitly for the busy
  // checks.
  done_ = nullptr;
  // The page goes later: this may run inside one of its own signals.
  if (page_) page_.release()->deleteLater();
  // Deferred deletions run in the order they were posted, so the page still goes before its
  // profile.
  if (profile_) profile_.release()->deleteLater();
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    folder_.clear();
  }
  // Called last, when the state is already reset, so the callback may start another rendering or
  // schedule this object's deletion.
  if (done) done(std::move(pdf), error);
}

QByteArray HtmlPdfRenderer::renderBlocking(const std::string& html, std::chrono::milliseconds timeout) {
  QCoreApplication* app = QCoreApplication::instance();
  // Waiting on the application's thread would deadlock, because the queued rendering could never
  // run there.
  if (app == nullptr || QThread::currentThread() == app->thread()) {
    throw PdfRenderError("HTML to PDF must be asked from a worker thread");
  }
  // Shared because std::promise cannot be copied, while the std::function callback needs copyable
  // captures.
  auto promise = std::make_shared<std::promise<std::pair<std::optional<QByteArray>, QString>>>();
  auto result = promise->get_future();
  QMetaObject::invokeMethod(
      app,
      [html, timeout, promise] {
        auto* renderer = new HtmlPdfRenderer(timeout);
        renderer->render(QString::fromStdString(html), [renderer, promise](std::optional<QByteArray> pdf, QString error) {
          promise->set_value({std::move(pdf), std::move(error)});
          renderer->deleteLater();
        });
      },
      Qt::QueuedConnection);
  auto [pdf, error] = result.get();
  if (!pdf) throw PdfRenderError(error.toStdString());
  return *pdf;
}

}  // namespace corvane::app

// The entry the application resolves once it has loaded this library.
extern "C" Q_DECL_EXPORT bool corvane_render_html_pdf(const std::string& html, long long timeoutMs, QByteArray& pdf,
                                                      QString& error) {
  // Turns exceptions into a false result with their text; pdf is assigned only on success.
  try {
    pdf = corvane::app::HtmlPdfRenderer::renderBlocking(html, std::chrono::milliseconds(timeoutMs));
    return true;
  } catch (const std::exception& failure) {
    error = QString::fromStdString(failure.what());
    return false;
  }
}
// Breaks the build if this signature drifts from the type declared for the entry.
static_assert(std::is_same_v<decltype(&corvane_render_html_pdf), corvane::app::RenderHtmlPdfEntry>);
