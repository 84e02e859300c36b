// The export of the transcription model: the selected transcript (or its
// minutes) as a Word or PDF document to a chosen file or to a file of the
// model's own, the name and place the save dialog suggests, and the copy
// saved where the user chose.
#include "recording/transcription_model.h"

#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include "corvane/core/uuid.h"
#include "corvane/foundation/private_cache_folder.h"
#include "recording/transcription_shared.h"
#include "ui/background_jobs.h"

namespace corvane::recording_app {

namespace {

using foundation::RecordFields;

}  // namespace

void TranscriptionModel::exportTranscript(bool minutes, const QString& format, bool includeHeaders,
                                          const QString& destination) {
  const recording::TranscriptRecord* selected = selectedRecord();
  if (selected == nullptr || isBusy()) return;
  const std::string content = minutes ? selected->minutes : selected->text;
  if (trimmed(content).empty()) return notify("FEATURES.TRANSCRIPTIE.NO_CONTENT_TO_EXPORT", false);
  exporting_ = true;
  Q_EMIT stateChanged();
  QPointer<TranscriptionModel> self(this);
  const QUrl url(destination);
  const QString path = url.isLocalFile() ? url.toLocalFile() : destination;
  jobs_.start([self, cloud = &cloud_, id = selected->id, content, minutes, format = format.toStdString(), includeHeaders,
               school = services_.schoolId, destination = std::filesystem::path(path.toStdString())](
                  std::stop_token stop) {
    bool ok = false;
    try {
      cloud->exportText(content, format, includeHeaders, school, destination, stop);
      ok = true;
      if (!minutes) {
        try {
          RecordFields fields{{"id", id}, {"exportedAt", std::chrono::system_clock::now()}, {"status", "exported"}};
          if (format == "pdf") fields["exportedToPdf"] = true;
          cloud->upsertTranscript(id, fields);
        } catch (const std::exception&) {
        }
      }
    } catch (const std::exception&) {
    }
    app::postGuarded(self, [ok, destination](TranscriptionModel& m) {
      m.exporting_ = false;
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.EXPORT_SUCCESS" : "FEATURES.TRANSCRIPTIE.EXPORT_ERROR", !ok);
      Q_EMIT m.stateChanged();
      if (ok) Q_EMIT m.exported(QString::fromStdString(destination.string()));
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::exportForSaving(bool minutes, const QString& format, bool includeHeaders) {
  // The clear document waits in the user's private temporary folder, in a
  // folder of its own (0700) that the next export replaces.
  std::filesystem::path folder;
  try {
    folder = foundation::privateTemporaryRoot() / "transcript-export";
  } catch (const std::exception&) {
    return notify("FEATURES.TRANSCRIPTIE.EXPORT_ERROR", true);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (!made) std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, made);
  if (made) return notify("FEATURES.TRANSCRIPTIE.EXPORT_ERROR", true);
  savingExportFolder_ = folder;
  const std::filesystem::path file =
      folder / (core::randomUuid() + (format == QStringLiteral("pdf") ? ".pdf" : ".docx"));
  exportTranscript(minutes, format, includeHeaders, QString::fromStdString(file.string()));
}

QString TranscriptionModel::suggestedExportName(const QString& exportedPath) const {
  const QFileInfo exported(exportedPath);
  const recording::TranscriptRecord* selected = selectedRecord();
  QString name = selected != nullptr ? displayTitle(*selected) : exported.completeBaseName();
  name.replace(QLatin1Char('/'), QLatin1Char('-'));
  return name + QLatin1Char('.') + exported.suffix();
}

QUrl TranscriptionModel::suggestedExportUrl(const QString& exportedPath) const {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
  return QUrl::fromLocalFile(folder + QLatin1Char('/') + suggestedExportName(exportedPath));
}

bool TranscriptionModel::saveExportedFile(const QString& exportedPath, const QString& destination) {
  const QUrl url(destination);
  const std::filesystem::path target((url.isLocalFile() ? url.toLocalFile() : destination).toStdString());
  // Copied beside the target under a hidden part name and renamed over it:
  // what stood there is replaced only by a whole copy, and stays when the
  // copy fails.
  const std::filesystem::path partial =
      target.parent_path() / ("." + target.filename().string() + "." + core::randomUuid() + ".part");
  std::error_code error;
  std::filesystem::copy_file(exportedPath.toStdString(), partial, error);
  if (!error) std::filesystem::rename(partial, target, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(partial, ignored);
    notify("FEATURES.TRANSCRIPTIE.EXPORT_ERROR", true);
    return false;
  }
  return true;
}

}  // namespace corvane::recording_app
