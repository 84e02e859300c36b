#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include "corvane/backend/backend.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/signed_in_context.h"
#include "corvane/recording/local_recording_store.h"
#include "corvane/recording/transcription_backend.h"
#include "recording/microphone_recorder.h"
#include "ui/background_jobs.h"

namespace corvane::recording_app {

// The user's recordings and transcripts: the recording session (start,
// pause, stop, the 5-second manifest checkpoint), the road of a stopped
// recording to a transcript (upload, file record, server processing,
// completion), retry and delete of local recordings, the transcripts kept
// live from the backend, minutes streamed from a model and the export of a
// transcript. GUI thread; the backend and disk work runs on worker threads.
class TranscriptionModel final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* recorder READ recorderObject CONSTANT)
  Q_PROPERTY(bool isRecording READ isRecording NOTIFY stateChanged)
  Q_PROPERTY(bool isPaused READ isPaused NOTIFY stateChanged)
  Q_PROPERTY(bool isStarting READ isStarting NOTIFY stateChanged)
  Q_PROPERTY(bool isBusy READ isBusy NOTIFY stateChanged)
  Q_PROPERTY(QString activeRecordingId READ activeRecordingId NOTIFY stateChanged)
  Q_PROPERTY(QVariantList localRecordings READ localRecordings NOTIFY localChanged)
  Q_PROPERTY(QVariantList transcripts READ transcripts NOTIFY transcriptsChanged)
  Q_PROPERTY(bool historyLoaded READ historyLoaded NOTIFY transcriptsChanged)
  Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
  Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY noticeChanged)
  Q_PROPERTY(QString streamedMinutes READ streamedMinutes NOTIFY minutesChanged)
  Q_PROPERTY(bool generatingMinutes READ generatingMinutes NOTIFY stateChanged)
  Q_PROPERTY(bool exporting READ exporting NOTIFY stateChanged)

 public:
  struct Services {
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* gateway = nullptr;
    foundation::SignedInContext context;
    std::string schoolId;
    std::string projectId;
    std::function<std::string(std::string_view key, const foundation::TextParams& params)> texts;
    // The transcription language: the user's preference, else the UI's.
    std::function<std::string()> languagePreference;
    std::function<std::string()> interfaceLanguage;
    recording::LocalRecordingStore* store = nullptr;
    MicrophoneRecorder::Services recorder;
    recording::TranscriptTextOf transcriptTextOf;
    std::chrono::milliseconds transcriptWait = recording::kTranscriptWait;
  };

  struct Progress {
    enum class Phase { converting, uploading, processing };
    Phase phase = Phase::converting;
    std::optional<double> value;
  };

  explicit TranscriptionModel(Services services, QObject* parent = nullptr);
  ~TranscriptionModel() override;

  QObject* recorderObject() { return &recorder_; }
  MicrophoneRecorder& recorder() { return recorder_; }
  bool isRecording() const { return recorder_.isRecording(); }
  bool isPaused() const { return recorder_.isPaused(); }
  bool isStarting() const { return isStarting_; }
  bool isBusy() const;
  QString activeRecordingId() const { return QString::fromStdString(activeRecordingID_.value_or("")); }
  QVariantList localRecordings() const;
  QVariantList transcripts() const;
  bool historyLoaded() const { return historyLoaded_; }
  QString selection() const { return QString::fromStdString(selection_.value_or("")); }
  void setSelection(const QString& id);
  QString noticeText() const { return noticeText_; }
  bool noticeIsError() const { return noticeIsError_; }
  QString streamedMinutes() const { return QString::fromStdString(streamedMinutes_); }
  bool generatingMinutes() const { return generatingMinutes_; }
  bool exporting() const { return exporting_; }

  const std::vector<recording::LocalRecording>& local() const { return local_; }
  const std::vector<recording::TranscriptRecord>& transcriptRecords() const { return transcripts_; }
  std::optional<Progress> progressOf(const std::string& id) const;
  bool inBusy(const std::string& id) const { return busy_.count(id) > 0; }
  // The speaker turns of a transcript's text, for the detail view.
  Q_INVOKABLE QVariantList segmentsOf(const QString& transcriptId) const;
  // The catalogue text of a key, for the views.
  Q_INVOKABLE QString text(const QString& key) const { return QString::fromStdString(lookup(key.toStdString())); }

  // The first showing of the screen: recovery once, the history listener,
  // the local list.
  Q_INVOKABLE void start();
  Q_INVOKABLE void startRecording(const QString& context = QStringLiteral("meeting"), const QString& keywords = {});
  Q_INVOKABLE void pauseRecording() { recorder_.pause(); }
  Q_INVOKABLE void resumeRecording() { recorder_.resume(); }
  Q_INVOKABLE void stopRecording();
  Q_INVOKABLE bool uploadLocalRecording(const QString& id);
  Q_INVOKABLE void deleteLocalRecording(const QString& id);
  Q_INVOKABLE void refreshLocal();
  Q_INVOKABLE void clearNotice();
  Q_INVOKABLE void generateMinutes(const QString& model);
  // Exports the selected transcript (or its minutes) as "word" or "pdf" to
  // `destination`.
  Q_INVOKABLE void exportTranscript(bool minutes, const QString& format, bool includeHeaders,
                                    const QString& destination);
  // The application quits: a running recording is closed as stopped.
  void handleTermination();
  // The manifest checkpoint (every 5 s while recording).
  void checkpointManifest();
  std::string recordingLanguage() const;

 Q_SIGNALS:
  void stateChanged();
  void localChanged();
  void transcriptsChanged();
  void selectionChanged();
  void noticeChanged();
  void minutesChanged();
  // A run on a worker ended (tests wait on it).
  void workFinished();
  void exported(const QString& path);

 private:
  void notify(std::string_view key, bool isError);
  void notifyText(const std::string& text, bool isError);
  std::string lookup(std::string_view key) const;
  void handleWriteFailure(recording::WriteFailure failure);
  bool ownsRecording(const recording::LocalRecording& r) const;
  void runUpload(recording::LocalRecording recording);
  void runProcessing(recording::LocalRecording recording);
  void finishRun(const std::string& id);
  void markFailed(recording::LocalRecording recording, recording::RecordingFailure failure,
                  std::optional<recording::RecordingStatus> status);
  void startHistoryListener();
  const recording::TranscriptRecord* selectedRecord() const;

  Services services_;
  recording::TranscriptionBackend cloud_;
  MicrophoneRecorder recorder_;
  recording::LocalRecordingStore& store_;
  QTimer manifestTimer_;
  std::optional<std::string> activeRecordingID_;
  bool isStarting_ = false;
  bool recovered_ = false;
  bool historyLoaded_ = false;
  bool generatingMinutes_ = false;
  bool exporting_ = false;
  std::vector<recording::LocalRecording> local_;
  std::vector<recording::TranscriptRecord> transcripts_;
  std::optional<std::string> selection_;
  std::set<std::string> busy_;
  std::map<std::string, Progress> progress_;
  QString noticeText_;
  bool noticeIsError_ = false;
  std::string streamedMinutes_;
  backend::ListenerRegistration listener_;
  app::BackgroundJobs jobs_;
};

}  // namespace corvane::recording_app
