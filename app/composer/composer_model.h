#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <QVariantList>
#include <QImage>
#include <QUrl>
#include <thread>
#include <QtQml/qqmlregistration.h>

#include "chatmodel/text_annotation.h"
#include "chatrun/composer_submission.h"
#include "composer/composer_attachment.h"
#include "composer/composer_files.h"
#include "composer/composer_rules.h"
#include "composer/private_cache.h"
#include "ui/gui_tasks.h"
#include "corvane/agent/runtime/stored_draft.h"
#include "corvane/core/clock.h"
#include "corvane/core/uuid.h"

namespace corvane::composer {

class CloudFilePickerModel;
class LiveVoiceButtonModel;
class DictationController;

using chatrun::ComposerSubmission;

// Where unsent input waits per chat (the runtime store's composer drafts).
class DraftStore {
 public:
  virtual ~DraftStore() = default;
  virtual void save(const std::optional<std::string>& chatId, const agent::StoredDraft& draft) = 0;
  virtual std::optional<agent::StoredDraft> load(const std::optional<std::string>& chatId) = 0;
};

// The state of one message composer (chat screen or start view): text,
// attachments, passage annotations, and the send, steer and queue rules.
// The host connects submitRequested / steerRequested / queueRequested.
// A file another screen already uploaded to start a chat with.
using PendingChatFile = foundation::PendingChatFile;

class ComposerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the chat screen")
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QVariantList attachments READ attachmentList NOTIFY attachmentsChanged)
  Q_PROPERTY(QVariantList visibleAttachments READ visibleAttachments NOTIFY attachmentsChanged)
  Q_PROPERTY(int overflowCount READ overflowCount NOTIFY attachmentsChanged)
  Q_PROPERTY(bool stripExpanded READ stripExpanded WRITE setStripExpanded NOTIFY attachmentsChanged)
  Q_PROPERTY(QVariantList annotations READ annotationList NOTIFY annotationsChanged)
  Q_PROPERTY(qint64 focusRequest READ focusRequest NOTIFY focusRequestChanged)
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  Q_PROPERTY(bool canSend READ canSend NOTIFY sendStateChanged)
  Q_PROPERTY(QString sendHintKey READ sendHintKey NOTIFY sendStateChanged)
  Q_PROPERTY(bool canDictate READ canDictate NOTIFY sendStateChanged)
  Q_PROPERTY(bool dictating READ dictating NOTIFY sendStateChanged)
  Q_PROPERTY(bool offline READ offline WRITE setOffline NOTIFY filesStateChanged)
  Q_PROPERTY(bool fileUploadAllowed READ fileUploadAllowed WRITE setFileUploadAllowed NOTIFY filesStateChanged)
  Q_PROPERTY(bool localModel READ localModel WRITE setLocalModel NOTIFY filesStateChanged)
  Q_PROPERTY(QVariantList attachmentMenu READ attachmentMenu NOTIFY filesStateChanged)
  Q_PROPERTY(bool showsFilePicker READ showsFilePicker WRITE setShowsFilePicker NOTIFY filesStateChanged)
  Q_PROPERTY(bool showsRepeatPicker READ showsRepeatPicker WRITE setShowsRepeatPicker NOTIFY filesStateChanged)
  Q_PROPERTY(bool showsSettings READ showsSettings WRITE setShowsSettings NOTIFY filesStateChanged)
  Q_PROPERTY(QVariantList repeatDocuments READ repeatDocumentList NOTIFY repeatDocumentsChanged)
  Q_PROPERTY(QString previewFile READ previewFile NOTIFY previewChanged)
  Q_PROPERTY(QUrl previewUrl READ previewUrl NOTIFY previewChanged)
  Q_PROPERTY(QString previewKind READ previewKindText NOTIFY previewChanged)
  Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
  // The live voice button, when the window has live voice.
  Q_PROPERTY(QObject* liveVoice READ liveVoice NOTIFY liveVoiceChanged)

 public:
  // `store`, `drafts` and `followUp` must outlive the model; `chatId` is
  // none on the start screen.
  ComposerModel(AttachmentStore& store, DraftStore& drafts, std::optional<std::string> chatId,
                core::Clock& clock = core::Clock::system(), core::UuidSource& uuids = core::UuidSource::random(),
                QObject* parent = nullptr);
  // Keeps the input as the chat's draft.
  ~ComposerModel() override;

  QString text() const { return QString::fromStdString(text_); }
  const std::string& textValue() const { return text_; }
  void setText(const QString& text);
  void setTextValue(std::string text);

  const std::vector<ComposerAttachment*>& attachments() const { return attachments_; }
  QVariantList attachmentList() const;
  QVariantList visibleAttachments() const;
  int overflowCount() const;
  bool stripExpanded() const { return stripExpanded_; }
  void setStripExpanded(bool expanded);

  const std::vector<chatmodel::ChatTextAnnotation>& annotations() const { return annotations_; }
  QVariantList annotationList() const;
  qint64 focusRequest() const { return focusRequest_; }
  bool running() const { return running_; }
  void setRunning(bool running);
  FollowUpBehavior followUp() const { return followUp_; }
  void setFollowUp(FollowUpBehavior behavior) { followUp_ = behavior; }
  // Where a send during a run reads the user's follow-up behaviour, each
  // time; unset, the behaviour set last.
  void setFollowUpSource(std::function<FollowUpBehavior()> source) { followUpSource_ = std::move(source); }

  bool canSend() const;
  bool uploadPending() const;
  QString sendHintKey() const;
  bool canDictate() const;
  bool dictating() const;

  // Files from the picker, a drop or a paste. Offline: the refusal text's
  // key is returned and nothing is added.
  std::optional<std::string> addFiles(const std::vector<std::filesystem::path>& files, bool offline);
  Q_INVOKABLE QString addLocalFiles(const QStringList& paths, bool offline);
  // A pasted picture: written as PNG into a new private folder of the
  // user's cache (kept until the composer goes, for retries) and attached.
  // None, or the refusal's key when offline or it cannot be written.
  std::optional<std::string> addPastedImage(const QImage& image, bool offline);
  Q_INVOKABLE void removeAttachment(const QString& attachmentId);
  Q_INVOKABLE void retry(const QString& attachmentId);
  // Gates of every way files come in: closed mode may forbid files; an
  // offline window or an "offline-" chat takes none. Set by the host.
  bool offline() const { return offline_; }
  void setOffline(bool offline);
  bool fileUploadAllowed() const { return fileUploadAllowed_; }
  void setFileUploadAllowed(bool allowed);
  // The chat's model is a local one: no processing per file.
  bool localModel() const { return localModel_; }
  void setLocalModel(bool local);
  // Files from the importer, a drop or a paste through both gates; a
  // refusal is a notice ("CHAT.INPUT.PASTE_FILES_NOT_ALLOWED", the offline
  // text). Returns whether files were added.
  Q_INVOKABLE bool attachFiles(const QStringList& paths);
  // A drop: only local file URLs count (text and web links are ignored);
  // folders and unreadable files are refused with a notice, the rest is
  // attached in the drop's order.
  Q_INVOKABLE bool dropUrls(const QList<QUrl>& urls);
  // The attachment menu: {action, title key, symbol} per item.
  QVariantList attachmentMenu() const;
  bool showsFilePicker() const { return showsFilePicker_; }
  void setShowsFilePicker(bool shown);
  bool showsRepeatPicker() const { return showsRepeatPicker_; }
  void setShowsRepeatPicker(bool shown);
  bool showsSettings() const { return showsSettings_; }
  void setShowsSettings(bool shown);
  // Files of the cloud library chosen in the existing-files picker; one
  // already attached (same file id) is not added again.
  void addExistingFiles(const std::vector<CloudFileRecord>& records);
  // Files already in storage handed over by another screen (the start
  // view's pending chat files); one already attached is skipped. Images
  // get their data URI once a copy is fetched.
  void addPendingFiles(const std::vector<PendingChatFile>& files);
  // The sheet that showsFilePicker and showsRepeatPicker open; the flags
  // fall back when it closes. Must outlive the model, or be none.
  void setFilePicker(CloudFilePickerModel* picker) { filePicker_ = picker; }
  const std::vector<CloudFileRecord>& repeatDocumentRecords() const { return repeatDocuments_; }
  QVariantList repeatDocumentList() const;
  // The repeat-documents picker confirmed: the list becomes exactly the
  // choice, or empty while closed mode forbids files.
  void repeatDocumentsChosen(std::vector<CloudFileRecord> records);
  // Puts the repeat documents of a prompt back as they were sent (a refused
  // prompt), whatever closed mode allows now: they were allowed when chosen.
  void setRepeatDocuments(std::vector<CloudFileRecord> records);
  Q_INVOKABLE void removeRepeatDocument(const QString& recordId);
  // The chip's name was clicked: its local file opens in the preview
  // (image, text or PDF) or, for other kinds, with the desktop's handler.
  Q_INVOKABLE void openAttachment(const QString& attachmentId);
  Q_INVOKABLE void closePreview();
  // A paste the input hands over. False: not ours, the input pastes the
  // text itself; true: files attached or a refusal shown (nothing pasted).
  bool paste(const QMimeData& data);
  // The same for the system clipboard (Ctrl+V in the input).
  Q_INVOKABLE bool pasteClipboard();
  QString previewFile() const { return preview_ ? QString::fromStdString(preview_->string()) : QString(); }
  QUrl previewUrl() const { return preview_ ? QUrl::fromLocalFile(previewFile()) : QUrl(); }
  QString previewKindText() const;
  QString previewText() const { return previewText_; }

  void addAnnotation(const chatmodel::ChatTextAnnotation& annotation);
  Q_INVOKABLE void removeAnnotation(const QString& annotationId);
  Q_INVOKABLE void requestFocus();

  ComposerSubmission submission() const;
  // Empties what a send took; focus request and flags stay.
  void reset();
  agent::StoredDraft draft() const;
  void restore(const agent::StoredDraft& draft);
  void saveDraft();
  // Saves the draft at once; a failure is reported once per process
  // ("DESKTOP_PREMIUM.DRAFT_UNAVAILABLE") and the input stays.
  Q_INVOKABLE void saveDraftNow();
  // Every change of the text or of an attachment's readiness saves the
  // draft this long after the last one (a burst of typing writes once).
  static constexpr int kDraftSaveDelayMs = 200;
  bool draftSavePending() const { return draftTimer_.isActive(); }
  // The once-per-process flag of the draft failure notice, for tests.
  static void resetDraftFailureNotice();

  // Return (primary) or Tab: submit, or during a run steer or queue the text.
  Q_INVOKABLE void send(bool primary = true);
  // The send-options menu during a run: the text goes to the running
  // request, or waits for its end, whatever the follow-up behaviour says.
  Q_INVOKABLE void steerNow();
  Q_INVOKABLE void queueNext();
  // The stop button of a running answer.
  Q_INVOKABLE void stopRun() { Q_EMIT stopRequested(); }

  // The live voice button follows this composer's run and dictation.
  // Must outlive the model, or be none.
  void setLiveVoice(LiveVoiceButtonModel* voice);
  QObject* liveVoice() const;

  // Dictation: the controller delivers the whole text spoken since start.
  void setDictation(DictationController* dictation, std::string language);
  // The same, the language asked at each start (the interface language).
  void setDictation(DictationController* dictation, std::function<std::string()> language);
  Q_INVOKABLE void startDictation();
  Q_INVOKABLE void stopDictation(bool andSend);
  void applyDictatedText(const std::string& dictated, std::uint64_t session);

 Q_SIGNALS:
  // The input should take the keyboard focus (the view gives it).
  void focusRequested();
  void textChanged();
  void attachmentsChanged();
  void annotationsChanged();
  void focusRequestChanged();
  void runningChanged();
  void sendStateChanged();
  void submitRequested();
  void steerRequested(const QString& text);
  void queueRequested(const QString& text);
  void noticeRequested(const QString& key);
  void stopRequested();
  void filesStateChanged();
  void repeatDocumentsChanged();
  void previewChanged();
  // A file the app does not show itself: the host opens it on the desktop.
  void openExternallyRequested(const QUrl& file);
  // A draft was written to the store (also a deleting save of an empty one).
  void draftSaved();
  void liveVoiceChanged();

 private:
  void scheduleDraftSave();
  void watchReadiness();
  ComposerAttachment* makeAttachment(const std::filesystem::path& file);
  // `keepSteps`: see ComposerAttachment::discard.
  void retire(ComposerAttachment* attachment, bool keepSteps = false);
  void notifyAttachments();

  AttachmentStore& store_;
  DraftStore& drafts_;
  std::optional<std::string> chatId_;
  core::Clock& clock_;
  QPointer<LiveVoiceButtonModel> liveVoice_;
  core::UuidSource& uuids_;

  std::string text_;
  std::vector<ComposerAttachment*> attachments_;
  // Sent, waiting for their deleteLater; ended here if the model goes first.
  std::vector<QPointer<ComposerAttachment>> sent_;
  std::vector<std::unique_ptr<ComposerAttachment>> retired_;  // their clean-up still runs
  std::vector<TemporaryFolder> pasted_;  // declared before attachments die: see the destructor
  int pastedCount_ = 0;
  std::vector<chatmodel::ChatTextAnnotation> annotations_;
  std::vector<CloudFileRecord> repeatDocuments_;
  CloudFilePickerModel* filePicker_ = nullptr;
  bool offline_ = false;
  bool fileUploadAllowed_ = true;
  bool localModel_ = false;
  bool showsFilePicker_ = false;
  bool showsRepeatPicker_ = false;
  bool showsSettings_ = false;
  std::optional<std::filesystem::path> preview_;
  PreviewKind previewKind_ = PreviewKind::external;
  QString previewText_;
  qint64 focusRequest_ = 0;
  bool running_ = false;
  bool stripExpanded_ = false;
  FollowUpBehavior followUp_ = FollowUpBehavior::steer;
  std::function<FollowUpBehavior()> followUpSource_;

  // The stored draft has been read: before, a save would delete it.
  bool draftLoaded_ = false;
  QTimer draftTimer_;
  std::vector<bool> readiness_;  // per attachment: it has a record or an error

  DictationController* dictation_ = nullptr;
  std::function<std::string()> dictationLanguage_;
  std::string dictationBase_;
  // The dictation whose deliveries still count: cleared when it is stopped
  // or its send word fired, so a late final result cannot send again.
  std::optional<std::uint64_t> dictationSession_;
  std::uint64_t nextDictationSession_ = 0;

  void showPreview(const std::filesystem::path& file);
  // Downloads for previews: their folders in the private cache, their
  // results handed back through guiTasks_. The downloads are declared last,
  // so they are stopped and joined before what they use goes.
  app::GuiTasks guiTasks_;
  std::vector<TemporaryFolder> previewFolders_;
  std::vector<std::jthread> downloads_;
};

}  // namespace corvane::composer
