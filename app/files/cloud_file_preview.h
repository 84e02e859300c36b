#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "files/cloud_file_item.h"

namespace corvane::inspector {
class FilePreviewModel;
}
namespace corvane::rendering {
class UrlOpener;
}

namespace corvane::files {

// The in-app preview of one stored file: the inspector's preview of the
// file's private local copy, with the actions its pane offers (back to the
// table, open with the default application, show the folder).
class CloudFilePreview final : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* preview READ previewObject CONSTANT)
  Q_PROPERTY(QString fileId READ fileId CONSTANT)
  // The kind the pane shows: "sheet", "office", "pdf", "image", "text",
  // "other" (or "missing" when the copy went).
  Q_PROPERTY(QString kind READ kind CONSTANT)

 public:
  CloudFilePreview(std::string id, std::filesystem::path copy, const std::string& name, Texts texts,
                   rendering::UrlOpener* opener, std::function<void()> back, QObject* parent = nullptr);
  ~CloudFilePreview() override;

  QObject* previewObject() const;
  inspector::FilePreviewModel& model() const { return *preview_; }
  QString fileId() const { return QString::fromStdString(id_); }
  QString kind() const;
  const std::filesystem::path& copy() const { return copy_; }

  Q_INVOKABLE QString text(const QString& key) const;
  Q_INVOKABLE void back();
  Q_INVOKABLE void openWithDefaultApp(const QString& path);
  Q_INVOKABLE void showInFolder(const QString& path);
  // Where the text goes when the desktop opened nothing or the copy is a
  // program that is not handed on.
  void setFailureNotice(std::function<void(const QString&)> failed) { failed_ = std::move(failed); }

 private:
  std::string id_;
  std::filesystem::path copy_;
  Texts texts_;
  rendering::UrlOpener* opener_;
  std::function<void()> back_;
  std::function<void(const QString&)> failed_;
  void fail(std::string_view key, const foundation::TextParams& params = {});
  std::unique_ptr<inspector::FilePreviewModel> preview_;
};

}  // namespace corvane::files
