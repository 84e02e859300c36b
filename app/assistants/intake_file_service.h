#pragma once

#include <memory>

#include <QList>
#include <QPointer>

#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/signed_in_context.h"
#include "forms/form_file_service.h"
#include "workspace/background_work.h"

namespace corvane::backend {
class Backend;
}
namespace corvane::foundation {
class FunctionGateway;
}

namespace corvane::assistants {

// The files of an intake's file fields: each file the user picks is put
// into the user's cloud files (record and processing included) on the
// service's worker and then joins the selection under its stored id, while
// the service's user is the one signed in. The tenant's policy is asked
// first: a refusal says why in `error` and leaves no upload. Each row of
// `uploads` names its step ("phase": preparing, uploading, processing,
// failed). A failed upload leaves the selection as it was and says why in
// `error` and in its row, where it can be sent again (going on after the
// last step that was done: a stored file is not sent twice) or dropped.
class IntakeFileService final : public forms::FormFileService {
  Q_OBJECT

 public:
  // `backend` and `functions` must outlive the service.
  IntakeFileService(backend::Backend& backend, foundation::FunctionGateway& functions,
                    foundation::SignedInContext context, QObject* parent = nullptr);
  ~IntakeFileService() override;

  QList<Attachment> selected() const override { return selected_; }
  QString error() const override { return error_; }
  bool uploading() const override { return uploading_ > 0; }
  void upload(const QUrl& localFile) override;
  QVariantList uploadList() const override;
  bool listsUploads() const override { return true; }
  void retryUpload(const QString& id) override;
  void removeUpload(const QString& id) override;

 private:
  struct Upload {
    QString id;
    std::string path;
    QString name;
    std::string phase;  // the key of its step's text
    double progress = 0;
    QString error;
    bool admitted = false;  // the policy let it in
    foundation::CloudFileStore::UploadSteps steps;
  };
  void send(const QString& id);
  void progressed(const QString& id, double progress);
  void entered(const QString& id, const char* phase);
  void refused(const QString& id, const QString& error);
  void uploaded(const QString& id, const Attachment& attachment, const QString& error,
                const foundation::CloudFileStore::UploadSteps& steps);
  Upload* findUpload(const QString& id);

  backend::Backend& backend_;
  foundation::FunctionGateway& functions_;
  foundation::SignedInContext context_;
  QList<Attachment> selected_;
  QList<Upload> uploads_;  // without an attachment yet
  int nextUpload_ = 0;
  QString error_;
  int uploading_ = 0;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: joined first
};

}  // namespace corvane::assistants
