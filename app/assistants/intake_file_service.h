#pragma once

#include <memory>

#include <QList>
#include <QPointer>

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
// the service's user is the one signed in. A failed upload leaves the
// selection as it was and says why in `error` and in its row of `uploads`,
// where it can be sent again or dropped.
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
    double progress = 0;
    QString error;
  };
  void send(const QString& id);
  void progressed(const QString& id, double progress);
  void uploaded(const QString& id, const Attachment& attachment, const QString& error);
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
