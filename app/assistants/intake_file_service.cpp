/*
 * Takes local files through a policy check and an upload on a worker, and turns each one that
 * succeeds into a selected attachment. Every file has a row, found by its id; the worker gets
 * copies of the row's data and reports back through queued calls that look the row up again. A run
 * ends in exactly one of two ways, refused or uploaded, and each takes one off the running count
 * that send raised. A failed row stays with the steps it reached, so a retry can go on from there.
 */
#include "assistants/intake_file_service.h"

#include "chatmodel/native_file_service.h"
#include "corvane/backend/backend.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/l10n.h"
#include "ui/gui_tasks.h"

#include <algorithm>

#include <QVariantMap>

namespace corvane::assistants {
namespace {

// These are text keys, not shown texts; a row keeps the key and uploadList() looks up the wording
// at each read.
constexpr const char* kIntakePreparing = "CHAT.UPLOAD_PREPARING";
constexpr const char* kIntakeUploading = "COMMON.UPLOADING";
constexpr const char* kIntakeProcessing = "COMMON.LOADING";
constexpr const char* kIntakeFailed = "CHAT.UPLOAD_ERROR";

}  // namespace

IntakeFileService::IntakeFileService(backend::Backend& backend, foundation::FunctionGateway& functions,
                                     foundation::SignedInContext context, QObject* parent)
    : FormFileService(parent),
      backend_(backend),
      functions_(functions),
      context_(std::move(context)),
      worker_(std::make_unique<workspace::WorkerQueue>()) {}

// Ends the worker before any member is destroyed, because its jobs use this object and its
// references directly.
IntakeFileService::~IntakeFileService() { worker_.reset(); }

void IntakeFileService::upload(const QUrl& localFile) {
  if (!localFile.isLocalFile()) return;
  Upload row;
  // The id comes from a counter, so the same file picked twice gives two separate rows.
  row.id = QString::number(++nextUpload_);
  row.path = localFile.toLocalFile().toStdString();
  row.name = localFile.fileName();
  row.phase = kIntakePreparing;
  uploads_.append(row);
  Q_EMIT uploadsChanged();
  // The row must already be in the list, since send finds it by id and does nothing without it.
  send(row.id);
}

void IntakeFileService::retryUpload(const QString& id) {
  Upload* row = findUpload(id);
  // Only a failed row can be retried. Clearing its error below also makes a second call return
  // here, so one row isn't sent twice at once.
  if (row == nullptr || row->error.isEmpty()) return;
  // The progress of a transfer that was done stays; the phase follows the
  // step the retry enters.
  row->error.clear();
  if (!row->steps.uploaded) row->progress = 0;
  Q_EMIT uploadsChanged();
  send(id);
}

void IntakeFileService::removeUpload(const QString& id) {
  Upload* row = findUpload(id);
  if (row == nullptr || row->error.isEmpty()) return;  // a running upload ends on its own
  uploads_.removeIf([&](const Upload& u) { return u.id == id; });
  Q_EMIT uploadsChanged();
  // The service's message goes once no failed row is left: with two failed rows, removing the
  // first keeps it and removing the second clears it.
  if (!error_.isEmpty() && std::none_of(uploads_.begin(), uploads_.end(), [](const Upload& u) { return !u.error.isEmpty(); })) {
    error_.clear();
    Q_EMIT errorChanged();
  }
}

QVariantList IntakeFileService::uploadList() const {
  QVariantList out;
  for (const Upload& row : uploads_)
    out.append(QVariantMap{{"id", row.id},
                           {"name", row.name},
                           {"phase", QString::fromStdString(foundation::L10n::localized(row.phase))},
                           {"progress", row.progress},
                           {"error", row.error}});
  return out;
}

// The pointer leads into the list itself, so it holds only until rows are added or removed.
IntakeFileService::Upload* IntakeFileService::findUpload(const QString& id) {
  for (Upload& row : uploads_)
    if (row.id == id) return &row;
  return nullptr;
}

void IntakeFileService::send(const QString& id) {
  const Upload* row = findUpload(id);
  if (row == nullptr) return;
  ++uploading_;
  Q_EMIT uploadingChanged();
  // A new run clears the service's message even if other rows still carry their own errors.
  if (!error_.isEmpty()) {
    error_.clear();
    Q_EMIT errorChanged();
  }
  QPointer<IntakeFileService> self(this);
  // The worker is joined before the service goes, so it may use the service.
  worker_->post([this, self, id, path = row->path, admitted = row->admitted, steps = row->steps](std::stop_token stop) mutable {
    Attachment attachment;
    QString error;
    // A service made for another user (or before a sign-out) sends nothing,
    // and a file the tenant's policy keeps out never becomes an upload.
    const chatmodel::NativeFileService files(backend_, &functions_, context_);
    // Skipped on the retry of a row that passed the check before; uploaded() marks such a row as
    // admitted.
    if (!admitted) {
      try {
        files.checkUploadPolicy(stop);
      } catch (...) {
        const QString refusal = QString::fromStdString(foundation::nativeErrorMessage(std::current_exception()));
        app::postQueued(this, [self, id, refusal] {
          if (IntakeFileService* service = self.data()) service->refused(id, refusal);
        });
        // Leaves here so that uploaded() isn't posted as well, which would lower the running count
        // twice for one run.
        return;
      }
    }
    try {
      // Inside the try, so a failure here leaves a failed row that can be retried, unlike a
      // refusal.
      files.ensureSession();
      foundation::CloudFileStore store(backend_, functions_, context_);
      const auto stored = store.upload(
          path, false, steps,
          [this, self, id](double progress) {
            app::postQueued(this, [self, id, progress] {
              if (IntakeFileService* service = self.data()) service->progressed(id, progress);
            });
          },
          [this, self, id](foundation::CloudFileStore::UploadPhase phase) {
            // The key points to a constant that lives as long as the program, so the pointer can
            // wait in the queue. Phases other than uploading share the processing text.
            const char* key =
                phase == foundation::CloudFileStore::UploadPhase::uploading ? kIntakeUploading : kIntakeProcessing;
            app::postQueued(this, [self, id, key] {
              if (IntakeFileService* service = self.data()) service->entered(id, key);
            });
          },
          stop);
      attachment.id = QString::fromStdString(stored.id);
      attachment.fileName = QString::fromStdString(stored.label.value_or(stored.fileName));
      attachment.mimeType = QString::fromStdString(stored.mimeType);
    } catch (...) {
      // The user's line for it; a backend's own message is never shown.
      error = QString::fromStdString(foundation::nativeErrorMessage(std::current_exception()));
    }
    // An empty error text is what tells uploaded() that the run succeeded.
    app::postQueued(this, [self, id, attachment, error, steps] {
      if (IntakeFileService* service = self.data()) service->uploaded(id, attachment, error, steps);
    });
  });
}

void IntakeFileService::entered(const QString& id, const char* phase) {
  Upload* row = findUpload(id);
  // Skips a report for a row that is gone, that has failed, or that is already in this phase, so
  // no needless signal goes out.
  if (row == nullptr || !row->error.isEmpty() || row->phase == phase) return;
  row->phase = phase;
  Q_EMIT uploadsChanged();
}

// The row is removed rather than marked as failed, so a refused file offers no retry; the reason
// remains only in the service's message. State is set before the signals, so listeners read the
// final values.
void IntakeFileService::refused(const QString& id, const QString& error) {
  --uploading_;
  uploads_.removeIf([&](const Upload& u) { return u.id == id; });
  error_ = error;
  Q_EMIT errorChanged();
  Q_EMIT uploadsChanged();
  Q_EMIT uploadingChanged();
}

void IntakeFileService::progressed(const QString& id, double progress) {
  Upload* row = findUpload(id);
  if (row == nullptr || !row->error.isEmpty()) return;
  // Keeps the shown share between 0 and 1: a report of 1.02 becomes 1.
  row->progress = std::clamp(progress, 0.0, 1.0);
  Q_EMIT uploadsChanged();
}

// On success the row gives way to an attachment at the end of the selection. On failure the row
// stays and the selection is left alone.
void IntakeFileService::uploaded(const QString& id, const Attachment& attachment, const QString& error,
                                 const foundation::CloudFileStore::UploadSteps& steps) {
  --uploading_;
  if (error.isEmpty()) {
    uploads_.removeIf([&](const Upload& u) { return u.id == id; });
    selected_.append(attachment);
    Q_EMIT selectedChanged();
  } else {
    if (Upload* row = findUpload(id)) {
      row->error = error;
      row->phase = kIntakeFailed;
      // A run gets this far only after passing the check, now or on an earlier try, so the retry
      // needn't repeat it.
      row->admitted = true;
      // Kept for the next try: retryUpload() reads from them whether the transfer was done, and
      // send() passes them on.
      row->steps = steps;
    }
    error_ = error;
    Q_EMIT errorChanged();
  }
  Q_EMIT uploadsChanged();
  Q_EMIT uploadingChanged();
}

}  // namespace corvane::assistants
