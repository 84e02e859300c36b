/*
 * Holds the state of one chat input (text, attachments, annotations, repeat documents) and turns
 * it into a submission, a steer or a queued text. Picked, dropped, pasted and pending files all
 * become ComposerAttachment objects in attachments_; after changing that list a method calls
 * notifyAttachments(), which wires their signals to the send state and the draft. The draft is
 * restored during construction and saved after a pause in changes, at quit and at destruction.
 * Preview downloads run on their own threads and come back through guiTasks_. Dictation rewrites
 * the text through numbered sessions, so late results can be told apart.
 */
#include "composer/composer_model.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include <QCoreApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QVariantMap>

#include "chatmodel/notifying_property.h"
#include "composer/cloud_file_picker_model.h"
#include "composer/dictation_controller.h"
#include "composer/live_voice_button_model.h"

namespace corvane::composer {

namespace {
constexpr std::size_t kImageLimit = 10;
constexpr auto kOfflineKey = "OFFLINE_MODE.CLOUD_FEATURE_UNAVAILABLE";
constexpr auto kDraftUnavailableKey = "DESKTOP_PREMIUM.DRAFT_UNAVAILABLE";
// Shared by every composer of the process: a failing draft store is told
// once per run, however many saves fail.
std::atomic<bool> draftFailureShown{false};
}  // namespace

void ComposerModel::resetDraftFailureNotice() { draftFailureShown = false; }

ComposerModel::ComposerModel(AttachmentStore& store, DraftStore& drafts, std::optional<std::string> chatId,
                             core::Clock& clock, core::UuidSource& uuids, QObject* parent)
    : QObject(parent), store_(store), drafts_(drafts), chatId_(std::move(chatId)), clock_(clock), uuids_(uuids) {
  // Text, attachments, annotations and the running state all feed canSend(), so a change of each
  // is passed on as sendStateChanged.
  connect(this, &ComposerModel::textChanged, this, &ComposerModel::sendStateChanged);
  connect(this, &ComposerModel::attachmentsChanged, this, &ComposerModel::sendStateChanged);
  connect(this, &ComposerModel::annotationsChanged, this, &ComposerModel::sendStateChanged);
  connect(this, &ComposerModel::runningChanged, this, &ComposerModel::sendStateChanged);
  connect(this, &ComposerModel::attachmentsChanged, this, &ComposerModel::filesStateChanged);
  // Single shot, and restarted by each text change: a burst of typing ends in one save,
  // kDraftSaveDelayMs after the last change.
  draftTimer_.setSingleShot(true);
  draftTimer_.setInterval(kDraftSaveDelayMs);
  connect(&draftTimer_, &QTimer::timeout, this, &ComposerModel::saveDraftNow);
  connect(this, &ComposerModel::textChanged, this, &ComposerModel::scheduleDraftSave);
  connect(this, &ComposerModel::attachmentsChanged, this, &ComposerModel::watchReadiness);
  try {
    if (auto stored = drafts_.load(chatId_)) restore(*stored);
  } catch (const std::exception&) {
    // An unreadable draft is dropped; the composer starts empty.
  }
  // Set only after the restore: the signals restore() emits reach scheduleDraftSave() while this
  // is still false, so loading a draft does not at once schedule saving it again.
  draftLoaded_ = true;
  if (auto* app = QCoreApplication::instance()) {
    // At quit the timer may not fire any more, so a pending change is saved right away.
    connect(app, &QCoreApplication::aboutToQuit, this, &ComposerModel::saveDraftNow);
  }
}

ComposerModel::~ComposerModel() {
  // Every download is asked to stop before clear() joins the first one, so they wind down together
  // rather than one after the other. They are joined here because their threads use this model.
  for (auto& download : downloads_) download.request_stop();
  downloads_.clear();
  draftTimer_.stop();
  try {
    // Must run before the attachments are deleted, since draft() reads their records and names.
    saveDraft();
  } catch (const std::exception&) {
    // The draft is lost, the input with it: nothing else to do at teardown.
  }
  // Uploads end before their pasted files are removed.
  for (auto* attachment : attachments_) delete attachment;
  // Those the event loop has already deleted are null here, and deleting null does nothing.
  for (auto& attachment : sent_) delete attachment.data();
  attachments_.clear();
  retired_.clear();
}

void ComposerModel::setText(const QString& text) { setTextValue(text.toStdString()); }

// The typed, restored, dictated and cleared text all pass through here, so the send state and the
// draft timer follow each of them.
void ComposerModel::setTextValue(std::string text) {
  if (chatmodel::assignIfChanged(text_, std::move(text))) emit textChanged();
}

// Drops the old connections first because it runs after every change of the list: without that, an
// attachment that was there for three calls would trigger each slot three times per change.
void ComposerModel::notifyAttachments() {
  for (auto* attachment : attachments_) {
    disconnect(attachment, &ComposerAttachment::changed, this, nullptr);
    connect(attachment, &ComposerAttachment::changed, this, &ComposerModel::sendStateChanged);
    connect(attachment, &ComposerAttachment::changed, this, &ComposerModel::watchReadiness);
  }
  emit attachmentsChanged();
}

QVariantList ComposerModel::attachmentList() const {
  QVariantList list;
  for (auto* attachment : attachments_) list.append(QVariant::fromValue(static_cast<QObject*>(attachment)));
  return list;
}

QVariantList ComposerModel::visibleAttachments() const {
  // The loop below indexes attachments_ without a check, so the layout's visible count must stay
  // within the number of attachments it was given.
  const auto layout = stripLayout(attachments_.size(), stripExpanded_);
  QVariantList list;
  for (std::size_t i = 0; i < layout.visible; ++i) {
    list.append(QVariant::fromValue(static_cast<QObject*>(attachments_[i])));
  }
  return list;
}

int ComposerModel::overflowCount() const {
  return static_cast<int>(stripLayout(attachments_.size(), stripExpanded_).overflow);
}

// No attachment changes here, but visibleAttachments() and overflowCount() depend on the flag, so
// their signal is emitted. No draft save follows, as watchReadiness() finds the same readiness as
// before.
void ComposerModel::setStripExpanded(bool expanded) {
  if (chatmodel::assignIfChanged(stripExpanded_, expanded)) emit attachmentsChanged();
}

QVariantList ComposerModel::annotationList() const {
  QVariantList list;
  for (const auto& annotation : annotations_) {
    QVariantMap row;
    row[QStringLiteral("id")] = QString::fromStdString(annotation.id());
    row[QStringLiteral("text")] = QString::fromStdString(annotation.text);
    row[QStringLiteral("comment")] = QString::fromStdString(annotation.comment);
    list.append(row);
  }
  return list;
}

void ComposerModel::setRunning(bool running) {
  if (chatmodel::assignIfChanged(running_, running)) emit runningChanged();
}

// A failed attachment is not pending, so it does not hold back sending; submission() leaves it out
// instead.
bool ComposerModel::uploadPending() const {
  return std::any_of(attachments_.begin(), attachments_.end(), [](auto* a) { return a->pending(); });
}

// Judges by the stored followUp_; only send() asks followUpSource_ for a fresh value.
bool ComposerModel::canSend() const {
  return sendAction({text_, annotations_.size(), uploadPending(), running_}, followUp_) != SendAction::none;
}

// The first match wins: while a file uploads during a recording, the hint is to wait for the file,
// not to stop and send.
QString ComposerModel::sendHintKey() const {
  if (uploadPending()) return QStringLiteral("CHAT.INPUT.WAIT_FOR_FILES");
  if (dictation_ && dictation_->recording()) return QStringLiteral("CHAT.STOP_AND_SEND");
  if (running_) return QStringLiteral("LOCAL.STEER");
  return QStringLiteral("CHAT.SEND_PROMPT");
}

// Offers dictation only for a blank input without annotations and with nothing running.
// startDictation() does not repeat these tests; it checks the controller alone.
bool ComposerModel::canDictate() const {
  const bool active = dictation_ && (dictation_->recording() || dictation_->starting());
  return dictation_ && !active && isTextBlank(text_) && annotations_.empty() && !running_;
}

bool ComposerModel::dictating() const { return dictation_ && (dictation_->recording() || dictation_->starting()); }

// Made without a parent, so the model has to free it: through attachments_, through retired_ once
// it is taken out, or through the deferred deletion in reset().
ComposerAttachment* ComposerModel::makeAttachment(const std::filesystem::path& file) {
  return new ComposerAttachment(uuids_.next(), file, nullptr);
}

// Returns the key of the refusal, or nothing when the files were taken. The signals are wired once
// after the loop; upload progress is queued to the GUI thread, so none of it is missed in between.
std::optional<std::string> ComposerModel::addFiles(const std::vector<std::filesystem::path>& files, bool offline) {
  if (offline) return std::string(kOfflineKey);
  for (const auto& file : files) {
    auto* attachment = makeAttachment(file);
    attachments_.push_back(attachment);
    attachment->startUpload(store_);
  }
  notifyAttachments();
  return std::nullopt;
}

QString ComposerModel::addLocalFiles(const QStringList& paths, bool offline) {
  std::vector<std::filesystem::path> files;
  for (const auto& path : paths) files.emplace_back(path.toStdString());
  const auto refusal = addFiles(files, offline);
  return refusal ? QString::fromStdString(*refusal) : QString();
}

std::optional<std::string> ComposerModel::addPastedImage(const QImage& image, bool offline) {
  if (offline) return std::string(kOfflineKey);
  try {
    TemporaryFolder folder(composerCacheFolder());
    const auto file = folder.path() / ("pasted-image-" + std::to_string(++pastedCount_) + ".png");
    if (!image.save(QString::fromStdString(file.string()), "PNG")) return std::string("FILE.PROCESSING_FAILED");
    // The folder moves into pasted_ before the upload starts, because the upload reads the picture
    // from it and a retry may read it again. Left as a local, the folder would end with this
    // block.
    pasted_.push_back(std::move(folder));
    addFiles({file}, false);
  } catch (const std::filesystem::filesystem_error&) {
    return std::string("FILE.PROCESSING_FAILED");
  }
  return std::nullopt;
}

// Takes an attachment out without deleting it: its destructor joins the worker, which could hold
// up the GUI thread while an upload winds down. It is disconnected first, so its late changes no
// longer reach the model, and stays in retired_ until the model goes.
void ComposerModel::retire(ComposerAttachment* attachment, bool keepSteps) {
  disconnect(attachment, nullptr, this, nullptr);
  attachment->discard(keepSteps);
  retired_.emplace_back(attachment);
}

void ComposerModel::removeAttachment(const QString& attachmentId) {
  const auto id = attachmentId.toStdString();
  const auto found = std::find_if(attachments_.begin(), attachments_.end(), [&](auto* a) { return a->id() == id; });
  if (found == attachments_.end()) return;
  // Copied out before the erase, which invalidates the iterator.
  auto* attachment = *found;
  attachments_.erase(found);
  retire(attachment);
  notifyAttachments();
}

// Puts a new attachment in the place of the failed one, so the third of five chips stays the
// third. The replacement has a new id; the one passed in finds nothing afterwards.
void ComposerModel::retry(const QString& attachmentId) {
  const auto id = attachmentId.toStdString();
  const auto found = std::find_if(attachments_.begin(), attachments_.end(), [&](auto* a) { return a->id() == id; });
  if (found == attachments_.end()) return;
  const auto position = found - attachments_.begin();
  auto* old = *found;
  auto* replacement = makeAttachment(old->file());
  // Has to come before startUpload(), which copies the steps for its thread; set later, they would
  // not reach the upload.
  replacement->resumeFrom(old->steps());
  attachments_[static_cast<std::size_t>(position)] = replacement;
  retire(old, /*keepSteps=*/true);  // the replacement goes on from them
  replacement->startUpload(store_);
  notifyAttachments();
}

void ComposerModel::setOffline(bool offline) {
  if (chatmodel::assignIfChanged(offline_, offline)) emit filesStateChanged();
}

// Only changes the gate. attachFiles(), paste(), dropUrls() and the picker callbacks read it when
// they run; what is already attached stays.
void ComposerModel::setFileUploadAllowed(bool allowed) {
  if (chatmodel::assignIfChanged(fileUploadAllowed_, allowed)) emit filesStateChanged();
}

void ComposerModel::setLocalModel(bool local) {
  if (chatmodel::assignIfChanged(localModel_, local)) emit filesStateChanged();
}

// Opens the sheet when set to true. Setting false only updates the flag and does not close the
// picker: the picker's own close callback comes through here to clear it. The callbacks hold a
// QPointer because the picker may still call them after this model is gone.
void ComposerModel::setShowsFilePicker(bool shown) {
  if (!chatmodel::assignIfChanged(showsFilePicker_, shown)) return;
  emit filesStateChanged();
  if (!shown || !filePicker_) return;
  QPointer<ComposerModel> self(this);
  filePicker_->open(
      false, "CHAT.SELECT_EXISTING_FILES", {},
      [self](std::vector<CloudFileRecord> chosen) {
        // Asks for the permission again on confirmation, since it may have been withdrawn while
        // the sheet was open.
        if (ComposerModel* me = self.data(); me != nullptr && me->fileUploadAllowed()) me->addExistingFiles(chosen);
      },
      [self] {
        if (ComposerModel* me = self.data()) me->setShowsFilePicker(false);
      });
}

void ComposerModel::setShowsRepeatPicker(bool shown) {
  if (!chatmodel::assignIfChanged(showsRepeatPicker_, shown)) return;
  emit filesStateChanged();
  if (!shown || !filePicker_) return;
  std::set<std::string> current;
  // The current documents start out selected, so a confirmed choice replaces the list rather than
  // adding to it: unticking one removes it.
  for (const auto& record : repeatDocuments_) current.insert(record.id);
  QPointer<ComposerModel> self(this);
  filePicker_->open(
      true, "CHAT.PROCESS_PER_FILE", std::move(current),
      [self](std::vector<CloudFileRecord> chosen) {
        if (ComposerModel* me = self.data()) me->repeatDocumentsChosen(std::move(chosen));
      },
      [self] {
        if (ComposerModel* me = self.data()) me->setShowsRepeatPicker(false);
      });
}

void ComposerModel::setShowsSettings(bool shown) {
  if (chatmodel::assignIfChanged(showsSettings_, shown)) emit filesStateChanged();
}

// True when at least one file was handed to an upload. A refusal is told through noticeRequested,
// while an empty list that passes the gates gives false without a notice.
bool ComposerModel::attachFiles(const QStringList& paths) {
  if (!fileUploadAllowed_) {
    emit noticeRequested(QStringLiteral("CHAT.INPUT.PASTE_FILES_NOT_ALLOWED"));
    return false;
  }
  // A chat counts as offline through the flag or through its own id, whichever says so first.
  const bool offlineChat = offline_ || (chatId_ && isOfflineChatId(*chatId_));
  std::vector<std::filesystem::path> files;
  for (const auto& path : paths) files.emplace_back(path.toStdString());
  if (const auto refusal = addFiles(files, offlineChat)) {
    emit noticeRequested(QString::fromStdString(*refusal));
    return false;
  }
  return !files.empty();
}

bool ComposerModel::dropUrls(const QList<QUrl>& urls) {
  std::vector<std::filesystem::path> paths;
  for (const auto& url : urls) {
    if (url.isLocalFile()) paths.emplace_back(url.toLocalFile().toStdString());
  }
  // The gates come first, as for a paste: they say why nothing is added.
  if (!fileUploadAllowed_ || offline_ || (chatId_ && isOfflineChatId(*chatId_))) return attachFiles({});
  // Each kind of refusal is told once, whatever its count: two good files, three folders and a
  // missing path give two attachments and two notices.
  const auto sorted = sortDroppedFiles(paths);
  if (sorted.folders > 0) emit noticeRequested(QString::fromUtf8(kDropFolderKey.data(), kDropFolderKey.size()));
  if (sorted.unreadable > 0) {
    emit noticeRequested(QString::fromUtf8(kDropUnreadableKey.data(), kDropUnreadableKey.size()));
  }
  QStringList files;
  for (const auto& file : sorted.files) files.append(QString::fromStdString(file.string()));
  return attachFiles(files);
}

QVariantList ComposerModel::attachmentMenu() const {
  // Indexed by the value of MenuAction (processPerFile is 3), so the names must stay in the order
  // of that enum.
  static constexpr const char* kActions[] = {"uploadFiles", "selectExisting", "manageFiles", "processPerFile"};
  QVariantList list;
  for (const auto& item : attachmentMenuItems(localModel_, attachments_.size())) {
    QVariantMap entry;
    entry[QStringLiteral("action")] = QString::fromLatin1(kActions[static_cast<int>(item.action)]);
    entry[QStringLiteral("titleKey")] = QString::fromStdString(item.titleKey);
    entry[QStringLiteral("symbol")] = QString::fromStdString(item.symbol);
    list.append(entry);
  }
  return list;
}

void ComposerModel::addExistingFiles(const std::vector<CloudFileRecord>& records) {
  bool added = false;
  for (const auto& record : records) {
    const bool attached = std::any_of(attachments_.begin(), attachments_.end(), [&](auto* a) {
      return a->uploaded() && a->uploaded()->id == record.id;
    });
    if (attached) continue;
    // The upload record keeps folder and file name apart: storagePath takes the folder alone here,
    // not the joined path that CloudFileRecord::storagePath() returns.
    UploadRecord uploaded;
    uploaded.id = record.id;
    uploaded.fileName = record.file;
    uploaded.storagePath = record.folder;
    uploaded.mimeType = record.contentType;
    uploaded.isImage = record.isImage;
    uploaded.label = record.name;
    // No store to discard with: removing the chip must not delete a
    // library file the user chose.
    auto* attachment = ComposerAttachment::existing(uuids_.next(), std::move(uploaded), record.name);
    attachments_.push_back(attachment);
    // The fetch makes the data URI an image is sent with. It also keeps the copy, so
    // openAttachment() can show it without a second download.
    if (attachment->isImage()) attachment->loadStoredImage(store_, true);
    added = true;
  }
  if (added) notifyAttachments();
}

void ComposerModel::addPendingFiles(const std::vector<PendingChatFile>& files) {
  bool added = false;
  for (const auto& file : files) {
    const bool attached = std::any_of(attachments_.begin(), attachments_.end(), [&](auto* a) {
      return a->uploaded() && a->uploaded()->id == file.file.id;
    });
    if (attached) continue;
    auto record = file.file;
    // Without a name of its own the chip shows the stored file name, and the record keeps the
    // label it came with.
    const std::string name = file.name.empty() ? record.fileName : file.name;
    if (!file.name.empty()) record.label = file.name;
    // Read now because the record is moved into the attachment below.
    const bool image = record.isImage;
    // Another screen's upload for this chat: the chip leaves it in storage.
    auto* attachment = new ComposerAttachment(uuids_.next(), {}, std::move(record), name, std::nullopt, nullptr);
    attachments_.push_back(attachment);
    // The copy is not kept for previews, so opening the chip later downloads one.
    if (image) attachment->loadStoredImage(store_, false);
    added = true;
  }
  if (added) notifyAttachments();
}

QVariantList ComposerModel::repeatDocumentList() const {
  QVariantList list;
  for (const auto& record : repeatDocuments_) {
    QVariantMap entry;
    entry[QStringLiteral("id")] = QString::fromStdString(record.id);
    entry[QStringLiteral("name")] = QString::fromStdString(record.name);
    list.append(entry);
  }
  return list;
}

// With uploads closed by the time the user confirms, the choice counts as empty and also clears
// the documents chosen before. setRepeatDocuments() applies no such gate.
void ComposerModel::repeatDocumentsChosen(std::vector<CloudFileRecord> records) {
  if (!fileUploadAllowed_) records.clear();
  if (chatmodel::assignIfChanged(repeatDocuments_, std::move(records))) emit repeatDocumentsChanged();
}

void ComposerModel::setRepeatDocuments(std::vector<CloudFileRecord> records) {
  if (chatmodel::assignIfChanged(repeatDocuments_, std::move(records))) emit repeatDocumentsChanged();
}

void ComposerModel::removeRepeatDocument(const QString& recordId) {
  const auto id = recordId.toStdString();
  if (std::erase_if(repeatDocuments_, [&](const auto& r) { return r.id == id; }) > 0) emit repeatDocumentsChanged();
}

// Tries the sources from nearest to farthest: the file it was attached from, a copy fetched
// earlier, then the stored object. The disk is asked on every click, because the original may have
// been moved since.
void ComposerModel::openAttachment(const QString& attachmentId) {
  const auto id = attachmentId.toStdString();
  const auto found = std::find_if(attachments_.begin(), attachments_.end(), [&](auto* a) { return a->id() == id; });
  if (found == attachments_.end()) return;
  ComposerAttachment* attachment = *found;
  std::error_code error;
  if (!attachment->file().empty() && std::filesystem::is_regular_file(attachment->file(), error)) {
    showPreview(attachment->file());
    return;
  }
  if (attachment->localFile()) {
    showPreview(*attachment->localFile());
    return;
  }
  if (!attachment->uploaded()) return;
  // The local file is gone: the stored object is fetched into a private
  // cache folder that lives as long as the composer.
  const auto record = *attachment->uploaded();
  // Cut to its last component, so the download lands directly in the new folder whatever path the
  // stored name carries.
  const auto name = localFileName(record.fileName);
  if (!name) return;
  std::filesystem::path target;
  try {
    // Each download gets its own folder, so two stored files of the same name do not overwrite
    // each other.
    previewFolders_.emplace_back(composerCacheFolder());
    target = previewFolders_.back().path() / *name;
  } catch (const std::filesystem::filesystem_error&) {
    return;
  }
  // Turns null if the attachment is deleted during the download, for example after reset(); the
  // result is then dropped. The thread itself works on copies of the record and the target and
  // does not touch the attachment.
  QPointer<ComposerAttachment> guard(attachment);
  AttachmentStore* store = &store_;
  downloads_.emplace_back([this, store, record, target, guard](std::stop_token stop) {
    try {
      store->download(record, target, stop);
    } catch (const std::exception&) {
      return;  // no preview and no message; a later click tries again
    }
    // Runs on the GUI thread while the model lives (guiTasks_ is its own).
    guiTasks_.post([this, target, guard] {
      if (guard.isNull()) return;
      guard->setLocalFile(target);
      showPreview(target);
    });
  });
}

// A file for the desktop's handler leaves a preview that is already open as it was; the other
// kinds replace it.
void ComposerModel::showPreview(const std::filesystem::path& file) {
  const auto kind = composer::previewKind(file);
  if (kind == PreviewKind::external) {
    emit openExternallyRequested(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    return;
  }
  previewText_.clear();
  if (kind == PreviewKind::text) {
    // A preview, not an editor: the first 256 KiB are enough to look at.
    QFile in(QString::fromStdString(file.string()));
    // Reads at most 262144 bytes, and a cut inside a multi-byte character shows a replacement
    // character at the end. A file that does not open gives an empty preview.
    if (in.open(QIODevice::ReadOnly)) previewText_ = QString::fromUtf8(in.read(256 * 1024));
  }
  preview_ = file;
  previewKind_ = kind;
  emit previewChanged();
}

// True means the paste is dealt with, even when it was refused with a notice; false leaves it to
// the text input. A copy that offers both a picture and text, but no files, is pasted as text.
bool ComposerModel::paste(const QMimeData& data) {
  QStringList files;
  for (const auto& url : data.urls()) {
    if (url.isLocalFile()) files.append(url.toLocalFile());
  }
  const bool image = data.hasImage();
  // Plain text (a text with neither files nor a picture) is the input's.
  if (files.isEmpty() && (!image || data.hasText())) return false;
  // Filled by position, so the values must follow the field order of PasteState: offline, upload
  // pending, upload allowed, file URLs, image.
  const auto outcome = pasteOutcome({offline_ || (chatId_ && isOfflineChatId(*chatId_)), uploadPending(),
                                     fileUploadAllowed_, !files.isEmpty(), image});
  switch (outcome.action) {
    case PasteAction::pasteText:
      return false;
    case PasteAction::attachFiles:
      attachFiles(files);
      return true;
    case PasteAction::attachImage: {
      const auto picture = qvariant_cast<QImage>(data.imageData());
      // addPastedImage() returns nothing on success, hence the negation. It is told the chat is
      // online because pasteOutcome() has already refused offline pastes.
      if (!picture.isNull() && !addPastedImage(picture, false)) return true;
      emit noticeRequested(QStringLiteral("CHAT.INPUT.PASTE_FILES_NOT_ALLOWED"));
      return true;
    }
    case PasteAction::refuse:
      break;
  }
  emit noticeRequested(QString::fromStdString(outcome.noticeKey));
  return true;
}

bool ComposerModel::pasteClipboard() {
  // The clipboard needs a QGuiApplication; with a plain QCoreApplication, or none, there is
  // nothing to paste.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && paste(*data);
}

void ComposerModel::closePreview() {
  if (!preview_) return;
  preview_.reset();
  previewText_.clear();
  emit previewChanged();
}

QString ComposerModel::previewKindText() const {
  // closePreview() leaves previewKind_ at its last value, so preview_ alone tells whether a
  // preview is open.
  if (!preview_) return {};
  const auto name = previewKindName(previewKind_);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

void ComposerModel::addAnnotation(const chatmodel::ChatTextAnnotation& annotation) {
  // Qualified because this method's own name hides the free function, which reports whether the
  // list changed.
  if (composer::addAnnotation(annotations_, annotation)) emit annotationsChanged();
}

void ComposerModel::removeAnnotation(const QString& annotationId) {
  const auto id = annotationId.toStdString();
  const auto before = annotations_.size();
  std::erase_if(annotations_, [&](const auto& a) { return a.id() == id; });
  if (annotations_.size() != before) emit annotationsChanged();
}

void ComposerModel::requestFocus() {
  // A counter rather than a flag, so two requests in a row are two changes and the second is not
  // lost.
  ++focusRequest_;
  emit focusRequestChanged();
}

// Collects what is ready without changing the input. An attachment that has no record yet is
// skipped, so a caller should first make sure that nothing is pending, as send() does through
// sendAction().
ComposerSubmission ComposerModel::submission() const {
  ComposerSubmission out;
  out.text = trimmed(text_);
  for (auto* attachment : attachments_) {
    const auto& record = attachment->uploaded();
    // A failed one (an unreadable image among them) is never sent.
    if (!record || attachment->failed()) continue;
    // Every record goes in here, while the data URIs stop at kImageLimit: of 12 ready images, 12
    // are listed as attachments and 10 carry their picture.
    out.attachments.push_back(attachmentPayload(*record));
    if (!record->isImage) {
      out.fileNames.push_back(record->fileName);
    } else if (attachment->dataURI() && out.images.size() < kImageLimit) {
      out.images.push_back({attachment->nameText(), *attachment->dataURI()});
    }
  }
  out.textAnnotations = annotations_;
  // A copy of the attached names, so a document that is both attached and repeated appears once in
  // fileNames but still counts as a repeat document.
  const auto uploadedNames = out.fileNames;
  for (const auto& document : repeatDocuments_) {
    out.repeatDocuments.push_back(document.file);
    if (std::find(uploadedNames.begin(), uploadedNames.end(), document.file) == uploadedNames.end()) {
      out.fileNames.push_back(document.file);
    }
  }
  return out;
}

// Emptying the text or the attachments also restarts the draft timer, so the emptied input later
// replaces the stored draft.
void ComposerModel::reset() {
  setTextValue({});
  // The sent files belong to the message now: they leave without clean-up,
  // once the chips that show them have let go of them (a chip still bound
  // to a deleted one would read its properties on null).
  const std::vector<ComposerAttachment*> sent = std::exchange(attachments_, {});
  notifyAttachments();
  // The model still ends them if it goes first.
  std::erase_if(sent_, [](const QPointer<ComposerAttachment>& gone) { return gone.isNull(); });
  for (auto* attachment : sent) {
    // The QPointer becomes null once the deferred deletion has run; the clean-up above then drops
    // the entry, so the list does not grow with each message.
    sent_.emplace_back(attachment);
    attachment->deleteLater();
  }
  if (!annotations_.empty()) {
    annotations_.clear();
    emit annotationsChanged();
  }
  if (!repeatDocuments_.empty()) {
    repeatDocuments_.clear();
    emit repeatDocumentsChanged();
  }
}

// Only the text and the stored attachments are kept; annotations and repeat documents are not part
// of a draft. An upload still under way is left out and gets in with the save that
// watchReadiness() schedules when it ends.
agent::StoredDraft ComposerModel::draft() const {
  agent::StoredDraft out;
  out.text = text_;
  for (auto* attachment : attachments_) {
    if (attachment->uploaded()) {
      out.attachments.push_back(draftValue(*attachment->uploaded(), attachment->nameText(), attachment->dataURI()));
    }
  }
  out.updatedAt = core::toUnixMillis(clock_.now());
  out.version = 1;
  return out;
}

void ComposerModel::restore(const agent::StoredDraft& stored) {
  // Input that is already there wins over the stored draft.
  if (!isTextBlank(text_) || !attachments_.empty()) return;
  setTextValue(stored.text);
  for (const auto& entry : stored.attachments) {
    auto read = readDraftAttachment(entry);
    // An entry that cannot be read is skipped; the rest of the draft is still restored.
    if (!read) continue;
    auto* attachment = new ComposerAttachment(uuids_.next(), read->record.fileName, read->record, read->name,
                                              read->dataURI, nullptr);
    // Gives discard() a store to delete from, unlike for library files: removing a restored chip
    // also removes its stored file.
    attachment->useStore(store_);
    attachments_.push_back(attachment);
  }
  notifyAttachments();
}

void ComposerModel::saveDraft() { drafts_.save(chatId_, draft()); }

void ComposerModel::saveDraftNow() {
  if (!draftLoaded_) return;
  // A timed save still waiting would only write the same draft again.
  draftTimer_.stop();
  try {
    saveDraft();
  } catch (const std::exception&) {
    // exchange() sets the flag and returns its old value in one step, so only the first failure
    // emits the notice.
    if (!draftFailureShown.exchange(true)) emit noticeRequested(QString::fromLatin1(kDraftUnavailableKey));
    return;
  }
  emit draftSaved();
}

void ComposerModel::scheduleDraftSave() {
  if (!draftLoaded_) return;
  draftTimer_.start();  // restarts a pending save
}

void ComposerModel::watchReadiness() {
  // A finished upload reaches the draft; progress alone does not save.
  std::vector<bool> now;
  now.reserve(attachments_.size());
  // One flag per attachment: {true, false} turning into {true, true} saves, while progress from
  // 0.3 to 0.6 leaves the flags equal. A failed upload counts as ready here, and an added or
  // removed file changes the length.
  for (auto* attachment : attachments_) now.push_back(!attachment->pending());
  if (now == readiness_) return;
  readiness_ = std::move(now);
  scheduleDraftSave();
}

void ComposerModel::send(bool primary) {
  // While a run is active, the follow-up setting is read at the moment of sending, so a change
  // made since the last send counts.
  if (followUpSource_ && running_) followUp_ = followUpSource_();
  const auto action = sendAction({text_, annotations_.size(), uploadPending(), running_}, followUp_, primary);
  if (action == SendAction::none) return;
  // Ends the dictation before the text is taken; otherwise a late result could fill the emptied
  // input again. Passing false keeps stopDictation() from calling send() a second time.
  if (dictation_ && (dictation_->recording() || dictation_->starting())) stopDictation(false);
  switch (action) {
    case SendAction::submit:
      // The input is left untouched here, so the receiver can still read it through submission();
      // reset() is what empties it.
      emit submitRequested();
      break;
    case SendAction::steer:
    case SendAction::queue: {
      const auto taken = text();
      // Cleared before the signal, so text that a receiver puts into the input is not wiped
      // afterwards. The attachments and annotations stay.
      setTextValue({});
      if (action == SendAction::steer) {
        emit steerRequested(taken);
      } else {
        emit queueRequested(taken);
      }
      break;
    }
    case SendAction::none:
      break;
  }
}

// Steers with the current text directly, without asking sendAction() for the action or ending a
// dictation.
void ComposerModel::steerNow() {
  const auto taken = text();
  setTextValue({});
  emit steerRequested(taken);
}

void ComposerModel::queueNext() {
  const auto taken = text();
  setTextValue({});
  emit queueRequested(taken);
}

QObject* ComposerModel::liveVoice() const { return liveVoice_.data(); }

void ComposerModel::setLiveVoice(LiveVoiceButtonModel* voice) {
  if (!voice) return;
  liveVoice_ = voice;
  Q_EMIT liveVoiceChanged();
  auto follow = [this, voice] {
    voice->setRunning(running_);
    voice->setDictating(dictating());
  };
  // The button model is the context object, so the connection ends with it and the captured
  // pointer is not used after its deletion. The call below brings it up to date at once instead of
  // at the next change.
  connect(this, &ComposerModel::sendStateChanged, voice, follow);
  follow();
}

void ComposerModel::setDictation(DictationController* dictation, std::string language) {
  setDictation(dictation, [language = std::move(language)] { return language; });
}

// The language is asked for at each start, so a change of the setting counts from the next
// dictation on. The former controller is disconnected first, so its state no longer drives this
// input.
void ComposerModel::setDictation(DictationController* dictation, std::function<std::string()> language) {
  if (dictation_) disconnect(dictation_, nullptr, this, nullptr);
  dictation_ = dictation;
  dictationLanguage_ = std::move(language);
  if (!dictation_) return;
  connect(dictation_, &DictationController::stateChanged, this, &ComposerModel::sendStateChanged);
  connect(dictation_, &DictationController::stateChanged, this, [this] {
    // A start that failed ends the dictation's deliveries and says why.
    if (dictation_->errorKey().isEmpty() || !dictationSession_) return;
    // With the session gone, a further state change that still carries the error is ignored, so
    // the notice appears once per failed start.
    dictationSession_.reset();
    emit noticeRequested(dictation_->errorKey());
  });
}

void ComposerModel::startDictation() {
  if (!dictation_ || dictation_->recording() || dictation_->starting()) return;
  // Each result is joined to this fixed text, not to the current input, so a later result replaces
  // the earlier one instead of being added behind it.
  dictationBase_ = trimmed(text_);
  requestFocus();
  emit noticeRequested(QStringLiteral("CHAT.VOICE_RECORDING_SEND_HINT"));
  const auto session = ++nextDictationSession_;
  // Stored before start(), so a result or an error that arrives during that call already finds its
  // session. If session 1 was stopped and session 2 runs, a late result of 1 no longer matches.
  dictationSession_ = session;
  const std::string language = dictationLanguage_ ? dictationLanguage_() : std::string();
  dictation_->start(language, [this, session](const std::string& text) { applyDictatedText(text, session); });
}

void ComposerModel::stopDictation(bool andSend) {
  // Cleared before stop(), so whatever the controller still delivers while stopping is dropped by
  // applyDictatedText().
  dictationSession_.reset();
  if (dictation_) dictation_->stop();
  if (andSend) send(true);
}

void ComposerModel::applyDictatedText(const std::string& dictated, std::uint64_t session) {
  // A result that arrives after the dictation was stopped, or after its
  // send word already sent, would rebuild the input and send again.
  if (dictationSession_ != session) return;
  const auto input = composer::applyDictatedText(dictationBase_, dictated);
  setTextValue(input.text);
  // The text is set first because the send reads it from the input.
  if (input.send) stopDictation(true);
}

}  // namespace corvane::composer
