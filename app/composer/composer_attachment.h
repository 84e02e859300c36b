#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "composer/attachment_store.h"
#include "composer/private_cache.h"

namespace corvane::composer {

// One attached file: its upload with progress, its error, its record and,
// for images, the JPEG data URI sent with the prompt.
class ComposerAttachment : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the composer model")
  Q_PROPERTY(QString attachmentId READ attachmentId CONSTANT)
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(bool isImage READ isImage CONSTANT)
  Q_PROPERTY(QString kindLabel READ kindLabel CONSTANT)
  Q_PROPERTY(double progress READ progress NOTIFY changed)
  Q_PROPERTY(QString error READ error NOTIFY changed)
  Q_PROPERTY(bool pending READ pending NOTIFY changed)
  Q_PROPERTY(bool failed READ failed NOTIFY changed)
  Q_PROPERTY(bool unreadable READ unreadable NOTIFY changed)

 public:
  // A local file, not yet uploaded.
  ComposerAttachment(std::string id, std::filesystem::path file, QObject* parent = nullptr);
  // A file already in storage (a draft entry, a pending chat file).
  ComposerAttachment(std::string id, std::filesystem::path file, UploadRecord record, std::string name,
                     std::optional<std::string> dataURI, QObject* parent = nullptr);
  ~ComposerAttachment() override;

  QString attachmentId() const { return QString::fromStdString(id_); }
  const std::string& id() const { return id_; }
  QString name() const { return QString::fromStdString(name_); }
  const std::string& nameText() const { return name_; }
  bool isImage() const { return isImage_; }
  // The badge of the chip: the extension in capitals (at most four letters).
  QString kindLabel() const;
  double progress() const { return progress_; }
  QString error() const { return QString::fromStdString(error_.value_or("")); }
  // A local image stays pending until its data URI is made too, so a
  // submission never takes it without one when the upload ends first.
  bool pending() const { return (!uploaded_ || awaiting_ || imageLoading_) && !error_; }
  bool failed() const { return error_.has_value(); }
  // An image file the reader does not decode (damaged, or not really an
  // image): failed with the text that says so, its upload stopped and what
  // it stored deleted; never sent, and a retry cannot help it.
  bool unreadable() const { return unreadable_; }
  const std::optional<UploadRecord>& uploaded() const { return awaiting_ ? none_ : uploaded_; }
  const std::optional<std::string>& dataURI() const { return dataURI_; }
  const std::filesystem::path& file() const { return file_; }
  // The local file is still where it was attached from: only then does a
  // failed upload offer retry (asked of the file system at every call).
  Q_INVOKABLE bool localFileExists() const;
  // A downloaded copy of the stored file, for previews once the local
  // file is gone; the second look opens it at once.
  const std::optional<std::filesystem::path>& localFile() const { return localFile_; }
  void setLocalFile(std::filesystem::path file) { localFile_ = std::move(file); }

  // Starts the upload on the attachment's own thread; images also get
  // their data URI. `store` must outlive the attachment.
  void startUpload(AttachmentStore& store);
  // What the upload has done so far; a retry's new attachment takes them
  // over (before its start), so it goes on where this one stopped.
  const foundation::CloudFileStore::UploadSteps& steps() const { return steps_; }
  void resumeFrom(const foundation::CloudFileStore::UploadSteps& steps) { steps_ = steps; }
  // A file of the library chosen as it is: pending until `loadStoredImage`
  // ends for an image, complete at once otherwise.
  static ComposerAttachment* existing(std::string id, UploadRecord record, std::string name);
  // An image already in storage: a copy is fetched into a private cache
  // folder of the attachment's own and its data URI made from it, off the
  // GUI thread; `keepCopy` makes the copy the preview's local file. A failed
  // fetch is silent: the attachment completes without a data URI.
  // `store` must outlive the attachment; it is not used to discard.
  void loadStoredImage(AttachmentStore& store, bool keepCopy);
  // Where discard() deletes a file that was stored before (drafts).
  void useStore(AttachmentStore& store);
  // Taken out of the composer: the upload stops, and what it already
  // stored (a whole file with its record, or the part a failed upload
  // stored) is deleted. `keepSteps`: a retry goes on from this
  // attachment's steps, so what a failed upload stored stays.
  void discard(bool keepSteps = false);

  // For fixtures and tests of the views.
  void setState(double progress, std::optional<std::string> error);

 Q_SIGNALS:
  void changed();

 private:
  struct Shared;
  void advance(double fraction);
  void finishUpload(std::optional<UploadRecord> record, std::optional<std::string> error,
                    const foundation::CloudFileStore::UploadSteps& steps);
  bool discarded() const;
  // Deletes `record` (none: what steps_ stored) off the GUI thread.
  void deleteStored(std::optional<UploadRecord> record);
  void finishImageLoad(std::optional<std::string> uri, std::optional<std::filesystem::path> copy);
  void refuseUnreadable();

  std::string id_;
  std::filesystem::path file_;
  std::string name_;
  bool isImage_ = false;
  double progress_ = 0;
  std::optional<std::string> error_;
  bool unreadable_ = false;
  bool keepSteps_ = false;  // set by discard()
  std::optional<UploadRecord> uploaded_;
  foundation::CloudFileStore::UploadSteps steps_;
  std::optional<std::string> dataURI_;
  std::optional<std::filesystem::path> localFile_;
  bool awaiting_ = false;  // the record waits for the image's fetch
  static inline const std::optional<UploadRecord> none_{};
  std::optional<TemporaryFolder> cache_;
  bool imageLoading_ = false;
  std::shared_ptr<Shared> shared_;
  std::jthread worker_;
};

}  // namespace corvane::composer
