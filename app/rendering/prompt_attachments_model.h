#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "rendering/prompt_attachment.h"
#include "rendering/stored_files.h"

namespace corvane::rendering {

// The chips under a prompt: one per attachment, in order. A click fetches
// the file (the cached copy when there is one) and opens it in the desktop's
// viewer; a chip without a storage path is disabled. While a file is being
// fetched its chip shows progress; a failed fetch is told through
// `noticeRequested` (the window's notice) and the chip can be clicked again.
class PromptAttachmentsModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(corvane::rendering::StoredFiles* files READ files WRITE setFiles NOTIFY changed)
  // As MessageViewModel.promptAttachments gives them.
  Q_PROPERTY(QVariantList attachments READ attachments WRITE setAttachments NOTIFY changed)
  Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
  Q_PROPERTY(QString loading READ loading NOTIFY changed)

 public:
  explicit PromptAttachmentsModel(QObject* parent = nullptr);

  StoredFiles* files() const { return files_; }
  void setFiles(StoredFiles* files);
  QVariantList attachments() const;
  void setAttachments(const QVariantList& attachments);
  void setAttachmentList(std::vector<PromptAttachment> attachments);

  // Per chip: id, name, symbol, isImage, storagePath, enabled, thumbnail
  // (an image with a storage path), loading, tooltip.
  QVariantList chips() const;
  QString loading() const { return loading_ ? QString::fromStdString(*loading_) : QString(); }

  Q_INVOKABLE void open(const QString& id);

 Q_SIGNALS:
  void changed();
  void noticeRequested(const QString& text);

 private:
  void fetched(const StorageFileCache::Result& result, const std::string& name);

  QPointer<StoredFiles> files_;
  std::vector<PromptAttachment> attachments_;
  std::optional<std::string> loading_;
};

// The map form of attachments that views pass around, and back.
QVariantList attachmentsToVariant(const std::vector<PromptAttachment>& attachments);
std::vector<PromptAttachment> attachmentsFromVariant(const QVariantList& list);

}  // namespace corvane::rendering
