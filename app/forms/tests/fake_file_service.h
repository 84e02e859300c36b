#pragma once

#include <QUrl>

#include "forms/form_file_service.h"

namespace corvane::forms {

// A file service of the tests: its attachments are a list the test sets;
// an upload adds the file (or fails when told to).
class FakeFileService final : public FormFileService {
 public:
  QList<Attachment> attachments;
  QList<QUrl> uploads;
  QString failWith;

  QList<Attachment> selected() const override { return attachments; }
  QString error() const override { return error_; }
  bool uploading() const override { return false; }
  void upload(const QUrl& localFile) override {
    uploads.append(localFile);
    if (!failWith.isEmpty()) {
      error_ = failWith;
      Q_EMIT errorChanged();
      return;
    }
    attachments.append({QString::number(attachments.size() + 1), localFile.fileName(), QStringLiteral("application/octet-stream")});
    Q_EMIT selectedChanged();
  }

 private:
  QString error_;
};

}  // namespace corvane::forms
