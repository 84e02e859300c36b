#include "assistants/intake_file_service.h"

#include "corvane/backend/backend.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_failure.h"
#include "ui/gui_tasks.h"

namespace corvane::assistants {

IntakeFileService::IntakeFileService(backend::Backend& backend, foundation::FunctionGateway& functions,
                                     foundation::SignedInContext context, QObject* parent)
    : FormFileService(parent),
      backend_(backend),
      functions_(functions),
      context_(std::move(context)),
      worker_(std::make_unique<workspace::WorkerQueue>()) {}

IntakeFileService::~IntakeFileService() { worker_.reset(); }

void IntakeFileService::upload(const QUrl& localFile) {
  if (!localFile.isLocalFile()) return;
  ++uploading_;
  Q_EMIT uploadingChanged();
  if (!error_.isEmpty()) {
    error_.clear();
    Q_EMIT errorChanged();
  }
  QPointer<IntakeFileService> self(this);
  // The worker is joined before the service goes, so it may use the service.
  worker_->post([this, self, path = localFile.toLocalFile().toStdString()](std::stop_token stop) {
    Attachment attachment;
    QString error;
    try {
      // A service made for another user (or before a sign-out) sends nothing.
      const auto user = backend_.auth().currentUser();
      if (context_.uid.empty() || !user || user->uid != context_.uid) {
        throw foundation::FileFailure(foundation::FileFailureCode::unavailable, "the intake's user is not signed in");
      }
      foundation::CloudFileStore store(backend_, functions_, context_);
      const auto stored = store.upload(path, false, {}, stop);
      attachment.id = QString::fromStdString(stored.id);
      attachment.fileName = QString::fromStdString(stored.label.value_or(stored.fileName));
      attachment.mimeType = QString::fromStdString(stored.mimeType);
    } catch (...) {
      // The user's line for it; a backend's own message is never shown.
      error = QString::fromStdString(foundation::nativeErrorMessage(std::current_exception()));
    }
    app::postQueued(this, [self, attachment, error] {
      if (IntakeFileService* service = self.data()) service->uploaded(attachment, error);
    });
  });
}

void IntakeFileService::uploaded(const Attachment& attachment, const QString& error) {
  --uploading_;
  if (error.isEmpty()) {
    selected_.append(attachment);
    Q_EMIT selectedChanged();
  } else {
    error_ = error;
    Q_EMIT errorChanged();
  }
  Q_EMIT uploadingChanged();
}

}  // namespace corvane::assistants
