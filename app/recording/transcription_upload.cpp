// The local recordings of the transcription model and their road to a
// transcript: the list rows with their status and progress, what an upload
// lacked, one upload or processing run per recording id (convert, upload,
// link, transcribe, complete) for the recording's owner only, the quiet
// watch of a recording left in processing, retry and delete.
#include "recording/transcription_model.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "corvane/foundation/cloud_only_callables.h"
#include "recording/transcription_shared.h"
#include "ui/background_jobs.h"

namespace corvane::recording_app {

namespace {

using recording::LocalRecording;
using recording::RecordingFailure;
using recording::RecordingStatus;
using foundation::RecordFields;

// The key of the notice that markFailed shows. The return after the switch answers for a value
// that is none of the enumerators, with the upload text.
std::string_view failureKey(RecordingFailure failure) {
  switch (failure) {
    case RecordingFailure::conversion: return "DESKTOP_LOCAL_RECORDING.CONVERSION_FAILED";
    case RecordingFailure::upload: return "DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED";
    case RecordingFailure::processing: return "DESKTOP_LOCAL_RECORDING.PROCESSING_FAILED";
  }
  return "DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED";
}

// The phase as the list row's "phase" string; a value outside the enumerators reads as processing.
std::string phaseName(TranscriptionModel::Progress::Phase phase) {
  switch (phase) {
    case TranscriptionModel::Progress::Phase::converting: return "converting";
    case TranscriptionModel::Progress::Phase::uploading: return "uploading";
    case TranscriptionModel::Progress::Phase::processing: return "processing";
  }
  return "processing";
}

// The order decides. An error comes first because a failed transcription keeps the status
// processing and would otherwise read as still running. Uploading without an error means a run
// that never reached its end, so it reads as interrupted; while a run is going, the row's
// progressText tells the rest. The recovered text is left for recordings that none of the earlier
// lines caught.
std::string_view localStatusKey(const LocalRecording& r) {
  if (r.lastError == RecordingFailure::conversion) return "DESKTOP_LOCAL_RECORDING.STATUS_CONVERSION_FAILED";
  if (r.lastError == RecordingFailure::upload) return "DESKTOP_LOCAL_RECORDING.STATUS_UPLOAD_FAILED";
  if (r.lastError == RecordingFailure::processing) return "DESKTOP_LOCAL_RECORDING.STATUS_PROCESSING_FAILED";
  if (r.status == RecordingStatus::uploading) return "DESKTOP_LOCAL_RECORDING.STATUS_UPLOAD_INTERRUPTED";
  if (r.status == RecordingStatus::processing) return "DESKTOP_LOCAL_RECORDING.STATUS_PROCESSING";
  if (r.status == RecordingStatus::done && r.uploadedShort()) return "DESKTOP_LOCAL_RECORDING.STATUS_DONE_SHORT";
  if (r.recovered == true) return "DESKTOP_LOCAL_RECORDING.STATUS_RECOVERED";
  return "DESKTOP_LOCAL_RECORDING.STATUS_STOPPED";
}

// A failed conversion or upload is put back to stopped with its error kept, so the error has to be
// asked first: only a stopped recording without one is offered as new work.
std::string_view localActionKey(const LocalRecording& r) {
  if (r.lastError) return "DESKTOP_LOCAL_RECORDING.RETRY";
  if (r.status == RecordingStatus::stopped) return "DESKTOP_LOCAL_RECORDING.PROCESS";
  return "DESKTOP_LOCAL_RECORDING.RETRY";
}

}  // namespace

// Hands out a copy, so the caller's value stays valid when a later update or finishRun changes the
// map.
std::optional<TranscriptionModel::Progress> TranscriptionModel::progressOf(const std::string& id) const {
  const auto it = progress_.find(id);
  if (it == progress_.end()) return std::nullopt;
  return it->second;
}

// Builds the rows afresh from local_ and the run state in progress_, busy_ and needsCloud_. A
// change to one of these shows only after localChanged, which is why the methods below emit it or
// call refreshLocal.
QVariantList TranscriptionModel::localRecordings() const {
  QVariantList rows;
  const QLocale locale = dateLocale();
  const std::string query = lowered(trimmed(search_.toStdString()));
  for (const LocalRecording& r : local_) {
    // The recording being made right now is not listed.
    if (activeRecordingID_ && *activeRecordingID_ == r.id) continue;
    // Built before the filter because the search runs over this shown text; without a text service
    // it is empty and only the imported name can match.
    const std::string details =
        services_.texts ? services_.texts("DESKTOP_LOCAL_RECORDING.DETAILS",
                                          {{"date", dateText(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(r.startedAt)),
                                                            locale)
                                                        .toStdString()},
                                           {"duration", clockText(r.durationSeconds())},
                                           {"size", sizeText(static_cast<double>(r.byteCount)).toStdString()}})
                        : std::string();
    if (!query.empty() && lowered(details).find(query) == std::string::npos &&
        lowered(r.importedName.value_or("")).find(query) == std::string::npos) {
      continue;
    }
    QVariantMap row;
    row["details"] = QString::fromStdString(details);
    row["lossText"] = lossText(r);
    // The cloud-only text replaces the status only while the last error is a processing one. An id
    // stays in needsCloud_ after a failure, so without the first test a later upload error would
    // be hidden behind it.
    row["statusText"] = QString::fromStdString(lookup(
        r.lastError == RecordingFailure::processing && needsCloud_.count(r.id) > 0 ? foundation::kNeedsCloudBackendKey
                                                                                   : localStatusKey(r)));
    row["actionText"] = QString::fromStdString(lookup(localActionKey(r)));
    // Done (kept only because its upload lacked audio): nothing to send again.
    row["canRetry"] = r.status != RecordingStatus::done;
    row["importedName"] = QString::fromStdString(r.importedName.value_or(""));
    // Also true without a run in this model, when the manifest was left in uploading or processing
    // with no error. "busy" below is narrower: a run holds the id.
    row["processing"] = progress_.count(r.id) > 0 ||
                        ((r.status == RecordingStatus::uploading || r.status == RecordingStatus::processing) &&
                         !r.lastError);
    row["id"] = QString::fromStdString(r.id);
    row["title"] = QString::fromStdString(r.title);
    row["status"] = QString::fromStdString(std::string(recording::rawValue(r.status)));
    row["seconds"] = r.durationSeconds();
    row["bytes"] = static_cast<double>(r.byteCount);
    row["recovered"] = r.recovered.value_or(false);
    row["lastError"] = r.lastError ? QString::fromStdString(std::string(recording::rawValue(*r.lastError))) : QString();
    row["busy"] = busy_.count(r.id) > 0;
    if (const auto p = progressOf(r.id)) {
      row["phase"] = QString::fromStdString(phaseName(p->phase));
      // An invalid QVariant stands for a phase without a known share, as processing has.
      row["progress"] = p->value ? QVariant(*p->value) : QVariant();
      std::string text;
      switch (p->phase) {
        case Progress::Phase::converting: text = lookup("DESKTOP_LOCAL_RECORDING.CONVERTING"); break;
        case Progress::Phase::uploading:
          // A share of 0.426 gives 42.6 and is shown as 43 percent; a missing share counts as 0.
          text = services_.texts ? services_.texts("DESKTOP_LOCAL_RECORDING.UPLOADING",
                                                   {{"percent", std::to_string(std::llround(100 * p->value.value_or(0)))}})
                                 : std::string();
          break;
        case Progress::Phase::processing: text = lookup("DESKTOP_LOCAL_RECORDING.PROCESSING"); break;
      }
      row["progressText"] = QString::fromStdString(text);
    }
    rows.append(row);
  }
  return rows;
}

// Empty when nothing is missing or no text service is set. Reading lostBytes relies on
// uploadedShort() being true only when it holds a value.
QString TranscriptionModel::lossText(const LocalRecording& r) const {
  if (!r.uploadedShort() || !services_.texts) return {};
  const std::uint64_t lost = *r.lostBytes;
  // An imported file's bytes are not turned into a length, so its loss is told as a size.
  if (r.importedExtension) {
    return QString::fromStdString(services_.texts(
        "DESKTOP_LOCAL_RECORDING.UPLOADED_SHORT_IMPORT", {{"lost", sizeText(static_cast<double>(lost)).toStdString()}}));
  }
  // Two bytes for each sample. At a rate of 16000 that is 32000 bytes a second: of 3200000 counted
  // bytes, 320000 lost read as "0:10" and the 2880000 kept as "1:30". The lower bound of 1 keeps a
  // zero or negative rate from dividing by zero or turning the sign.
  const double perSecond = 2.0 * static_cast<double>(std::max<std::int64_t>(r.sampleRate, 1));
  // Only bytes up to maxBytes count as kept or lost.
  const std::uint64_t counted = std::min(r.byteCount, r.maxBytes);
  // The values are unsigned, so a loss larger than the count would wrap to a huge number; it gives
  // 0 instead.
  const std::uint64_t kept = counted > lost ? counted - lost : 0;
  return QString::fromStdString(services_.texts(
      "DESKTOP_LOCAL_RECORDING.UPLOADED_SHORT",
      {{"lost", clockText(static_cast<double>(lost) / perSecond)}, {"kept", clockText(static_cast<double>(kept) / perSecond)}}));
}

bool TranscriptionModel::ownsRecording(const LocalRecording& r) const { return ownerCheck(r)(); }

// Compares tenant and uid once, here, and returns a check that asks ownerSignedIn anew at every
// call. It holds copies and no pointer to the model, so a background job can carry it along and
// ask again before each cloud write. Without an ownerSignedIn function the answer is false.
std::function<bool()> TranscriptionModel::ownerCheck(const LocalRecording& r) const {
  const bool sameContext = r.tenant == services_.context.tenant.tenant && r.uid == services_.context.uid;
  return [signedIn = services_.ownerSignedIn, sameContext] { return sameContext && signedIn && signedIn(); };
}

// Publishes the ids that are in a run or under watch. An id can be in both sets, as when a watch
// saves its transcript, and is listed once. Sorting makes the comparison independent of set order,
// so the signal goes out only on a real change. Call it after each change to busy_ or watched_.
void TranscriptionModel::noteTranscribing() {
  QStringList ids;
  for (const auto* set : {&busy_, &watched_})
    for (const std::string& id : *set)
      if (!ids.contains(QString::fromStdString(id))) ids.push_back(QString::fromStdString(id));
  ids.sort();
  if (ids == transcribing_) return;
  transcribing_ = std::move(ids);
  Q_EMIT transcribingChanged();
}

// Reads the list from the store again, so a manifest change must be written before this call to
// show. It then starts a watch for each owned recording in processing that has a file id and is
// neither in a run nor watched already.
void TranscriptionModel::refreshLocal() {
  local_ = store_.list(services_.context.uid, services_.context.tenant.tenant);
  Q_EMIT localChanged();
  for (const LocalRecording& r : local_) {
    if (r.status != RecordingStatus::processing || !r.fileId || busy_.count(r.id) || watched_.count(r.id)) continue;
    // Only for its owner: a watch could not complete it for anyone else.
    if (!ownsRecording(r)) continue;
    // Entered before the job starts, so that another refresh does not start a second watch for the
    // same recording.
    watched_.insert(r.id);
    noteTranscribing();
    watchProcessing(r);
  }
}

// Works in two jobs with a step on the model between them: wait for the text, claim the recording,
// then save the transcript. The jobs carry their own copy of the recording because local_ is
// replaced on each refresh, and a plain pointer to cloud_, which must outlive them.
void TranscriptionModel::watchProcessing(const LocalRecording& r) {
  // A recording left in processing (a restart, a failed run): its file
  // record is watched quietly; an error status does not end the watch.
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, r, cloud = &cloud_, wait = services_.transcriptWait](std::stop_token stop) {
    std::optional<std::string> text;
    try {
      text = cloud->waitForTranscript(*r.fileId, false, true, stop, wait);
    } catch (const std::exception&) {
    }
    app::postGuarded(self, [r, text](TranscriptionModel& m) {
      // No text came, or the user started a run for this recording during the wait; that run then
      // saves the transcript and the watch steps back. Nothing is refreshed here, so a new watch
      // begins only with the next refreshLocal.
      if (!text || m.busy_.count(r.id)) {
        m.watched_.erase(r.id);
        m.noteTranscribing();
        return;
      }
      // From here the id is in busy_ as well, which makes uploadLocalRecording and
      // deleteLocalRecording refuse it while the transcript is being saved.
      m.busy_.insert(r.id);
      m.noteTranscribing();
      m.jobs_.start([self = QPointer<TranscriptionModel>(&m), r, text = *text, cloud = &m.cloud_,
                     owned = m.ownerCheck(r)](std::stop_token) {
        bool saved = false;
        try {
          // Another user or tenant signed in meanwhile: their transcripts
          // get nothing of this one.
          if (!owned()) throw recording::RecordingStoreError(recording::RecordingStoreErrorCode::invalid, "not owned");
          cloud->upsertTranscript(r.id, RecordFields{{"id", r.id},
                                                     {"text", text},
                                                     {"status", "completed"},
                                                     {"duration", std::round(r.durationSeconds())}});
          saved = true;
        } catch (const std::exception&) {
        }
        app::postGuarded(self, [r, saved](TranscriptionModel& owner) {
          // Must leave watched_ before finishRun refreshes the list. After a failed save the
          // manifest still says processing, and refreshLocal takes up the watch again only for an
          // id that is not in the set.
          owner.watched_.erase(r.id);
          owner.noteTranscribing();
          // Asked once more because the user can change between the save and this step.
          if (saved && owner.ownsRecording(r)) {
            owner.completeTranscription(r);
          } else {
            owner.finishRun(r.id);
          }
        });
      });
    });
  });
}

// Ends a run whose transcript is in the cloud. The manifest is written first, so if the removal
// fails or is not due, the stored recording already says done and its row offers no retry.
void TranscriptionModel::completeTranscription(LocalRecording r) {
  r.status = RecordingStatus::done;
  r.transcriptSaved = true;
  try {
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
  // Judged from the copy in memory, so a failed manifest write does not hold back the removal.
  if (r.isCompleted()) {
    try {
      store_.remove(r.id);
    } catch (const std::exception&) {
    }
  }
  finishRun(r.id);
}

// The end that every run must reach, or its id stays in busy_ and can be neither retried nor
// deleted. The id leaves busy_ and progress_ before the refresh: the rows then show no old
// progress, and refreshLocal can watch a recording that is still in processing.
void TranscriptionModel::finishRun(const std::string& id) {
  busy_.erase(id);
  noteTranscribing();
  progress_.erase(id);
  refreshLocal();
  Q_EMIT workFinished();
}

// Without a status the recorded one stays. Upload and conversion failures pass stopped; a
// processing failure passes none, so the recording remains in processing and the next refresh
// watches it. The user is told even when the manifest cannot be written. The caller still has to
// call finishRun.
void TranscriptionModel::markFailed(LocalRecording r, RecordingFailure failure,
                                    std::optional<RecordingStatus> status) {
  r.lastError = failure;
  if (status) r.status = *status;
  try {
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
  notify(failureKey(failure), true);
}

// True when a run has started, false when it was refused or could not begin. A recording under
// watch may be started: the watch sees the busy id when its wait ends and gives way.
bool TranscriptionModel::uploadLocalRecording(const QString& qid) {
  const std::string id = qid.toStdString();
  if (busy_.count(id) || activeRecordingID_ == id) return false;
  // Claimed before anything else, so a second press is refused; each early return below gives the
  // claim back through finishRun.
  busy_.insert(id);
  noteTranscribing();
  LocalRecording r;
  try {
    // Read from the store and not taken from local_, which may be older than the last manifest.
    r = store_.readManifest(id);
  } catch (const std::exception&) {
    finishRun(id);
    return false;
  }
  if (!ownsRecording(r)) {
    finishRun(id);
    return false;
  }
  // The audio is already in the cloud, so the run goes on with the transcription. Without a file
  // id there is nothing to transcribe.
  if (r.status == RecordingStatus::processing) {
    if (!r.fileId) {
      finishRun(id);
      return false;
    }
    refreshLocal();
    notify("DESKTOP_LOCAL_RECORDING.UPLOADED", false);
    runProcessing(r);
    return true;
  }
  runUpload(r);
  return true;
}

// Expects the id in busy_ already. The job converts, uploads and links, then hands the same claim
// on to runProcessing; each failure ends in finishRun.
void TranscriptionModel::runUpload(LocalRecording r) {
  // Written before the work starts: if the program ends midway, the manifest says uploading and
  // the list shows the upload as interrupted.
  r.status = RecordingStatus::uploading;
  r.lastError.reset();
  try {
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
  // Both are known when an earlier run uploaded the audio but failed later, at the link for
  // example. The run then skips conversion and upload, and its progress starts at the full 1.0.
  const bool uploaded = r.fileId && r.audioUrl;
  progress_[r.id] = uploaded ? Progress{Progress::Phase::uploading, 1.0} : Progress{Progress::Phase::converting, 0.0};
  Q_EMIT localChanged();
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, r, uploaded, cloud = &cloud_, store = &store_, owned = ownerCheck(r)](std::stop_token stop) mutable {
    // Passes progress from the job to the model. An update that arrives after finishRun finds no
    // entry and is dropped, so it cannot bring back a finished run's progress. With
    // onlyWhileConverting, a late conversion step cannot turn an upload back into converting.
    const auto setProgress = [self, id = r.id](Progress::Phase phase, double value, bool onlyWhileConverting) {
      app::postGuarded(self, [id, phase, value, onlyWhileConverting](TranscriptionModel& m) {
        const auto it = m.progress_.find(id);
        if (it == m.progress_.end()) return;
        if (onlyWhileConverting && it->second.phase != Progress::Phase::converting) return;
        it->second = Progress{phase, value};
        Q_EMIT m.localChanged();
      });
    };
    if (!uploaded) {
      core::Bytes bytes;
      try {
        recording::UploadAudio audio =
            store->uploadAudio(r, [&](double f) { setProgress(Progress::Phase::converting, f, true); });
        bytes = std::move(audio.bytes);
        // Damaged chunks: what still reads goes up, the manifest keeps what
        // is missing (so the local audio stays), and the user is told.
        if (!audio.whole()) {
          // Set before the upload, so the copies of r made from here on carry the loss into the
          // later manifests and notices.
          r.lostBytes = audio.lostBytes;
          try {
            store->writeManifest(r);
          } catch (const std::exception&) {
          }
          app::postGuarded(self, [r](TranscriptionModel& m) { m.notifyText(m.lossText(r).toStdString(), true); });
        } else {
          r.lostBytes.reset();  // read whole this time
        }
      } catch (const std::exception&) {
        // markFailed goes first because finishRun reads the list from the store again.
        app::postGuarded(self, [r](TranscriptionModel& m) {
          m.markFailed(r, RecordingFailure::conversion, RecordingStatus::stopped);
          m.finishRun(r.id);
        });
        return;
      }
      try {
        // Another user or tenant signed in during the conversion: nothing
        // goes up in their name.
        if (!owned()) throw recording::RecordingStoreError(recording::RecordingStoreErrorCode::invalid, "not owned");
        // Moves the phase on without the converting condition; the upload's own steps follow from
        // 0.0.
        setProgress(Progress::Phase::uploading, 0.0, false);
        const auto audio = cloud->uploadAudio(r, bytes, [&](double f) { setProgress(Progress::Phase::uploading, f, false); },
                                              stop, owned);
        // Stored right after the upload and before the link, so that a retry after a failed link
        // need not send the audio again. If this write fails, the copy in r still carries the
        // values to the next manifest.
        r.fileId = audio.fileId;
        r.storagePath = audio.storagePath;
        r.fileName = audio.fileName;
        r.audioUrl = audio.audioUrl;
        try {
          store->writeManifest(r);
        } catch (const std::exception&) {
        }
      } catch (const std::exception&) {
        app::postGuarded(self, [r](TranscriptionModel& m) { m.endFailedUpload(r); });
        return;
      }
    }
    try {
      // Asked again because an upload can take long, and a run that skipped the upload has not
      // asked in this job yet.
      if (!owned()) throw recording::RecordingStoreError(recording::RecordingStoreErrorCode::invalid, "not owned");
      cloud->linkAudio(r, *r.audioUrl, recording::audioContentType(r.importedExtension.value_or("wav")));
    } catch (const std::exception&) {
      app::postGuarded(self, [r](TranscriptionModel& m) { m.endFailedUpload(r); });
      return;
    }
    app::postGuarded(self, [r](TranscriptionModel& m) mutable {
      // Only a linked recording becomes processing. The status is written before refreshLocal so
      // that the list shows it; the id is still in busy_, so the refresh starts no watch beside
      // the run.
      r.status = RecordingStatus::processing;
      try {
        m.store_.writeManifest(r);
      } catch (const std::exception&) {
      }
      m.refreshLocal();
      // An upload short of damaged audio keeps saying what it lacks.
      if (r.uploadedShort()) {
        m.notifyText(m.lossText(r).toStdString(), true);
      } else {
        m.notify("DESKTOP_LOCAL_RECORDING.UPLOADED", false);
      }
      m.runProcessing(r);
    });
  });
}

// Both ways end in stopped, and r keeps the file id and address if the upload itself worked, so
// the next run starts at the link. For another user the error stays empty, as runUpload cleared
// it.
void TranscriptionModel::endFailedUpload(LocalRecording r) {
  if (ownsRecording(r)) {
    markFailed(r, RecordingFailure::upload, RecordingStatus::stopped);
  } else {
    // Someone else is signed in now: the recording waits, stopped, for its
    // owner, and this user is told nothing of it.
    r.status = RecordingStatus::stopped;
    try {
      store_.writeManifest(r);
    } catch (const std::exception&) {
    }
  }
  finishRun(r.id);
}

// The last part of a run, reached from a finished upload or straight from uploadLocalRecording. It
// has no measurable share, so the progress value stays empty.
void TranscriptionModel::runProcessing(LocalRecording r) {
  if (!r.fileId) return finishRun(r.id);
  progress_[r.id] = Progress{Progress::Phase::processing, std::nullopt};
  Q_EMIT localChanged();
  QPointer<TranscriptionModel> self(this);
  const auto wait = services_.transcriptWait;
  jobs_.start([self, r, wait, cloud = &cloud_, owned = ownerCheck(r)](std::stop_token stop) {
    try {
      const std::string transcript = cloud->transcribe(r, stop, wait);
      // The owner is asked before the transcript document is touched; a
      // recording of someone no longer signed in fails without a notice.
      if (!owned()) throw recording::RecordingStoreError(recording::RecordingStoreErrorCode::invalid, "not owned");
      cloud->upsertTranscript(r.id, RecordFields{{"id", r.id},
                                                 {"text", transcript},
                                                 {"status", "completed"},
                                                 {"duration", std::round(r.durationSeconds())}});
      app::postGuarded(self, [r](TranscriptionModel& m) {
        if (m.ownsRecording(r)) {
          m.completeTranscription(r);
        } else {
          m.finishRun(r.id);
        }
      });
    } catch (const std::exception& error) {
      // The embedded backend has no speech engine for recordings: that is
      // said, not a failure to try again and again.
      const bool needsCloud = foundation::isCloudOnlyError(error);
      app::postGuarded(self, [r, needsCloud](TranscriptionModel& m) {
        // Noted before finishRun, whose refresh makes the rows read the set.
        if (needsCloud) m.needsCloud_.insert(r.id);
        if (m.ownsRecording(r)) {
          // The status stays processing, so finishRun's refresh puts the recording under the quiet
          // watch and a transcript that arrives later is still saved. When someone else is signed
          // in, the manifest is left as it was.
          m.markFailed(r, RecordingFailure::processing, std::nullopt);
          if (needsCloud) m.notify(foundation::kNeedsCloudBackendKey, true);
        }
        m.finishRun(r.id);
      });
    }
  });
}

// Refused while a run holds the id or the recording is being made. The store goes first: if the
// removal fails, the row stays and only the notice appears.
void TranscriptionModel::deleteLocalRecording(const QString& qid) {
  const std::string id = qid.toStdString();
  if (busy_.count(id) || activeRecordingID_ == id) return;
  try {
    store_.remove(id);
  } catch (const std::exception&) {
    notify("DESKTOP_LOCAL_RECORDING.DELETE_FAILED", true);
    return;
  }
  progress_.erase(id);
  refreshLocal();
  notify("DESKTOP_LOCAL_RECORDING.DELETED", false);
}

}  // namespace corvane::recording_app
