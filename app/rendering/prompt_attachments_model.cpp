/*
 * Keeps the attachments of one prompt and turns them into the maps the view draws as chips. A
 * click goes through open(), which marks the id as loading and asks the file store for the file;
 * the result comes back to fetched(), which sends a notice if needed and clears the mark. Each
 * change of state ends in `changed`, on which the view rereads the properties.
 */
#include "rendering/prompt_attachments_model.h"

#include <QVariantMap>

#include "chatmodel/text_source.h"
#include "rendering/ui_text.h"

namespace corvane::rendering {

// "hasStoragePath" is a key of its own because "storagePath" is an empty string both for no path
// and for an empty one; attachmentsFromVariant needs it to restore the optional.
QVariantList attachmentsToVariant(const std::vector<PromptAttachment>& attachments) {
  QVariantList list;
  for (const auto& a : attachments) {
    list.push_back(QVariantMap{{"id", QString::fromStdString(a.id)},
                               {"name", QString::fromStdString(a.name)},
                               {"hasStoragePath", a.storagePath.has_value()},
                               {"storagePath", a.storagePath ? QString::fromStdString(*a.storagePath) : QString()},
                               {"isImage", a.isImage}});
  }
  return list;
}

// A missing key reads as an empty string or false, and an item that is no map still yields an
// attachment, so the count and order of the list are kept.
std::vector<PromptAttachment> attachmentsFromVariant(const QVariantList& list) {
  std::vector<PromptAttachment> attachments;
  for (const QVariant& item : list) {
    const QVariantMap map = item.toMap();
    PromptAttachment a;
    a.id = map.value("id").toString().toStdString();
    a.name = map.value("name").toString().toStdString();
    if (map.value("hasStoragePath").toBool()) a.storagePath = map.value("storagePath").toString().toStdString();
    a.isImage = map.value("isImage").toBool();
    attachments.push_back(std::move(a));
  }
  return attachments;
}

PromptAttachmentsModel::PromptAttachmentsModel(QObject* parent) : QObject(parent) {}

void PromptAttachmentsModel::setFiles(StoredFiles* files) {
  if (files_ == files) return;
  // Not owned: the QPointer turns null when the store is destroyed, so open() and fetched() test
  // it before use.
  files_ = files;
  emit changed();
}

QVariantList PromptAttachmentsModel::attachments() const { return attachmentsToVariant(attachments_); }

void PromptAttachmentsModel::setAttachments(const QVariantList& attachments) {
  setAttachmentList(attachmentsFromVariant(attachments));
}

void PromptAttachmentsModel::setAttachmentList(std::vector<PromptAttachment> attachments) {
  // Compares all fields and the order, so a view that hands back an equal list causes no signal.
  if (attachments_ == attachments) return;
  attachments_ = std::move(attachments);
  emit changed();
}

QVariantList PromptAttachmentsModel::chips() const {
  QVariantList chips;
  for (const auto& a : attachments_) {
    // Matched by id, not by position, so the mark stays with its attachment when the list changes
    // during a fetch.
    const bool loading = loading_ && *loading_ == a.id;
    chips.push_back(QVariantMap{
        {"id", QString::fromStdString(a.id)},
        {"name", QString::fromStdString(a.name)},
        {"symbol", QString::fromStdString(fileSymbolName(a.name))},
        {"isImage", a.isImage},
        {"storagePath", a.storagePath ? QString::fromStdString(*a.storagePath) : QString()},
        {"enabled", a.storagePath.has_value()},
        {"thumbnail", !loading && a.isImage && a.storagePath.has_value()},
        {"loading", loading},
        {"tooltip", text(a.isImage ? "MESSAGE.CLICK_TO_VIEW_IMAGE" : "MESSAGE.CLICK_TO_VIEW_FILE")},
    });
  }
  return chips;
}

void PromptAttachmentsModel::open(const QString& id) {
  const std::string key = id.toStdString();
  auto found = std::find_if(attachments_.begin(), attachments_.end(), [&](const auto& a) { return a.id == key; });
  StoredFiles* files = files_.data();
  // An unknown id, a missing path or no store ends here without a notice.
  if (found == attachments_.end() || !found->storagePath || !files) return;
  const std::string storagePath = *found->storagePath;
  // Set before fetch(): a result delivered during that call would clear the mark first, and
  // setting it afterwards would leave the chip loading.
  loading_ = key;
  emit changed();
  QPointer<PromptAttachmentsModel> self(this);
  // Not tied to the chip: the download finishes and opens even when the
  // chip has scrolled away, as long as the model is there.
  files->fetch(storagePath, [self, name = found->name](const StorageFileCache::Result& result) {
    if (PromptAttachmentsModel* model = self.data()) model->fetched(result, name);
  });
}

void PromptAttachmentsModel::fetched(const StorageFileCache::Result& result, const std::string& name) {
  // A program or launcher someone else sent is not opened, and a copy that
  // could not be downloaded is said with the chip's name in the interface
  // language, not as the storage's own error (which names its path).
  if (!result.file) {
    emit noticeRequested(text(kNamedDownloadFailedKey, {{"name", name}}));
  } else if (StoredFiles* files = files_.data()) {
    // An empty string counts as no refusal and gives no notice.
    if (const QString refusal = files->previewRefusal(*result.file); !refusal.isEmpty()) emit noticeRequested(refusal);
  }
  // Reached after success, refusal and failure alike, so the chip can be clicked again.
  loading_.reset();
  emit changed();
}

}  // namespace corvane::rendering
