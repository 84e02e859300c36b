#include "composer/composer_attachment.h"

#include <mutex>
#include <utility>

#include <QMetaObject>
#include <QPointer>

#include "composer/composer_rules.h"
#include "composer/image_data_uri.h"
#include "corvane/core/error.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/l10n.h"
#include "ui/gui_tasks.h"

namespace corvane::composer {

// What the upload thread and the attachment share: whether the attachment
// was discarded, so a record that arrives late is deleted rather than kept.
struct ComposerAttachment::Shared {
  std::mutex mutex;
  bool discarded = false;
  AttachmentStore* store = nullptr;
};

ComposerAttachment::ComposerAttachment(std::string id, std::filesystem::path file, QObject* parent)
    : QObject(parent),
      id_(std::move(id)),
      file_(std::move(file)),
      name_(file_.filename().string()),
      isImage_(isImageFileName(name_)),
      shared_(std::make_shared<Shared>()) {}

ComposerAttachment::ComposerAttachment(std::string id, std::filesystem::path file, UploadRecord record,
                                       std::string name, std::optional<std::string> dataURI, QObject* parent)
    : QObject(parent),
      id_(std::move(id)),
      file_(std::move(file)),
      name_(std::move(name)),
      isImage_(record.isImage),
      progress_(1),
      uploaded_(std::move(record)),
      dataURI_(std::move(dataURI)),
      shared_(std::make_shared<Shared>()) {}

ComposerAttachment::~ComposerAttachment() {
  worker_.request_stop();
  if (worker_.joinable()) worker_.join();
}

void ComposerAttachment::startUpload(AttachmentStore& store) {
  if (worker_.joinable() || uploaded_) return;
  shared_->store = &store;
  if (isImage_) {
    imageLoading_ = true;
    jpegDataURIAsync(file_, this, [this](ImagePicture picture) {
      imageLoading_ = false;
      dataURI_ = std::move(picture.dataURI);
      if (picture.unreadable && !discarded()) refuseUnreadable();
      emit changed();
    });
  }
  QPointer<ComposerAttachment> self(this);
  auto shared = shared_;
  const auto file = file_;
  // The destructor joins the worker, so the attachment outlives every post.
  ComposerAttachment* const context = this;
  worker_ = std::jthread([context, self, shared, file, steps = steps_](std::stop_token stop) mutable {
    std::optional<UploadRecord> record;
    std::optional<std::string> error;
    try {
      record = shared->store->resumeUpload(
          file,
          [context, self](double fraction) {
            app::postQueued(context, [self, fraction] {
              if (ComposerAttachment* me = self.data()) me->advance(fraction);
            });
          },
          steps, stop);
    } catch (...) {
      // The user's line for it, never a backend's or a developer's text.
      error = foundation::nativeErrorMessage(std::current_exception());
    }
    {
      std::lock_guard lock(shared->mutex);
      if (shared->discarded) {
        try {
          if (record) {
            shared->store->discard(*record);
          } else {
            shared->store->discardSteps(file, steps);
          }
        } catch (const std::exception&) {
          // Left for the store's own retention clean-up.
        }
        return;
      }
    }
    app::postQueued(context, [self, record, error, steps] {
      if (ComposerAttachment* me = self.data()) me->finishUpload(record, error, steps);
    });
  });
}

void ComposerAttachment::refuseUnreadable() {
  unreadable_ = true;
  error_ = foundation::L10n::localized("CHAT.INPUT.IMAGE_UNREADABLE_DETAIL");
  progress_ = 0;
  worker_.request_stop();
  // Already stored: it goes (a result still on its way is deleted as it
  // arrives, finishUpload).
  if (uploaded_) deleteStored(std::exchange(uploaded_, std::nullopt));
}

void ComposerAttachment::advance(double fraction) {
  if (fraction <= progress_ || uploaded_ || error_) return;
  progress_ = fraction;
  emit changed();
}

void ComposerAttachment::finishUpload(std::optional<UploadRecord> record, std::optional<std::string> error,
                                      const foundation::CloudFileStore::UploadSteps& steps) {
  steps_ = steps;
  // Taken out while this result was on its way: what it stored goes.
  if (discarded()) {
    if (record || !keepSteps_) deleteStored(std::move(record));
    return;
  }
  // Refused as unreadable while it went up: what it stored goes, and the
  // attachment keeps saying why.
  if (unreadable_) {
    deleteStored(std::move(record));
    emit changed();
    return;
  }
  if (record) {
    record->label = name_;
    uploaded_ = std::move(record);
    progress_ = 1;
  } else {
    error_ = error.value_or("upload failed");
  }
  emit changed();
}

void ComposerAttachment::discard(bool keepSteps) {
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->discarded) return;
    shared_->discarded = true;
  }
  keepSteps_ = keepSteps;
  worker_.request_stop();
  // An upload still running deletes what it stored itself (see above), a
  // result on its way here when it arrives (finishUpload); what a finished
  // upload stored, its whole file or a failed one's part, goes here.
  if (uploaded_) {
    deleteStored(uploaded_);
  } else if (error_ && !keepSteps) {
    deleteStored(std::nullopt);
  }
}

bool ComposerAttachment::discarded() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->discarded;
}

void ComposerAttachment::deleteStored(std::optional<UploadRecord> record) {
  if (!shared_->store) return;
  if (worker_.joinable()) worker_.join();  // it has already posted its result
  auto* store = shared_->store;
  worker_ = std::jthread([store, record = std::move(record), file = file_, steps = steps_] {
    try {
      if (record) {
        store->discard(*record);
      } else {
        store->discardSteps(file, steps);
      }
    } catch (const std::exception&) {
      // Left for the store's own retention clean-up.
    }
  });
}

bool ComposerAttachment::localFileExists() const {
  std::error_code error;
  return !file_.empty() && std::filesystem::is_regular_file(file_, error);
}

QString ComposerAttachment::kindLabel() const {
  const auto extension = std::filesystem::path(name_).extension().string();
  if (extension.size() < 2) return QStringLiteral("FILE");
  return QString::fromStdString(extension.substr(1)).left(4).toUpper();
}

ComposerAttachment* ComposerAttachment::existing(std::string id, UploadRecord record, std::string name) {
  auto* attachment = new ComposerAttachment(std::move(id), {}, std::move(record), std::move(name), std::nullopt);
  if (attachment->isImage_) {
    attachment->awaiting_ = true;
    attachment->progress_ = 0;
  }
  return attachment;
}

void ComposerAttachment::loadStoredImage(AttachmentStore& store, bool keepCopy) {
  if (worker_.joinable() || !uploaded_) return;
  std::filesystem::path target;
  try {
    cache_.emplace(composerCacheFolder());
    const auto name = std::filesystem::path(uploaded_->fileName).filename();
    target = cache_->path() / (name.empty() || name == "." || name == ".." ? std::filesystem::path("image") : name);
  } catch (const std::filesystem::filesystem_error&) {
    finishImageLoad(std::nullopt, std::nullopt);
    return;
  }
  QPointer<ComposerAttachment> self(this);
  ComposerAttachment* const context = this;
  const auto record = *uploaded_;
  AttachmentStore* from = &store;
  // The destructor joins the worker, so the attachment outlives every post.
  worker_ = std::jthread([context, self, from, record, target, keepCopy](std::stop_token stop) {
    std::optional<std::string> uri;
    bool fetched = false;
    try {
      from->download(record, target, stop);
      fetched = true;
      uri = jpegDataURI(target);
    } catch (const std::exception&) {
      // Silent: complete without a data URI.
    }
    const auto copy = fetched && keepCopy ? std::optional(target) : std::nullopt;
    app::postQueued(context, [self, uri, copy] {
      if (ComposerAttachment* me = self.data()) me->finishImageLoad(uri, copy);
    });
  });
}

void ComposerAttachment::finishImageLoad(std::optional<std::string> uri, std::optional<std::filesystem::path> copy) {
  dataURI_ = std::move(uri);
  if (copy) localFile_ = std::move(copy);
  awaiting_ = false;
  progress_ = 1;
  emit changed();
}

void ComposerAttachment::useStore(AttachmentStore& store) { shared_->store = &store; }

void ComposerAttachment::setState(double progress, std::optional<std::string> error) {
  progress_ = progress;
  error_ = std::move(error);
  emit changed();
}

}  // namespace corvane::composer
