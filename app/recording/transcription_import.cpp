// What the transcription model takes in besides the microphone: a local
// audio file imported as a recording (checked, copied, its length read,
// then uploaded), the user's audio and video files of the file library, and
// a transcript made from the transcription of such a file.
#include "recording/transcription_model.h"

#include <QPointer>
#include <QUrl>

#include <cmath>

#include "composer/transcript_text.h"
#include "corvane/core/uuid.h"
#include "corvane/recording/audio_import.h"
#include "recording/transcription_shared.h"
#include "ui/background_jobs.h"

namespace corvane::recording_app {

namespace {

using recording::LocalRecording;
using recording::RecordingStatus;
using foundation::RecordFields;

// What the user is told of a file refused as it is, or as it turned out
// while it was copied.
constexpr const char* kUnsupportedFile = "NATIVE.TRANSCRIPTION.UNSUPPORTED_FILE";
// Used for a file over the limit at the pick and for one the store found too large while copying.
constexpr const char* kFileTooLarge = "DESKTOP_LOCAL_RECORDING.MAX_LENGTH_REACHED";

// A file address by its bytes: a name that is not UTF-8 (as a drop hands
// it over, percent-encoded) names the same file on the disk.
std::filesystem::path transcriptionImportPath(const QString& file) {
  const QUrl url(file);
  // A plain path such as /tmp/a.wav has no file scheme, so it is taken as it stands, without
  // percent-decoding: a % in it is part of the name.
  if (!url.isLocalFile()) return file.toStdString();
  if (!url.host().isEmpty()) return url.toLocalFile().toStdString();
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

}  // namespace

// Returns true when the file is refused, with the notice already set; callers then only have to
// stop. Any other verdict passes without a notice.
bool TranscriptionModel::noticeImportRefusal(const recording::ImportCandidate& candidate) {
  if (candidate.verdict == recording::ImportCandidate::Verdict::unsupported) {
    notify(kUnsupportedFile, true);
    return true;
  }
  if (candidate.verdict == recording::ImportCandidate::Verdict::tooLarge) {
    notify(kFileTooLarge, true);
    return true;
  }
  return false;
}

// Checks a file without importing it; a refusal sets the notice. importAudioFile examines the file
// again itself, so this call is not a precondition for it.
bool TranscriptionModel::acceptsAudioFile(const QString& file) {
  return !noticeImportRefusal(recording::examineImport(transcriptionImportPath(file)));
}

// The import runs in stages: examine the file, copy it into the store in a job, find its length,
// then finishImport creates the transcript document and starts the upload. The id stays in busy_
// until a stage fails or finishImport is done.
void TranscriptionModel::importAudioFile(const QString& file, const QString& context, const QString& keywords) {
  if (isBusy()) return;
  const std::filesystem::path path = transcriptionImportPath(file);
  const recording::ImportCandidate candidate = recording::examineImport(path);
  if (noticeImportRefusal(candidate)) return;
  // The choice is remembered only after the checks, so a refused file leaves the previous context
  // and keywords as they were.
  lastContext_ = context.toStdString();
  lastKeywords_ = keywords.trimmed();
  Q_EMIT lastChoiceChanged();

  LocalRecording r;
  // This one id ties everything together: the local recording, its mark in busy_, the transcript
  // document and the selection made at the end.
  r.id = core::randomUuid();
  r.projectId = services_.projectId;
  r.uid = services_.context.uid;
  r.tenant = services_.context.tenant.tenant;
  r.title = "Transcriptie " + candidate.importedName;
  r.context = lastContext_;
  // The prompt keeps at most 4000 UTF-16 units of the keywords, while lastKeywords_ above keeps
  // them at full length.
  r.contextPrompt = keywords.trimmed().left(4000).toStdString();
  r.language = recordingLanguage();
  r.startedAt = recording::nowMilliseconds();
  r.updatedAt = r.startedAt;
  // An imported file has no recording session, so start, update and stop share the moment of the
  // import and the status is stopped from the outset.
  r.stoppedAt = r.startedAt;
  r.byteCount = candidate.size;
  r.maxBytes = recording::kImportMaxBytes;
  r.status = RecordingStatus::stopped;
  r.importedName = candidate.importedName;
  r.importedExtension = candidate.extension;
  // The import's own run: nothing uploads it before its copy is complete.
  busy_.insert(r.id);
  noteTranscribing();
  QPointer<TranscriptionModel> self(this);
  // The record and path are copied into the job. The store is passed by address, and the model
  // itself is reached only through the QPointer, as it may be gone when the copy ends.
  jobs_.start([self, r, path, store = &store_](std::stop_token) {
    std::optional<LocalRecording> stored;
    // The file may have changed since it was examined: what it became is
    // said as a refusal at the pick would have said it.
    const char* refusal = "FEATURES.TRANSCRIPTIE.SELECT_FILE_ERROR";
    // Two store errors get their own text; any other failure keeps the general one. In each of
    // these cases stored stays empty, which is what the posted lambda tests.
    try {
      stored = recording::storeImport(*store, r, path);
    } catch (const recording::RecordingStoreError& e) {
      if (e.code() == recording::RecordingStoreErrorCode::tooLarge) refusal = kFileTooLarge;
      if (e.code() == recording::RecordingStoreErrorCode::invalid) refusal = kUnsupportedFile;
    } catch (const std::exception&) {
    }
    app::postGuarded(self, [r, stored, refusal](TranscriptionModel& m) {
      // finishImport will not run on this path, so the busy mark set above must be taken back
      // here, or the recording would stay marked as running.
      if (!stored) {
        m.busy_.erase(r.id);
        m.noteTranscribing();
        m.refreshLocal();
        m.notify(refusal, true);
        Q_EMIT m.workFinished();
        return;
      }
      // The store already found the length, or there is no reader to ask: the import goes straight
      // on.
      if (stored->importedDuration || !m.services_.mediaDuration) return m.finishImport(*stored);
      // Another format: the media framework reads its length.
      std::filesystem::path copy;
      try {
        // The copy lies in the recording's own folder under a fixed name plus the extension, for
        // example source.mp4. validateID can throw; the import then goes on without a length
        // instead of failing.
        copy = m.store_.validateID(r.id) / ("source." + *r.importedExtension);
      } catch (const std::exception&) {
        return m.finishImport(*stored);
      }
      // The answer may come after this lambda has returned, so the callback carries its own copy
      // of the record and its own guard on the model.
      m.services_.mediaDuration(copy, [self = QPointer<TranscriptionModel>(&m), stored = *stored](std::optional<double> seconds) mutable {
        if (!self) return;
        // No answer, NaN or infinity leaves the length unset. The import still goes on, and the
        // document then gets a duration of 0.
        if (seconds && std::isfinite(*seconds)) stored.importedDuration = *seconds;
        self->finishImport(std::move(stored));
      });
    });
  });
}

// The last stage: the manifest gets the length, the transcript document is created with an empty
// text, and only then does the upload start, so that the selected transcript has a document from
// the beginning.
void TranscriptionModel::finishImport(LocalRecording r) {
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, r, cloud = &cloud_, store = &store_](std::stop_token) {
    bool ok = true;
    try {
      if (r.importedDuration) store->writeManifest(r);
      // The document takes the recording's id. Its duration is rounded to whole seconds: 61.5
      // becomes 62, and a missing length becomes 0.
      cloud->createTranscriptDocument(
          r.id, RecordFields{{"id", r.id},
                             {"userId", r.uid},
                             {"title", r.title},
                             {"text", ""},
                             {"duration", static_cast<double>(std::llround(r.importedDuration.value_or(0)))},
                             {"status", "completed"}});
    } catch (const std::exception&) {
      ok = false;
      // If the manifest or the document could not be written, the local copy is removed, so that
      // no recording stays behind without a transcript. An error during the removal is swallowed;
      // the user is told of the failed import either way.
      try {
        store->remove(r.id);
      } catch (const std::exception&) {
      }
    }
    app::postGuarded(self, [id = r.id, ok](TranscriptionModel& m) {
      // The import's mark must be gone before uploadLocalRecording is called below, because from
      // there on the upload is a run of its own.
      m.busy_.erase(id);
      m.noteTranscribing();
      if (!ok) {
        m.refreshLocal();
        m.notify("FEATURES.TRANSCRIPTIE.SELECT_FILE_ERROR", true);
        // workFinished is emitted here only for a failure; after a success the work goes on in the
        // upload.
        Q_EMIT m.workFinished();
        return;
      }
      m.setSelection(QString::fromStdString(id));
      m.setTab(QStringLiteral("transcript"));
      m.refreshLocal();
      m.uploadLocalRecording(QString::fromStdString(id));
    });
  });
}

// The rows are not kept in the model: they travel with the signal, and each call lists the files
// anew. The dates are written in the posted lambda, because dateLocale needs the model.
void TranscriptionModel::loadCloudAudioFiles() {
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_](std::stop_token stop) {
    const auto files = cloud->listCloudAudioFiles(stop);
    app::postGuarded(self, [files](TranscriptionModel& m) {
      QVariantList rows;
      for (const auto& f : files) {
        QVariantMap row;
        row["id"] = QString::fromStdString(f.id);
        row["name"] = QString::fromStdString(f.name);
        row["status"] = QString::fromStdString(f.status);
        row["hasTranscript"] = f.hasTranscript;
        row["dateText"] = f.date ? dateText(*f.date, m.dateLocale()) : QString();
        rows.append(row);
      }
      Q_EMIT m.cloudAudioFilesLoaded(rows);
    });
  });
}

// Makes a new transcript from a file that was transcribed before. There are three outcomes: a
// created document, which is selected; segments that could not be saved; or no segments at all.
// Each ends with a notice and workFinished.
void TranscriptionModel::loadTranscription(const QString& fileId, const QString& name) {
  if (isBusy() || fileId.isEmpty()) return;
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, fileId = fileId.toStdString(), name = name.toStdString(),
               wait = services_.rawSegmentsWait, uid = services_.context.uid](std::stop_token stop) {
    backend::DocumentData data = cloud->readFileRecord(fileId, stop);
    // A missing key and a value that is not a true boolean both count as not set.
    const auto flag = [&](std::string_view key) {
      const auto it = data.find(key);
      return it != data.end() && it->second.boolValue() == true;
    };
    const auto status = data.find("status");
    // Either mark is enough to treat the file as still being processed: the status text or the
    // separate flag.
    const bool pending = (status != data.end() && status->second.stringValue() != nullptr &&
                          *status->second.stringValue() == "verwerken") ||
                         flag("wachtOpVerwerking");
    // The record is read again only when the wait reports success, because the data in hand dates
    // from before the segments. An empty second read does not overwrite the first, so its title
    // and duration are not lost.
    if (pending && cloud->waitForRawSegments(fileId, stop, wait)) {
      backend::DocumentData again = cloud->readFileRecord(fileId, stop);
      if (!again.empty()) data = std::move(again);
    }
    const auto segments = recording::rawSegmentsOf(data);
    std::optional<std::string> createdId;
    std::string title = name;
    bool failed = false;
    if (!segments.empty()) {
      // The file name kept in the record takes precedence over the name the caller passed.
      if (const auto it = data.find("file"); it != data.end() && it->second.stringValue() != nullptr) {
        title = *it->second.stringValue();
      }
      // The length sits one level down, under "transcription"; where either level is missing or
      // not a number it stays 0.
      double duration = 0;
      if (const auto it = data.find("transcription"); it != data.end()) {
        if (const auto* d = it->second.member("duration")) duration = d->numberValue().value_or(0);
      }
      const std::string text = composer::transcriptText(backend::DocumentValue(segments).toJSON());
      const std::string id = core::randomUuid();
      try {
        cloud->createTranscriptDocument(id, RecordFields{{"id", id},
                                                         {"userId", uid},
                                                         {"title", "Transcriptie " + title},
                                                         {"text", text},
                                                         {"duration", duration},
                                                         {"status", "completed"}});
        // Set only once the document has been created, so a failed write never leads to selecting
        // an id that does not exist.
        createdId = id;
      } catch (const std::exception&) {
        failed = true;
      }
    }
    app::postGuarded(self, [createdId, title, failed](TranscriptionModel& m) {
      if (createdId) {
        m.setSelection(QString::fromStdString(*createdId));
        m.setTab(QStringLiteral("transcript"));
        // This text needs the file name filled in, which notify cannot do, so the text source is
        // called directly. Without one, the notice is the bare title.
        m.notifyText(m.services_.texts ? m.services_.texts("FEATURES.TRANSCRIPTIE.TRANSCRIPTION_LOADED",
                                                           {{"filename", title}})
                                       : title,
                     false);
      } else if (failed) {
        m.notify("FEATURES.TRANSCRIPTIE.SELECT_FILE_ERROR", true);
      } else {
        // Finding no segments is not treated as an error: nothing failed, there was just nothing
        // to load.
        m.notify("FEATURES.TRANSCRIPTIE.NO_TRANSCRIPTION_FOUND", false);
      }
      Q_EMIT m.workFinished();
    });
  });
}

}  // namespace corvane::recording_app
