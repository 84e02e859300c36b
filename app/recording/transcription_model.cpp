#include "recording/transcription_model.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "corvane/backend/query.h"
#include "corvane/core/uuid.h"

namespace corvane::recording_app {

namespace {

// Runs `task` on the GUI thread with the object, if it still lives then.
template <class T, class Task>
void onGui(QPointer<T> guard, Task task) {
  app::postToGuiThread([guard, task = std::move(task)]() mutable {
    if (T* object = guard.data()) task(*object);
  });
}


using recording::LocalRecording;
using recording::RecordingFailure;
using recording::RecordingStatus;
using recording::RecordingStoreError;
using recording::RecordingStoreErrorCode;
using foundation::RecordFields;

std::string trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(begin, end - begin + 1));
}

std::string_view failureKey(RecordingFailure failure) {
  switch (failure) {
    case RecordingFailure::conversion: return "DESKTOP_LOCAL_RECORDING.CONVERSION_FAILED";
    case RecordingFailure::upload: return "DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED";
    case RecordingFailure::processing: return "DESKTOP_LOCAL_RECORDING.PROCESSING_FAILED";
  }
  return "DESKTOP_LOCAL_RECORDING.UPLOAD_FAILED";
}

std::string phaseName(TranscriptionModel::Progress::Phase phase) {
  switch (phase) {
    case TranscriptionModel::Progress::Phase::converting: return "converting";
    case TranscriptionModel::Progress::Phase::uploading: return "uploading";
    case TranscriptionModel::Progress::Phase::processing: return "processing";
  }
  return "processing";
}

}  // namespace

TranscriptionModel::TranscriptionModel(Services services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      cloud_(*services_.backend, *services_.gateway, services_.context, services_.transcriptTextOf),
      recorder_(services_.recorder, this),
      store_(*services_.store) {
  connect(&recorder_, &MicrophoneRecorder::changed, this, &TranscriptionModel::stateChanged);
  QPointer<TranscriptionModel> self(this);
  recorder_.onWriteFailure = [self](recording::WriteFailure failure) {
    if (self) self->handleWriteFailure(failure);
  };
  manifestTimer_.setInterval(5000);
  connect(&manifestTimer_, &QTimer::timeout, this, &TranscriptionModel::checkpointManifest);
}

TranscriptionModel::~TranscriptionModel() {
  handleTermination();
  listener_.remove();
  jobs_.stopAll();
}

bool TranscriptionModel::isBusy() const {
  return recorder_.isRecording() || isStarting_ || generatingMinutes_ || exporting_;
}

std::string TranscriptionModel::lookup(std::string_view key) const {
  return services_.texts ? services_.texts(key, {}) : std::string(key);
}

void TranscriptionModel::notifyText(const std::string& message, bool isError) {
  noticeText_ = QString::fromStdString(message);
  noticeIsError_ = isError;
  Q_EMIT noticeChanged();
}

void TranscriptionModel::notify(std::string_view key, bool isError) { notifyText(lookup(key), isError); }

void TranscriptionModel::clearNotice() {
  if (noticeText_.isEmpty()) return;
  noticeText_.clear();
  noticeIsError_ = false;
  Q_EMIT noticeChanged();
}

void TranscriptionModel::setSelection(const QString& id) {
  std::optional<std::string> next;
  if (!id.isEmpty()) next = id.toStdString();
  if (next == selection_) return;
  selection_ = next;
  Q_EMIT selectionChanged();
}

std::optional<TranscriptionModel::Progress> TranscriptionModel::progressOf(const std::string& id) const {
  const auto it = progress_.find(id);
  if (it == progress_.end()) return std::nullopt;
  return it->second;
}

QVariantList TranscriptionModel::localRecordings() const {
  QVariantList rows;
  for (const LocalRecording& r : local_) {
    if (activeRecordingID_ && *activeRecordingID_ == r.id) continue;
    QVariantMap row;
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
      row["progress"] = p->value ? QVariant(*p->value) : QVariant();
    }
    rows.append(row);
  }
  return rows;
}

QVariantList TranscriptionModel::transcripts() const {
  QVariantList rows;
  for (const auto& t : transcripts_) {
    QVariantMap row;
    row["id"] = QString::fromStdString(t.id);
    row["title"] = QString::fromStdString(t.title);
    row["text"] = QString::fromStdString(t.text);
    row["minutes"] = QString::fromStdString(t.minutes);
    row["status"] = QString::fromStdString(t.status);
    row["duration"] = t.duration;
    rows.append(row);
  }
  return rows;
}

QVariantList TranscriptionModel::segmentsOf(const QString& transcriptId) const {
  QVariantList rows;
  for (const auto& t : transcripts_) {
    if (t.id != transcriptId.toStdString()) continue;
    const auto segments = recording::TranscriptRecord::parseSegments(t.text);
    if (!segments) return rows;
    for (const auto& s : *segments) {
      QVariantMap row;
      row["id"] = static_cast<qint64>(s.id);
      row["speaker"] = QString::fromStdString(s.speaker.value_or(""));
      row["start"] = s.start ? QVariant(*s.start) : QVariant();
      row["end"] = s.end ? QVariant(*s.end) : QVariant();
      row["text"] = QString::fromStdString(s.text);
      rows.append(row);
    }
  }
  return rows;
}

const recording::TranscriptRecord* TranscriptionModel::selectedRecord() const {
  if (!selection_) return nullptr;
  for (const auto& t : transcripts_) {
    if (t.id == *selection_) return &t;
  }
  return nullptr;
}

std::string TranscriptionModel::recordingLanguage() const {
  std::string language = services_.languagePreference ? services_.languagePreference() : std::string();
  if (language.empty() && services_.interfaceLanguage) language = services_.interfaceLanguage();
  std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto cut = language.find_first_of("-_");
  std::string first = language.substr(0, cut);
  if (first.empty() && cut != std::string::npos) {
    const auto rest = language.find_first_not_of("-_");
    if (rest != std::string::npos) first = language.substr(rest, language.find_first_of("-_", rest) - rest);
  }
  return first.empty() ? "nl" : first;
}

bool TranscriptionModel::ownsRecording(const LocalRecording& r) const {
  const auto user = services_.backend->auth().currentUser();
  return user && user->uid == r.uid && r.tenant == services_.context.tenant.tenant && r.uid == services_.context.uid;
}

void TranscriptionModel::start() {
  if (!recovered_) {
    recovered_ = true;
    (void)store_.recoverInterrupted(activeRecordingID_);
  }
  refreshLocal();
  startHistoryListener();
}

void TranscriptionModel::refreshLocal() {
  local_ = store_.list(services_.context.uid, services_.context.tenant.tenant);
  Q_EMIT localChanged();
}

void TranscriptionModel::startHistoryListener() {
  if (listener_.active()) return;
  QPointer<TranscriptionModel> self(this);
  const backend::Query query = backend::Query(backend::CollectionPath(cloud_.transcriptsSchema()))
                                   .orderBy(backend::FieldPath("_fl_meta_.createdDate"),
                                            backend::SortDirection::descending);
  listener_ = services_.backend->database().listenQuery(
      query,
      [self](const backend::QuerySnapshot& snapshot) {
        std::vector<recording::TranscriptRecord> records;
        for (const auto& document : snapshot.documents) {
          records.push_back(recording::TranscriptRecord::fromDocument(
              document.id(), document.exists() ? *document.data : backend::DocumentData{}));
        }
        onGui(self, [records = std::move(records)](TranscriptionModel& m) mutable {
          m.transcripts_ = std::move(records);
          m.historyLoaded_ = true;
          Q_EMIT m.transcriptsChanged();
        });
      },
      [self](const backend::BackendError&) {
        onGui(self, [](TranscriptionModel& m) {
          if (m.historyLoaded_) return;
          m.historyLoaded_ = true;
          m.notify("FEATURES.TRANSCRIPTIE.LOAD_HISTORY_ERROR", true);
          Q_EMIT m.transcriptsChanged();
        });
      });
}

void TranscriptionModel::startRecording(const QString& context, const QString& keywords) {
  if (isBusy()) return;
  isStarting_ = true;
  Q_EMIT stateChanged();
  const auto done = [this] {
    isStarting_ = false;
    Q_EMIT stateChanged();
  };
  // The desktop has no microphone permission of its own to ask for: an
  // input that cannot be opened is reported when the recorder starts.
  const auto capacity = store_.availableCapacity();
  const auto disk = recording::classifyDisk(capacity);
  if (disk == recording::DiskState::critical) {
    notify("DESKTOP_LOCAL_RECORDING.DISK_TOO_LOW_TO_START", true);
    return done();
  }
  if (disk == recording::DiskState::low) notify("DESKTOP_LOCAL_RECORDING.LOW_DISK_AT_START", false);

  LocalRecording r;
  r.id = core::randomUuid();
  r.projectId = services_.projectId;
  r.uid = services_.context.uid;
  r.tenant = services_.context.tenant.tenant;
  const QDateTime now = QDateTime::currentDateTime();
  r.title = "Transcriptie " + QLocale().toString(now.date(), QLocale::ShortFormat).toStdString() + " " +
            QLocale().toString(now.time(), QLocale::ShortFormat).toStdString();
  r.context = context.toStdString();
  r.contextPrompt = keywords.left(4000).toStdString();
  r.language = recordingLanguage();
  r.startedAt = recording::nowMilliseconds();
  r.updatedAt = r.startedAt;
  r.maxBytes = recording::recordingMaxBytes(recording::kCaptureSampleRate);
  r.status = RecordingStatus::recording;
  try {
    store_.createFolder(r);
    auto writer = recording::EncryptedAudioWriter::create(store_.audioPath(r.id), store_.audioFormat(r.id),
                                                          recording::kCaptureSampleRate);
    try {
      recorder_.start(std::move(writer), r.maxBytes);
    } catch (...) {
      try {
        store_.remove(r.id);
      } catch (const std::exception&) {
      }
      throw;
    }
  } catch (const RecordingStoreError& e) {
    notify(e.messageKey(), true);
    return done();
  } catch (const std::exception&) {
    notify("FEATURES.TRANSCRIPTIE.START_RECORDING_ERROR", true);
    return done();
  }
  activeRecordingID_ = r.id;
  jobs_.start([cloud = &cloud_, r](std::stop_token) {
    try {
      cloud->createTranscript(r);
    } catch (const std::exception&) {
      // The local recording and its later upload carry the work.
    }
  });
  setSelection(QString::fromStdString(r.id));
  manifestTimer_.start();
  notify("FEATURES.TRANSCRIPTIE.RECORDING_STARTED", false);
  Q_EMIT localChanged();
  done();
}

void TranscriptionModel::checkpointManifest() {
  if (!activeRecordingID_) return;
  try {
    LocalRecording r = store_.readManifest(*activeRecordingID_);
    r.byteCount = recorder_.byteCount();
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
}

void TranscriptionModel::handleWriteFailure(recording::WriteFailure failure) {
  switch (failure) {
    case recording::WriteFailure::disk: notify("DESKTOP_LOCAL_RECORDING.CRITICAL_DISK", true); break;
    case recording::WriteFailure::limit: notify("DESKTOP_LOCAL_RECORDING.MAX_LENGTH_REACHED", true); break;
    case recording::WriteFailure::write: notify("DESKTOP_LOCAL_RECORDING.WRITE_FAILED", true); break;
  }
  QPointer<TranscriptionModel> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->stopRecording();
  });
}

void TranscriptionModel::stopRecording() {
  if (!activeRecordingID_ || !recorder_.isRecording()) return;
  const double elapsed = recorder_.elapsed();
  const std::uint64_t written = recorder_.stop();
  manifestTimer_.stop();
  const std::string id = *activeRecordingID_;
  activeRecordingID_.reset();
  Q_EMIT stateChanged();
  LocalRecording r;
  try {
    r = store_.readManifest(id);
  } catch (const std::exception&) {
    refreshLocal();
    return;
  }
  r.byteCount = written;
  r.stoppedAt = recording::nowMilliseconds();
  r.status = RecordingStatus::stopped;
  try {
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
  notify("FEATURES.TRANSCRIPTIE.RECORDING_STOPPED", false);
  if (written == 0) {
    try {
      store_.remove(id);
    } catch (const std::exception&) {
    }
    refreshLocal();
    return;
  }
  const double duration = std::round(elapsed);
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, id, duration](std::stop_token) {
    try {
      cloud->upsertTranscript(id, RecordFields{{"id", id}, {"text", ""}, {"status", "completed"}, {"duration", duration}});
    } catch (const std::exception&) {
    }
    onGui(self, [id](TranscriptionModel& m) {
      m.refreshLocal();
      m.uploadLocalRecording(QString::fromStdString(id));
    });
  });
}

void TranscriptionModel::handleTermination() {
  if (!activeRecordingID_) return;
  const std::uint64_t written = recorder_.stop();
  manifestTimer_.stop();
  const std::string id = *activeRecordingID_;
  activeRecordingID_.reset();
  try {
    LocalRecording r = store_.readManifest(id);
    r.byteCount = written;
    r.status = RecordingStatus::stopped;
    r.stoppedAt = recording::nowMilliseconds();
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
}

void TranscriptionModel::finishRun(const std::string& id) {
  busy_.erase(id);
  progress_.erase(id);
  refreshLocal();
  Q_EMIT workFinished();
}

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

bool TranscriptionModel::uploadLocalRecording(const QString& qid) {
  const std::string id = qid.toStdString();
  if (busy_.count(id) || activeRecordingID_ == id) return false;
  busy_.insert(id);
  LocalRecording r;
  try {
    r = store_.readManifest(id);
  } catch (const std::exception&) {
    finishRun(id);
    return false;
  }
  if (!ownsRecording(r)) {
    finishRun(id);
    return false;
  }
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

void TranscriptionModel::runUpload(LocalRecording r) {
  r.status = RecordingStatus::uploading;
  r.lastError.reset();
  try {
    store_.writeManifest(r);
  } catch (const std::exception&) {
  }
  const bool uploaded = r.fileId && r.audioUrl;
  progress_[r.id] = uploaded ? Progress{Progress::Phase::uploading, 1.0} : Progress{Progress::Phase::converting, 0.0};
  Q_EMIT localChanged();
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, r, uploaded, cloud = &cloud_, store = &store_](std::stop_token stop) mutable {
    const auto setProgress = [self, id = r.id](Progress::Phase phase, double value, bool onlyWhileConverting) {
      onGui(self, [id, phase, value, onlyWhileConverting](TranscriptionModel& m) {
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
        bytes = store->uploadAudio(r, [&](double f) { setProgress(Progress::Phase::converting, f, true); });
      } catch (const std::exception&) {
        onGui(self, [r](TranscriptionModel& m) {
          m.markFailed(r, RecordingFailure::conversion, RecordingStatus::stopped);
          m.finishRun(r.id);
        });
        return;
      }
      setProgress(Progress::Phase::uploading, 0.0, false);
      try {
        const auto audio = cloud->uploadAudio(r, bytes, [&](double f) { setProgress(Progress::Phase::uploading, f, false); },
                                              stop);
        r.fileId = audio.fileId;
        r.storagePath = audio.storagePath;
        r.fileName = audio.fileName;
        r.audioUrl = audio.audioUrl;
        try {
          store->writeManifest(r);
        } catch (const std::exception&) {
        }
      } catch (const std::exception&) {
        onGui(self, [r](TranscriptionModel& m) {
          if (m.ownsRecording(r)) {
            m.markFailed(r, RecordingFailure::upload, RecordingStatus::stopped);
          } else {
            LocalRecording copy = r;
            copy.status = RecordingStatus::stopped;
            try {
              m.store_.writeManifest(copy);
            } catch (const std::exception&) {
            }
          }
          m.finishRun(r.id);
        });
        return;
      }
    }
    const std::string extension = r.importedExtension.value_or("wav");
    try {
      cloud->linkAudio(r, *r.audioUrl, extension == "wav" ? "audio/wav" : recording::audioContentType(extension));
    } catch (const std::exception&) {
      onGui(self, [r](TranscriptionModel& m) {
        m.markFailed(r, RecordingFailure::upload, RecordingStatus::stopped);
        m.finishRun(r.id);
      });
      return;
    }
    onGui(self, [r](TranscriptionModel& m) mutable {
      r.status = RecordingStatus::processing;
      try {
        m.store_.writeManifest(r);
      } catch (const std::exception&) {
      }
      m.refreshLocal();
      m.notify("DESKTOP_LOCAL_RECORDING.UPLOADED", false);
      m.runProcessing(r);
    });
  });
}

void TranscriptionModel::runProcessing(LocalRecording r) {
  if (!r.fileId) return finishRun(r.id);
  progress_[r.id] = Progress{Progress::Phase::processing, std::nullopt};
  Q_EMIT localChanged();
  QPointer<TranscriptionModel> self(this);
  const auto wait = services_.transcriptWait;
  jobs_.start([self, r, wait, cloud = &cloud_](std::stop_token stop) {
    try {
      const std::string transcript = cloud->transcribe(r, stop, wait);
      cloud->upsertTranscript(r.id, RecordFields{{"id", r.id},
                                                 {"text", transcript},
                                                 {"status", "completed"},
                                                 {"duration", std::round(r.durationSeconds())}});
      onGui(self, [r](TranscriptionModel& m) mutable {
        r.status = RecordingStatus::done;
        r.transcriptSaved = true;
        try {
          m.store_.writeManifest(r);
        } catch (const std::exception&) {
        }
        if (r.isCompleted()) {
          try {
            m.store_.remove(r.id);
          } catch (const std::exception&) {
          }
        }
        m.finishRun(r.id);
      });
    } catch (const std::exception&) {
      onGui(self, [r](TranscriptionModel& m) {
        if (m.ownsRecording(r)) m.markFailed(r, RecordingFailure::processing, std::nullopt);
        m.finishRun(r.id);
      });
    }
  });
}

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

void TranscriptionModel::generateMinutes(const QString& model) {
  const recording::TranscriptRecord* selected = selectedRecord();
  if (selected == nullptr || isBusy()) return;
  const recording::TranscriptRecord record = *selected;
  if (trimmed(record.text).empty()) return notify("FEATURES.TRANSCRIPTIE.NO_CONTENT_TO_EXPORT", false);
  if (model.isEmpty()) return notify("FEATURES.TRANSCRIPTIE.NO_MODEL_SELECTED", true);
  generatingMinutes_ = true;
  streamedMinutes_.clear();
  Q_EMIT stateChanged();
  Q_EMIT minutesChanged();
  const std::string prompt = lookup("FEATURES.TRANSCRIPTIE.TRANSCRIPTION") + ":\n\n" + record.text;
  const std::string systemPrompt = lookup("FEATURES.TRANSCRIPTIE.MINUTES_SYSTEM_PROMPT");
  std::string language = services_.interfaceLanguage ? services_.interfaceLanguage() : "nl";
  if (language != "nl" && language != "en" && language != "fr" && language != "de") language = "nl";
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, record, prompt, systemPrompt, language, model = model.toStdString()](
                  std::stop_token stop) {
    std::string streamed;
    bool ok = false;
    try {
      const std::string response = cloud->generate(
          "transcription-minutes", model, prompt, systemPrompt, language,
          [&](const std::string& delta) {
            if (delta == recording::kRetraction) {
              streamed.clear();
            } else {
              streamed += delta;
            }
            onGui(self, [streamed](TranscriptionModel& m) {
              m.streamedMinutes_ = streamed;
              Q_EMIT m.minutesChanged();
            });
          },
          stop);
      const std::string minutes = trimmed(streamed).empty() ? response : streamed;
      if (!trimmed(minutes).empty()) {
        cloud->upsertTranscript(record.id, RecordFields{{"id", record.id}, {"vergadernotulen", minutes}});
        ok = true;
      }
    } catch (const std::exception&) {
    }
    onGui(self, [ok](TranscriptionModel& m) {
      m.streamedMinutes_.clear();
      m.generatingMinutes_ = false;
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.MINUTES_GENERATED" : "FEATURES.TRANSCRIPTIE.MINUTES_ERROR", !ok);
      Q_EMIT m.minutesChanged();
      Q_EMIT m.stateChanged();
      Q_EMIT m.workFinished();
    });
  });
}

void TranscriptionModel::exportTranscript(bool minutes, const QString& format, bool includeHeaders,
                                          const QString& destination) {
  const recording::TranscriptRecord* selected = selectedRecord();
  if (selected == nullptr || isBusy()) return;
  const std::string content = minutes ? selected->minutes : selected->text;
  if (trimmed(content).empty()) return notify("FEATURES.TRANSCRIPTIE.NO_CONTENT_TO_EXPORT", false);
  exporting_ = true;
  Q_EMIT stateChanged();
  QPointer<TranscriptionModel> self(this);
  jobs_.start([self, cloud = &cloud_, id = selected->id, content, minutes, format = format.toStdString(), includeHeaders,
               school = services_.schoolId, destination = std::filesystem::path(destination.toStdString())](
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
    onGui(self, [ok, destination](TranscriptionModel& m) {
      m.exporting_ = false;
      m.notify(ok ? "FEATURES.TRANSCRIPTIE.EXPORT_SUCCESS" : "FEATURES.TRANSCRIPTIE.EXPORT_ERROR", !ok);
      Q_EMIT m.stateChanged();
      if (ok) Q_EMIT m.exported(QString::fromStdString(destination.string()));
      Q_EMIT m.workFinished();
    });
  });
}

}  // namespace corvane::recording_app
