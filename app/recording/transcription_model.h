#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include "corvane/backend/backend.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "corvane/foundation/signed_in_context.h"
#include "corvane/recording/audio_import.h"
#include "corvane/recording/local_recording_store.h"
#include "corvane/recording/transcription_backend.h"
#include "recording/microphone_recorder.h"
#include "ui/background_jobs.h"

namespace corvane::recording_app {

// What the recorder panel shows of the record button and the status title
// (first match wins): starting, idle, paused, recording.
struct RecorderPanelLook {
  const char* symbol = "mic";  // the record button's symbol
  const char* buttonKey = "FEATURES.TRANSCRIPTIE.START_RECORDING";  // its title, tooltip and name
  const char* statusKey = "FEATURES.TRANSCRIPTIE.READY_TO_RECORD";
  // The record button's fill and the panel's tint: "recording" (red),
  // "paused" (orange) or "" (the accent, no tint); starting keeps the one
  // of the state beneath it.
  const char* tone = "";
};
// A microphone that would not open (or none at all) is said in the status
// until a recording runs.
RecorderPanelLook recorderPanelLook(bool starting, bool recording, bool paused, bool microphoneUnavailable = false);
// The share of the level meter's track the bar fills: the level within 0
// to 1, nothing while paused (the panel still draws a short stub).
double recorderMeterShare(double level, bool paused);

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
  // The recordings being uploaded or transcribed now: their transcripts
  // cannot be deleted until the run ends (it writes them when it does).
  Q_PROPERTY(QStringList transcribingIds READ transcribingIds NOTIFY transcribingChanged)
  Q_PROPERTY(QVariantList localRecordings READ localRecordings NOTIFY localChanged)
  Q_PROPERTY(QVariantList transcripts READ transcripts NOTIFY transcriptsChanged)
  Q_PROPERTY(bool historyLoaded READ historyLoaded NOTIFY transcriptsChanged)
  Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
  Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
  Q_PROPERTY(bool noticeIsError READ noticeIsError NOTIFY noticeChanged)
  Q_PROPERTY(QString streamedMinutes READ streamedMinutes NOTIFY minutesChanged)
  Q_PROPERTY(bool generatingMinutes READ generatingMinutes NOTIFY stateChanged)
  Q_PROPERTY(bool exporting READ exporting NOTIFY stateChanged)
  Q_PROPERTY(bool improving READ improving NOTIFY stateChanged)
  Q_PROPERTY(bool isWorking READ isBusy NOTIFY stateChanged)
  Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
  Q_PROPERTY(QString tab READ tab WRITE setTab NOTIFY tabChanged)
  Q_PROPERTY(QVariantList visibleTranscripts READ visibleTranscripts NOTIFY visibleTranscriptsChanged)
  Q_PROPERTY(QVariantMap selectedTranscript READ selectedTranscript NOTIFY selectedTranscriptChanged)
  Q_PROPERTY(QVariantList prompts READ prompts NOTIFY promptsChanged)
  Q_PROPERTY(QVariantList customPrompts READ customPrompts NOTIFY promptsChanged)
  Q_PROPERTY(QString selectedPromptId READ selectedPromptId NOTIFY promptsChanged)
  Q_PROPERTY(QString lastContext READ lastContext NOTIFY lastChoiceChanged)
  Q_PROPERTY(QString lastKeywords READ lastKeywords NOTIFY lastChoiceChanged)
  Q_PROPERTY(QVariant accessAllowed READ accessAllowed NOTIFY accessChanged)
  // The recorder panel: "symbol", "buttonKey", "statusKey", "tone",
  // "meter" (0 to 1) and "meterText" (the level in whole percent).
  Q_PROPERTY(QVariantMap recorderLook READ recorderLook NOTIFY stateChanged)
  Q_PROPERTY(bool microphoneDenied READ microphoneDenied NOTIFY stateChanged)
  // With microphoneDenied: there was no input device at all.
  Q_PROPERTY(bool microphoneMissing READ microphoneMissing NOTIFY stateChanged)

 public:
  struct Services {
    backend::Backend* backend = nullptr;
    foundation::FunctionGateway* gateway = nullptr;
    foundation::SignedInContext context;
    // Whether the user and the sign-in tenant the model was made for are
    // still the signed-in ones (session::ownerSignedInCheck); unset: nobody
    // is, and no recording is uploaded or completed.
    std::function<bool()> ownerSignedIn;
    std::string schoolId;
    // The edition, whose words the screen speaks (a lesson is a school's).
    foundation::DesktopBrand edition = foundation::DesktopBrand::school;
    std::string projectId;
    std::function<std::string(std::string_view key, const foundation::TextParams& params)> texts;
    // The transcription language: the user's stored preference (an empty
    // one means "nl"), else, when none is stored, the UI's.
    std::function<std::optional<std::string>()> languagePreference;
    std::function<std::string()> interfaceLanguage;
    recording::LocalRecordingStore* store = nullptr;
    MicrophoneRecorder::Services recorder;
    recording::TranscriptTextOf transcriptTextOf;
    std::chrono::milliseconds transcriptWait = recording::kTranscriptWait;
    std::chrono::milliseconds rawSegmentsWait = std::chrono::seconds(15);
    // The identifier of the model a new chat would use; empty for none.
    std::function<std::string()> chosenModel;
    // Where the desktop's sound settings programs are looked for (PATH when
    // empty).
    QStringList settingsSearchPaths;
    // The duration of an imported file that is not WAV (the media
    // framework), to the callback; both on the GUI thread.
    std::function<void(const std::filesystem::path&, std::function<void(std::optional<double>)>)> mediaDuration;
  };

  enum class Tab { transcript, minutes };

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
  QStringList transcribingIds() const { return transcribing_; }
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
  bool improving() const { return improving_; }
  bool microphoneDenied() const { return microphoneDenied_; }
  bool microphoneMissing() const { return microphoneMissing_; }
  QString search() const { return search_; }
  void setSearch(const QString& search);
  QString tab() const { return tab_ == Tab::minutes ? QStringLiteral("minutes") : QStringLiteral("transcript"); }
  void setTab(const QString& tab);
  QVariantList visibleTranscripts() const;
  QVariantMap selectedTranscript() const;
  QVariantList prompts() const;
  QVariantList customPrompts() const;
  QString selectedPromptId() const { return QString::fromStdString(selectedPromptId_); }
  QString lastContext() const { return QString::fromStdString(lastContext_); }
  QString lastKeywords() const { return lastKeywords_; }
  QVariant accessAllowed() const { return accessAllowed_ ? QVariant(*accessAllowed_) : QVariant(); }
  const std::vector<recording::TranscriptionPrompt>& customPromptList() const { return customPrompts_; }
  // The built-in prompts in the interface language, then the user's own.
  std::vector<recording::TranscriptionPrompt> promptCatalogue() const;
  // The text of the chosen prompt (the standard one when it is gone).
  std::string minutesSystemPrompt() const;
  bool isWatched(const std::string& id) const { return watched_.count(id) > 0; }

  const std::vector<recording::LocalRecording>& local() const { return local_; }
  const std::vector<recording::TranscriptRecord>& transcriptRecords() const { return transcripts_; }
  std::optional<Progress> progressOf(const std::string& id) const;
  bool inBusy(const std::string& id) const { return busy_.count(id) > 0; }
  // The speaker turns of a transcript's text, for the detail view.
  Q_INVOKABLE QVariantList segmentsOf(const QString& transcriptId) const;
  // The catalogue text of a key, for the views.
  Q_INVOKABLE QString text(const QString& key, const QVariantMap& params = {}) const;
  // The catalogue keys of the edition's texts: what an empty history says
  // can be recorded, and a recording context's ("single_speaker",
  // "meeting", "lecture") name or description. A lecture outside the
  // school edition is a presentation, not a lesson.
  Q_INVOKABLE QString historyDescriptionKey() const;
  Q_INVOKABLE QString contextTextKey(const QString& context, bool description) const;

  // The first showing of the screen: recovery once, the history listener,
  // the local list.
  Q_INVOKABLE void start();
  Q_INVOKABLE void startRecording(const QString& context = QStringLiteral("meeting"), const QString& keywords = {});
  QVariantMap recorderLook() const;
  // The record button and its shortcut: while recording pauses or resumes;
  // otherwise true when a recording may start (nothing else runs), and the
  // caller then asks for its context.
  Q_INVOKABLE bool pressRecord();
  Q_INVOKABLE void pauseRecording() { recorder_.pause(); }
  Q_INVOKABLE void resumeRecording() { recorder_.resume(); }
  Q_INVOKABLE void stopRecording();
  Q_INVOKABLE bool uploadLocalRecording(const QString& id);
  Q_INVOKABLE void deleteLocalRecording(const QString& id);
  Q_INVOKABLE void refreshLocal();
  Q_INVOKABLE void clearNotice();
  Q_INVOKABLE void generateMinutes(const QString& model);
  // The model a new chat would use, for minutes and improvements.
  Q_INVOKABLE QString chosenModel() const;
  // Revises the selected transcript's minutes or text as the instruction
  // says, and saves the result.
  Q_INVOKABLE void improve(bool minutes, const QString& instruction, const QString& model);
  // Replaces the user's own prompts and the choice, and stores them.
  Q_INVOKABLE void savePrompts(const QVariantList& prompts, const QString& selectedId, bool showNotice);
  Q_INVOKABLE void loadPrompts();
  Q_INVOKABLE QString newPromptId() const;
  // A local audio file (a path or a file URL) becomes a local recording
  // that is uploaded and transcribed.
  Q_INVOKABLE void importAudioFile(const QString& file, const QString& context, const QString& keywords);
  // Whether a dropped or chosen file may be imported (a supported audio
  // extension, 1 byte to 1 GiB); a refused one is said in the notice.
  Q_INVOKABLE bool acceptsAudioFile(const QString& file);
  // The user's audio and video files of the file library
  // (cloudAudioFilesLoaded).
  Q_INVOKABLE void loadCloudAudioFiles();
  // A transcript made from the transcription in a file record.
  Q_INVOKABLE void loadTranscription(const QString& fileId, const QString& name);
  // The operations on the selected (or a named) transcript document.
  Q_INVOKABLE void saveEdits(const QString& text, bool minutes);
  Q_INVOKABLE void copyToClipboard(const QString& text);
  Q_INVOKABLE void clearTranscript();
  Q_INVOKABLE void renameTranscript(const QString& id, const QString& title);
  Q_INVOKABLE void deleteTranscript(const QString& id);
  // Whether the delete question may open for that transcript: not while
  // the model works, nor for the recording being made or still being
  // transcribed (what holds the delete button and menu entry too).
  Q_INVOKABLE bool mayDelete(const QString& id) const;
  Q_INVOKABLE void checkAccess();
  // The desktop's sound settings, where the microphone is chosen and
  // unmuted; a hint when this desktop has none we know.
  Q_INVOKABLE void openSoundSettings();
  // "1:05:03" from an hour on, else "4:07".
  Q_INVOKABLE QString durationText(double seconds) const;
  // "m:ss" of a playback time: seconds rounded down, minutes not split into
  // hours, a negative or non-finite time as 0:00.
  Q_INVOKABLE QString playbackTimeText(double seconds) const;
  // The audio part a transcript plays by default: the first URL whose
  // percent-decoded text holds "final_full", "_final." or "_final_" (any
  // letter case); 0 when none does or the list is empty (or is none).
  Q_INVOKABLE int preferredPartIndex(const QVariant& urls) const;
  // A formatting button of the Markdown editor on the selection [start,
  // end) of `text` (a range outside the text: the end of it): "bold" wraps
  // it in "**" (or "vet"), "italic" in "*" (or "cursief"), "heading" puts
  // `level` "#" and a blank before it (or "Kop n"), on a line of its own,
  // and "\n\n" after it. Gives {"text", "caret"}: the caret right after the
  // inserted markup.
  Q_INVOKABLE QVariantMap markdownFormat(const QString& text, int start, int end, const QString& format,
                                         int level = 1) const;
  // The palette entry (0 to 7) of a speaker label: its numerals read as a
  // number n give (n - 1) mod 8; otherwise the code-point sum mod 8. One
  // speaker keeps one colour in every turn.
  Q_INVOKABLE int speakerColorIndex(const QString& label) const;
  // The characters of a text as the user sees them (grapheme clusters), as
  // a title's 120 limit counts them.
  Q_INVOKABLE int graphemeCount(const QString& text) const;
  // The 1024-based size of a byte count ("1.5 MiB").
  Q_INVOKABLE QString sizeText(double bytes) const;
  // Exports the selected transcript (or its minutes) as "word" or "pdf" to
  // `destination`.
  Q_INVOKABLE void exportTranscript(bool minutes, const QString& format, bool includeHeaders,
                                    const QString& destination);
  // The same export into a file of the model's own (the one exported
  // before is removed), for the user to save where they choose; `exported`
  // names it.
  Q_INVOKABLE void exportForSaving(bool minutes, const QString& format, bool includeHeaders);
  // The name the save dialog suggests for an exported file: the selected
  // transcript's shown title with every "/" as "-", else the file's own
  // base name, then the file's extension.
  Q_INVOKABLE QString suggestedExportName(const QString& exportedPath) const;
  // That name in the user's documents folder, as the save dialog's first
  // choice.
  Q_INVOKABLE QUrl suggestedExportUrl(const QString& exportedPath) const;
  // Copies an exported file to `destination` (a path or file URL), over
  // what is there; false with the notice "FEATURES.TRANSCRIPTIE.EXPORT_ERROR"
  // when it cannot. The exported file stays.
  Q_INVOKABLE bool saveExportedFile(const QString& exportedPath, const QString& destination);
  // The application quits: a running recording is closed as stopped.
  void handleTermination();
  // The manifest checkpoint (every 5 s while recording).
  void checkpointManifest();
  std::string recordingLanguage() const;

 Q_SIGNALS:
  void transcribingChanged();
  void stateChanged();
  void localChanged();
  void transcriptsChanged();
  void selectionChanged();
  void noticeChanged();
  void minutesChanged();
  // A run on a worker ended (tests wait on it).
  void workFinished();
  void exported(const QString& path);
  void searchChanged();
  void visibleTranscriptsChanged();
  void selectedTranscriptChanged();
  void tabChanged();
  void promptsChanged();
  void lastChoiceChanged();
  void accessChanged();
  void cloudAudioFilesLoaded(const QVariantList& files);
  void editSaved(bool ok);

 private:
  void notify(std::string_view key, bool isError);
  // Whether the run of recording `id` (its upload, transcription or the
  // watch of its processing) is going on.
  bool isTranscribing(const std::string& id) const { return busy_.count(id) > 0 || watched_.count(id) > 0; }
  // Tells transcribingIds again when busy_ or watched_ changed it.
  void noteTranscribing();
  // Says why an import candidate is refused; false for an accepted one.
  bool noticeImportRefusal(const recording::ImportCandidate& candidate);
  // What an upload lacked of `r` (empty when it went up whole).
  QString lossText(const recording::LocalRecording& r) const;
  void notifyText(const std::string& text, bool isError);
  std::string lookup(std::string_view key) const;
  // The interface language's locale, for every date and size shown.
  QLocale dateLocale() const;
  void handleWriteFailure(recording::WriteFailure failure);
  bool ownsRecording(const recording::LocalRecording& r) const;
  // The same question for a worker: callable from any thread, it keeps
  // nothing of the model.
  std::function<bool()> ownerCheck(const recording::LocalRecording& r) const;
  void runUpload(recording::LocalRecording recording);
  void runProcessing(recording::LocalRecording recording);
  // A failed upload step: marked failed (upload, stopped) for its owner;
  // for anyone else only stopped, without a notice.
  void endFailedUpload(recording::LocalRecording recording);
  void finishRun(const std::string& id);
  void markFailed(recording::LocalRecording recording, recording::RecordingFailure failure,
                  std::optional<recording::RecordingStatus> status);
  void startHistoryListener();
  const recording::TranscriptRecord* selectedRecord() const;
  void watchProcessing(const recording::LocalRecording& recording);
  void finishImport(recording::LocalRecording recording);
  void completeTranscription(recording::LocalRecording recording);
  void applyPrompts(recording::StoredPrompts stored);
  void storePrompts(std::vector<recording::TranscriptionPrompt> prompts, std::string selectedId, bool showNotice);
  void upsertSelected(foundation::RecordFields fields, std::string_view successKey, std::function<void(bool)> done = {});
  QVariantMap recordRow(const recording::TranscriptRecord& record) const;
  QString displayTitle(const recording::TranscriptRecord& record) const;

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
  // The private folder of the export made for the save dialog; removed
  // with the model.
  std::filesystem::path savingExportFolder_;
  bool improving_ = false;
  bool microphoneDenied_ = false;
  bool microphoneMissing_ = false;
  QString search_;
  Tab tab_ = Tab::transcript;
  std::vector<recording::TranscriptionPrompt> customPrompts_;
  std::string selectedPromptId_{recording::kStandardPromptId};
  std::string lastContext_ = "meeting";
  QString lastKeywords_;
  std::optional<bool> accessAllowed_;
  std::set<std::string> watched_;
  std::vector<recording::LocalRecording> local_;
  std::vector<recording::TranscriptRecord> transcripts_;
  std::optional<std::string> selection_;
  std::set<std::string> busy_;
  // busy_ and watched_ together, as last told (noteTranscribing).
  QStringList transcribing_;
  // Recordings whose transcription the embedded backend cannot make: they
  // say that it needs the organisation's cloud backend.
  std::set<std::string> needsCloud_;
  std::map<std::string, Progress> progress_;
  std::set<std::string> progressShown_;  // the ids of progress_ the rows last saw
  QString noticeText_;
  bool noticeIsError_ = false;
  std::string streamedMinutes_;
  backend::ListenerRegistration listener_;
  app::BackgroundJobs jobs_;
};

}  // namespace corvane::recording_app
