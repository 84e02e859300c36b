/*
 * Checks the export format, then does the slow work on one jthread per request and posts the
 * outcome back to the controller. The worker gets copies of everything it needs and touches the
 * controller only inside the posted callback. A successful run clears the notice before it emits
 * readyToSave; saveTo is a separate, blocking step for the destination picked afterwards. Finished
 * workers stay in threads_, guarded by threadsMutex_, until the destructor takes them.
 */
#include "rendering/export_controller.h"

#include <QPointer>

#include "chatmodel/text_source.h"
#include "corvane/foundation/file_failure.h"
#include "ui/background_jobs.h"

namespace corvane::rendering {

namespace fs = std::filesystem;

ExportController::ExportController(ExportServices services, ExportContext context, UrlOpener& opener, QObject* parent)
    : QObject(parent), services_(std::move(services)), context_(std::move(context)), opener_(&opener) {}

ExportController::~ExportController() {
  // Lives outside the locked block, so the joins happen after the mutex is released.
  std::vector<std::jthread> threads;
  {
    std::lock_guard lock(threadsMutex_);
    threads.swap(threads_);
  }
  // Joined here: a running export finishes its current call first.
}

void ExportController::start(const QString& response, const QString& format, bool includeHeaders,
                             const QString& suggestedName) {
  const auto& texts = chatmodel::TextSource::shared();
  const auto parsed = exportFormat(format.toStdString());
  // An unknown format ends here with the error notice; no thread is started and GENERATING is
  // never shown.
  if (!parsed) {
    emit noticeChanged(QString::fromStdString(texts.text("DOCUMENT_EXPORT.ERROR")));
    return;
  }
  emit noticeChanged(QString::fromStdString(texts.text("DOCUMENT_EXPORT.GENERATING")));
  QPointer<ExportController> self(this);
  std::lock_guard lock(threadsMutex_);
  threads_.emplace_back([self, services = services_, context = context_, text = response.toStdString(),
                         format = *parsed, includeHeaders, suggestedName](std::stop_token stop) {
    QString file;
    QString failure;
    try {
      file = QString::fromStdString(exportResponse(text, format, includeHeaders, context, services).string());
    } catch (const std::exception& error) {
      // Said in the app's own words: a backend's text never reaches the notice.
      failure = QString::fromStdString(
          foundation::nativeFailureLine(chatmodel::TextSource::shared().text("DOCUMENT_EXPORT.ERROR"), error));
    }
    // Tested only once exportResponse has returned or thrown, so a stop request does not cut an
    // export short; it just drops the result.
    if (stop.stop_requested()) return;
    // The guard is read on the GUI thread only.
    app::postGuarded(self, [file, failure, suggestedName](ExportController& controller) {
      if (!failure.isEmpty()) {
        emit controller.noticeChanged(failure);
        return;
      }
      emit controller.noticeChanged({});
      emit controller.readyToSave(file, suggestedName);
    });
  });
}

bool ExportController::saveTo(const QString& localFile, const QUrl& destination) {
  if (!destination.isLocalFile()) return false;
  const fs::path target = destination.toLocalFile().toStdString();
  std::error_code error;
  // Removing first replaces a symbolic link at the destination itself, where an overwriting copy
  // would write to the file it points to.
  fs::remove(target, error);  // a failure shows in the copy
  if (!fs::copy_file(localFile.toStdString(), target, fs::copy_options::overwrite_existing, error) || error) {
    return false;
  }
  opener_->open(QUrl::fromLocalFile(QString::fromStdString(target.string())));
  return true;
}

}  // namespace corvane::rendering
