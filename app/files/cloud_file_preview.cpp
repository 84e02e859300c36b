/*
 * Joins the preview model of a local file copy to the actions of its pane. The constructor builds
 * the model from the copy and a text lookup; opening and showing the folder go through the opener,
 * and their failures end in fail, which hands a translated text to the notice callback.
 */
#include "files/cloud_file_preview.h"

#include <QUrl>

#include "inspector/file_preview_model.h"
#include "rendering/url_opener.h"

namespace corvane::files {

CloudFilePreview::CloudFilePreview(std::string id, std::filesystem::path copy, const std::string& name, Texts texts,
                                   rendering::UrlOpener* opener, std::function<void()> back, QObject* parent)
    : QObject(parent),
      id_(std::move(id)),
      copy_(std::move(copy)),
      texts_(std::move(texts)),
      opener_(opener),
      back_(std::move(back)) {
  // Works on the members, since the parameters have been moved from. The lookup holds its own copy
  // of the texts and falls back to the bare key.
  inspector::Texts lookup = [texts = texts_](std::string_view key) {
    return texts ? texts(key, {}) : std::string(key);
  };
  preview_ = std::make_unique<inspector::FilePreviewModel>(copy_, QString::fromStdString(name), std::move(lookup));
}

// Defined here because the header only declares FilePreviewModel, and unique_ptr needs the full
// type to delete it.
CloudFilePreview::~CloudFilePreview() = default;

QObject* CloudFilePreview::previewObject() const { return preview_.get(); }

QString CloudFilePreview::kind() const { return preview_->kind(); }

QString CloudFilePreview::text(const QString& key) const {
  const std::string name = key.toStdString();
  return QString::fromStdString(texts_ ? texts_(name, {}) : name);
}

void CloudFilePreview::back() {
  if (back_) back_();
}

void CloudFilePreview::openWithDefaultApp(const QString&) {
  // Only the preview's own copy is ever opened, whatever the pane names,
  // and never as a program.
  if (opener_ == nullptr) return;
  // An empty key means the copy was opened.
  const std::string_view failure = rendering::copyOpeningFailureKey(rendering::openDownloadedCopy(*opener_, copy_));
  if (!failure.empty()) fail(failure, {{"name", copy_.filename().string()}});
}

void CloudFilePreview::showInFolder(const QString&) {
  if (opener_ != nullptr && !opener_->tryOpen(QUrl::fromLocalFile(QString::fromStdString(copy_.parent_path().string())))) {
    fail("NATIVE.FILES.SHOW_IN_FOLDER_FAILED");
  }
}

void CloudFilePreview::fail(std::string_view key, const foundation::TextParams& params) {
  // Silent until setFailureNotice has been given a callback.
  if (failed_) failed_(QString::fromStdString(texts_ ? texts_(key, params) : std::string(key)));
}

}  // namespace corvane::files
