// The recording session of the transcription model: the recorder panel's
// look, the record button, start (the microphone before the disk), the
// 5-second manifest checkpoint, a write failure, stop (its upload started)
// and the quit; the recording's language and the desktop's sound settings.
#include "recording/transcription_model.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>

#include "corvane/core/uuid.h"
#include "ui/background_jobs.h"
#include "ui/sound_settings.h"

namespace corvane::recording_app {

namespace {

using recording::LocalRecording;
using recording::RecordingStatus;
using recording::RecordingStoreError;
using foundation::RecordFields;

}  // namespace

// The button and the status rank the states differently, hence two separate chains: symbol and
// title look at starting first, status and tone at recording first. With starting and recording
// both true and paused false, the button shows CONNECTING while the status says
// RECORDING_IN_PROGRESS and the tone is "recording". An unavailable microphone reaches the status
// only when neither is true.
RecorderPanelLook recorderPanelLook(bool starting, bool recording, bool paused, bool microphoneUnavailable) {
  RecorderPanelLook look;
  look.tone = recording ? (paused ? "paused" : "recording") : "";
  if (starting) {
    look.symbol = "ellipsis.circle";
    look.buttonKey = "FEATURES.TRANSCRIPTIE.CONNECTING";
  } else if (recording) {
    look.symbol = paused ? "play.fill" : "pause.fill";
    look.buttonKey = paused ? "FEATURES.TRANSCRIPTIE.RESUME_RECORDING" : "FEATURES.TRANSCRIPTIE.PAUSE_RECORDING";
  }
  if (recording) {
    look.statusKey = paused ? "FEATURES.TRANSCRIPTIE.RECORDING_PAUSED" : "FEATURES.TRANSCRIPTIE.RECORDING_IN_PROGRESS";
  } else if (starting) {
    look.statusKey = "FEATURES.TRANSCRIPTIE.CONNECTING";
  } else if (microphoneUnavailable) {
    look.statusKey = "FEATURES.TRANSCRIPTIE.MICROPHONE_UNAVAILABLE";
  }
  return look;
}

double recorderMeterShare(double level, bool paused) {
  // The negated comparison also catches NaN, which std::min would otherwise pass through to the
  // panel.
  if (paused || !(level > 0)) return 0;
  return std::min(level, 1.0);
}

QVariantMap TranscriptionModel::recorderLook() const {
  const RecorderPanelLook look =
      recorderPanelLook(isStarting_, recorder_.isRecording(), recorder_.isPaused(), microphoneDenied_);
  const double share = recorderMeterShare(recorder_.level(), recorder_.isPaused());
  // The small addition keeps the cast from dropping a percent to binary rounding: 0.29 * 100.0 is
  // 28.999999999999996, which would be cut to 28 and now gives 29.
  return {{QStringLiteral("symbol"), QString::fromLatin1(look.symbol)},
          {QStringLiteral("buttonKey"), QString::fromLatin1(look.buttonKey)},
          {QStringLiteral("statusKey"), QString::fromLatin1(look.statusKey)},
          {QStringLiteral("tone"), QString::fromLatin1(look.tone)},
          {QStringLiteral("meter"), share},
          {QStringLiteral("meterText"), QString::number(static_cast<int>(share * 100.0 + 1e-9)) + QLatin1Char('%')}};
}

// False means that the press was used up by a pause or resume, or that something else is running,
// so the caller opens its context question only on true.
bool TranscriptionModel::pressRecord() {
  if (recorder_.isRecording()) {
    if (recorder_.isPaused()) {
      recorder_.resume();
    } else {
      recorder_.pause();
    }
    return false;
  }
  return !isBusy();
}

std::string TranscriptionModel::recordingLanguage() const {
  std::optional<std::string> stored = services_.languagePreference ? services_.languagePreference() : std::nullopt;
  std::string language = stored ? *stored : services_.interfaceLanguage ? services_.interfaceLanguage() : std::string();
  // The lambda takes an unsigned char because std::tolower is undefined for negative char values,
  // which non-ASCII bytes can be.
  std::transform(language.begin(), language.end(), language.begin(), [](unsigned char c) { return std::tolower(c); });
  // Keeps the first part of a language tag: "nl-NL" is cut at 2 and gives "nl". A leading
  // separator makes that part empty, so the next one is taken: "_en-us" has rest 1 and the next
  // separator at 3, which gives "en". Without a further separator the length is huge and substr
  // stops at the end. A tag of separators only ends as "nl".
  const auto cut = language.find_first_of("-_");
  std::string first = language.substr(0, cut);
  if (first.empty() && cut != std::string::npos) {
    const auto rest = language.find_first_not_of("-_");
    if (rest != std::string::npos) first = language.substr(rest, language.find_first_of("-_", rest) - rest);
  }
  return first.empty() ? "nl" : first;
}

void TranscriptionModel::startRecording(const QString& context, const QString& keywords) {
  if (isBusy()) return;
  // The choice is stored before anything can fail, so it is still there for a new attempt after a
  // refused start.
  lastContext_ = context.toStdString();
  lastKeywords_ = keywords.trimmed();
  Q_EMIT lastChoiceChanged();
  isStarting_ = true;
  Q_EMIT stateChanged();
  // Each way out from here on has to go through this, or the panel stays in its starting state.
  const auto done = [this] {
    isStarting_ = false;
    Q_EMIT stateChanged();
  };
  // The microphone first, as a permission would be asked: the desktop has
  // none to ask for, so the input is opened, and one that does not open is
  // the refusal the user can mend in the sound settings. With no input
  // device at all, the panel says that none was found instead.
  const auto refused = [this](const RecorderError& e) {
    microphoneDenied_ = true;
    microphoneMissing_ = e.code() == RecorderError::Code::noMicrophone;
    notify(e.messageKey(), true);
  };
  try {
    recorder_.openInput();
  } catch (const RecorderError& e) {
    refused(e);
    return done();
  }
  microphoneDenied_ = false;
  microphoneMissing_ = false;
  const auto capacity = store_.availableCapacity();
  const auto disk = recording::classifyDisk(capacity);
  // The input is already open at this point, so a refusal for lack of disk space has to close it
  // again. A merely low disk gives a notice and the start goes on.
  if (disk == recording::DiskState::critical) {
    recorder_.closeInput();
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
  const QLocale locale = dateLocale();
  r.title = "Transcriptie " + locale.toString(now.date(), QLocale::ShortFormat).toStdString() + " " +
            locale.toString(now.time(), QLocale::ShortFormat).toStdString();
  r.context = context.toStdString();
  // The limit counts UTF-16 units, after the surrounding blanks are gone.
  r.contextPrompt = keywords.trimmed().left(4000).toStdString();
  r.language = recordingLanguage();
  r.startedAt = recording::nowMilliseconds();
  r.updatedAt = r.startedAt;
  r.maxBytes = recording::recordingMaxBytes(recording::kCaptureSampleRate);
  r.status = RecordingStatus::recording;
  try {
    store_.createFolder(r);
    auto writer = recording::EncryptedAudioWriter::create(store_.audioPath(r.id), store_.audioFormat(r.id),
                                                          recording::kCaptureSampleRate);
    // When the recorder does not start, the folder made just above is removed again, so no empty
    // recording stays in the list. A failure of that removal is swallowed, and the bare throw
    // hands the original exception to the outer handlers, which pick the notice by its type.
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
    recorder_.closeInput();
    notify(e.messageKey(), true);
    return done();
  } catch (const RecorderError& e) {
    // Treated like an input that would not open: the microphone flags are set, so the panel shows
    // the microphone as unavailable.
    refused(e);
    return done();
  } catch (const std::exception&) {
    recorder_.closeInput();
    notify("FEATURES.TRANSCRIPTIE.START_RECORDING_ERROR", true);
    return done();
  }
  // Set only once the recorder runs. The checkpoint, the stop and the quit do nothing without this
  // id, so a failed start leaves them nothing to act on.
  activeRecordingID_ = r.id;
  // The job works on its own copy of the manifest, as the local one is gone when this method
  // returns.
  jobs_.start([cloud = &cloud_, r](std::stop_token) {
    try {
      cloud->createTranscript(r);
    } catch (const std::exception&) {
      // The local recording and its later upload carry the work.
    }
  });
  setSelection(QString::fromStdString(r.id));
  setTab(QStringLiteral("transcript"));
  manifestTimer_.start();
  notify("FEATURES.TRANSCRIPTIE.RECORDING_STARTED", false);
  Q_EMIT localChanged();
  done();
}

// Reads the stored manifest anew and changes only the byte count, so its other fields stay as
// stored. A failed round is skipped; the next one writes a newer count.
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
  // The stop waits for the next turn of the event loop, so this call returns before the recorder
  // is stopped. If the recording has ended by then, stopRecording returns at once. What was
  // written up to the failure is stopped and uploaded like any other recording.
  QPointer<TranscriptionModel> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) self->stopRecording();
  });
}

void TranscriptionModel::stopRecording() {
  if (!activeRecordingID_ || !recorder_.isRecording()) return;
  // Taken while the session still runs; rounded to whole seconds it becomes the transcript's
  // duration, 12.5 giving 13.
  const double elapsed = recorder_.elapsed();
  const std::uint64_t written = recorder_.stop();
  manifestTimer_.stop();
  const std::string id = *activeRecordingID_;
  // Cleared before the signal, so a view that reads the model in response finds no active
  // recording, and a second stop returns early.
  activeRecordingID_.reset();
  Q_EMIT stateChanged();
  LocalRecording r;
  // Without a readable manifest there is nothing to mark as stopped, so no notice is given and no
  // upload starts.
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
  // A recording without audio has nothing to transcribe: it is removed locally and the upload is
  // skipped.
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
  // The transcript record is written first and the upload starts afterwards, back in the model. A
  // failed write does not hold the upload back.
  jobs_.start([self, cloud = &cloud_, id, duration](std::stop_token) {
    try {
      cloud->upsertTranscript(id, RecordFields{{"id", id}, {"text", ""}, {"status", "completed"}, {"duration", duration}});
    } catch (const std::exception&) {
    }
    app::postGuarded(self, [id](TranscriptionModel& m) {
      m.refreshLocal();
      m.uploadLocalRecording(QString::fromStdString(id));
    });
  });
}

// Does the closing part of stopRecording within this call: no notice, no signal and no background
// job, as the application is ending. The manifest is left as stopped with its final byte count,
// and no upload is started here.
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

void TranscriptionModel::openSoundSettings() {
  if (!app::openDesktopSoundSettings(services_.settingsSearchPaths)) notify("NATIVE.TRANSCRIPTION.MIC_SETTINGS_HINT", false);
}

}  // namespace corvane::recording_app
