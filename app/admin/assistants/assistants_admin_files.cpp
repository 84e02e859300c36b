// The files of the assistant editor: uploads into the administrator's cloud
// files that then join the assistant, and opening a stored file.
#include <filesystem>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "admin/assistants/assistant_admin_operations.h"
#include "admin/assistants/assistants_admin_model.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/foundation/cloud_file_store.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

}  // namespace

bool AssistantsAdminModel::fileWorkPending() const {
  return editor_ && std::any_of(editor_->uploads.begin(), editor_->uploads.end(), [](const auto& u) { return u.running; });
}

QVariantList AssistantsAdminModel::uploads() const {
  QVariantList out;
  if (!editor_) return out;
  for (const auto& upload : editor_->uploads)
    out.push_back(QVariantMap{
        {"id", upload.id}, {"name", toQString(upload.name)}, {"error", toQString(upload.error)}, {"running", upload.running}});
  return out;
}

void AssistantsAdminModel::uploadFiles(const QList<QUrl>& files) {
  if (!editable()) return;
  std::vector<int> started;
  for (const QUrl& url : files) {
    if (!url.isLocalFile()) continue;  // only files of this computer are sent
    const QFileInfo info(url.toLocalFile());
    if (!info.isFile()) continue;
    Editor::Upload upload;
    upload.id = ++editor_->nextUpload;
    upload.path = info.absoluteFilePath().toStdString();
    upload.name = info.fileName().toStdString();
    editor_->uploads.push_back(upload);
    started.push_back(upload.id);
  }
  Q_EMIT editorChanged();
  Q_EMIT controlsChanged();
  for (const int id : started) startUpload(id);
}

void AssistantsAdminModel::retryUpload(int id) {
  if (!editable()) return;
  for (auto& upload : editor_->uploads)
    if (upload.id == id && !upload.running) {
      upload.running = true;
      upload.error.clear();
      Q_EMIT editorChanged();
      Q_EMIT controlsChanged();
      startUpload(id);
      return;
    }
}

void AssistantsAdminModel::dropUpload(int id) {
  if (!editor_) return;
  auto& list = editor_->uploads;
  const auto found = std::find_if(list.begin(), list.end(), [&](const auto& u) { return u.id == id && !u.running; });
  if (found == list.end()) return;
  list.erase(found);
  Q_EMIT editorChanged();
  Q_EMIT controlsChanged();
}

void AssistantsAdminModel::startUpload(int id) {
  const auto found = std::find_if(editor_->uploads.begin(), editor_->uploads.end(), [&](const auto& u) { return u.id == id; });
  if (found == editor_->uploads.end()) return;
  const AdminWorkspace::Setup& setup = workspace_.setup();
  if (setup.backend == nullptr || setup.gateway == nullptr) {
    found->running = false;
    found->error = workspace_.texts().text("FILE.UNAVAILABLE");
    Q_EMIT controlsChanged();
    return;
  }
  backend::Backend* store = setup.backend;
  foundation::FunctionGateway* gateway = setup.gateway;
  const foundation::SignedInContext context = setup.context.foundationContext();
  NativeAdminModel* model = &model_;
  const std::filesystem::path path = found->path;
  const int generation = editorGeneration_;
  const auto finish = [this, id, generation](std::optional<foundation::CloudFileStore::Uploaded> uploaded,
                                             std::string error) {
    if (!editor_ || generation != editorGeneration_) return;
    auto& list = editor_->uploads;
    const auto row = std::find_if(list.begin(), list.end(), [&](const auto& u) { return u.id == id; });
    if (row == list.end()) return;
    if (uploaded) {
      addAttachment(editor_->form, uploaded->fileName, uploaded->isImage, uploaded->label.value_or(row->name));
      list.erase(row);
    } else {
      row->running = false;
      row->error = std::move(error);
    }
    valuesChanged();
    if (!fileWorkPending()) Q_EMIT uploadsFinished();
  };
  jobs_.run(
      this,
      [model, store, gateway, context, path](std::stop_token stop) {
        model->ensureAccess();
        auto uploaded = foundation::CloudFileStore(*store, *gateway, context).upload(path, false, {}, stop);
        model->ensureAccess();
        return uploaded;
      },
      [finish](foundation::CloudFileStore::Uploaded uploaded) { finish(std::move(uploaded), {}); },
      [this, finish](std::exception_ptr failure) { finish(std::nullopt, model_.errorMessage(failure)); });
}

void AssistantsAdminModel::openAttachment(const QString& name) {
  if (!editor_ || editor_->loading || !editor_->writable || model_.busy() || working_) return;
  const std::string file = name.toStdString();
  const auto names = attachmentNames(editor_->form.values);
  if (std::find(names.begin(), names.end(), file) == names.end()) return;
  const JSONValue* images = editor_->form.values.member("afbeeldingNamen");
  bool isImage = false;
  if (images != nullptr && images->isArray())
    for (const auto& entry : *images->arrayValue()) isImage = isImage || (entry.stringValue() && *entry.stringValue() == file);
  editor_->filesError.clear();
  Q_EMIT controlsChanged();
  NativeAdminModel* model = &model_;
  const int generation = editorGeneration_;
  jobs_.run(
      this,
      [model, id = editor_->id, file, isImage](std::stop_token stop) {
        const auto preview = attachmentPreview(assistantAttachmentDownload(*model, id, file, isImage, stop));
        if (!preview) throw unavailable("the download has neither an address nor data");
        return *preview;
      },
      [this, generation, file](AttachmentPreview preview) {
        if (!editor_ || generation != editorGeneration_) return;
        if (!preview.url.empty()) {
          Q_EMIT previewReady(QUrl(toQString(preview.url)));
          return;
        }
        // Only the name's last part, so that a stored name cannot point the
        // copy outside the preview folder.
        const QString leaf = QFileInfo(toQString(file)).fileName();
        const QDir folder(QDir::temp().filePath(QStringLiteral("corvane-assistant-previews")));
        QFile out(folder.filePath(leaf));
        const QByteArray data = QByteArray::fromBase64(QByteArray::fromStdString(preview.dataBase64));
        if (leaf.isEmpty() || leaf == "." || leaf == ".." || !folder.mkpath(".") || !out.open(QIODevice::WriteOnly) ||
            out.write(data) != data.size()) {
          editor_->filesError = workspace_.texts().text("FILE.PROCESSING_FAILED");
          Q_EMIT controlsChanged();
          return;
        }
        out.close();
        Q_EMIT previewReady(QUrl::fromLocalFile(out.fileName()));
      },
      [this, generation](std::exception_ptr failure) {
        if (!editor_ || generation != editorGeneration_) return;
        editor_->filesError = model_.errorMessage(failure);
        Q_EMIT controlsChanged();
      });
}

}  // namespace corvane::app::admin
