#pragma once

#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <QObject>
#include <QString>
#include <QUrl>

#include "rendering/document_export.h"
#include "rendering/url_opener.h"

namespace corvane::rendering {

// Runs an answer's export off the GUI thread and hands the document to a
// save dialog that proposes the export's suggested name. Progress and
// failures go to `noticeChanged` as the workspace notice texts. Owns its
// worker threads and ends them when it goes.
class ExportController : public QObject {
  Q_OBJECT

 public:
  ExportController(ExportServices services, ExportContext context, UrlOpener& opener = UrlOpener::system(),
                   QObject* parent = nullptr);
  ~ExportController() override;

  Q_INVOKABLE void start(const QString& response, const QString& format, bool includeHeaders,
                         const QString& suggestedName);
  // The user chose where to keep the document: replaces what is there,
  // copies it and opens the copy. False when the copy failed.
  Q_INVOKABLE bool saveTo(const QString& localFile, const QUrl& destination);
  // Where saved copies open from now on (the desktop's by default).
  void setOpener(UrlOpener& opener) { opener_ = &opener; }

 Q_SIGNALS:
  // A text to show in the workspace notice; empty hides it.
  void noticeChanged(const QString& text);
  // The document is ready: offer a save dialog proposing `suggestedName`.
  void readyToSave(const QString& localFile, const QString& suggestedName);

 private:
  ExportServices services_;
  ExportContext context_;
  UrlOpener* opener_;
  std::mutex threadsMutex_;
  std::vector<std::jthread> threads_;
};

}  // namespace corvane::rendering
