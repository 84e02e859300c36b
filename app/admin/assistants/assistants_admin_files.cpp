// The files of the assistant editor: uploads into the administrator's cloud
// files that then join the assistant, and opening a stored file.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include "admin/assistants/assistant_admin_operations.h"
#include "admin/assistants/assistants_admin_model.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_workspace.h"
#include "corvane/core/http_client.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_names.h"
#include "corvane/foundation/private_cache_folder.h"
#include "rendering/url_opener.h"
#include "ui/background_jobs.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;
namespace fs = std::filesystem;

// Errors are swallowed because this runs in a catch block and in a destructor: a throw would
// replace the original failure in the first and end the program in the second.
void removeAttachmentCopy(const fs::path& folder) {
  std::error_code ignored;
  if (!folder.empty()) fs::remove_all(folder, ignored);
}

// The attachment in a new folder of its own that only this user may enter,
// at most kPreviewMaxBytes; the folder goes again when the copy fails.
fs::path privateAttachmentCopy(const AttachmentPreview& preview, const std::string& storedName, std::stop_token stop) {
  // Only the name's last part, so that a stored name cannot point the copy
  // outside its folder.
  const std::string leaf = foundation::sanitizedFileName(fs::path(storedName).filename().string());
  // An empty leaf would make the target the folder itself, and a dot name would resolve to the
  // folder or its parent.
  if (leaf.empty() || leaf == "." || leaf == "..") throw unavailable("the attachment has no usable name");
  // In the user's own cache folder, not the shared /tmp, where another user
  // could read the copy or make the folder first; made here or refused.
  const fs::path folder = foundation::privateTemporaryRoot() / ("corvane-assistant-preview-" + core::randomUuid());
  // create_directory returns false for a folder that already exists, so an existing one is never
  // reused.
  if (!fs::create_directory(folder)) throw unavailable("the copy failed");
  // Set explicitly, because a new directory otherwise gets its rights from the process's umask.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
  const fs::path target = folder / leaf;
  try {
    if (!preview.url.empty()) {
      // The download lands under a temporary name and gets its real one only after the status and
      // size checks, so a partial or refused download never stands under the attachment's name.
      // Both names are in the same folder, which keeps the rename on one file system.
      const fs::path partial = folder / ".download";
      core::HttpClient client;
      core::HttpRequest request;
      request.url = preview.url;
      request.allowedSchemes = "https";
      request.maxStreamBytes = kPreviewMaxBytes;
      const int status = static_cast<int>(client.download(request, partial, stop).status);
      if (status < 200 || status > 299) throw unavailable("the attachment could not be downloaded");
      if (fs::file_size(partial) > kPreviewMaxBytes) throw unavailable("the attachment is too large to preview");
      fs::rename(partial, target);
    } else {
      const QByteArray data = QByteArray::fromBase64(QByteArray::fromStdString(preview.dataBase64));
      // The limit counts the decoded bytes, not the text: four base64 characters carry three
      // bytes, so 4000 characters hold at most 3000.
      if (static_cast<std::uint64_t>(data.size()) > kPreviewMaxBytes)
        throw unavailable("the attachment is too large to preview");
      QFile out(QString::fromStdString(target.string()));
      if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size()) throw unavailable("the copy failed");
    }
    // Read and write for the owner alone, whichever branch made the file.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  } catch (...) {
    removeAttachmentCopy(folder);
    throw;
  }
  return target;
}

}  // namespace

// The folders last as long as the model, not the editor, so a file that was opened stays readable
// on the desktop after its editor is closed.
AssistantsAdminModel::PreviewCopies::~PreviewCopies() {
  for (const auto& folder : folders) removeAttachmentCopy(folder);
}

// Only running rows count. A failed row stays in the list for a retry but does not hold back a
// save, copy or close.
bool AssistantsAdminModel::fileWorkPending() const {
  return editor_ && std::any_of(editor_->uploads.begin(), editor_->uploads.end(), [](const auto& u) { return u.running; });
}

QVariantList AssistantsAdminModel::uploads() const {
  QVariantList out;
  if (!editor_) return out;
  for (const auto& upload : editor_->uploads) {
    // The progress is clamped before rounding, so the text stays within 0 to 100: 0.456 gives 46
    // and 1.2 gives 100.
    const int percent = static_cast<int>(std::lround(std::clamp(upload.progress, 0.0, 1.0) * 100));
    const std::string phase =
        upload.running ? workspace_.texts().text("NATIVE.FILES.UPLOADING", {{"percent", std::to_string(percent)}})
                       : std::string();
    out.push_back(QVariantMap{{"id", upload.id},
                              {"name", toQString(upload.name)},
                              {"error", toQString(upload.error)},
                              {"running", upload.running},
                              {"progress", std::clamp(upload.progress, 0.0, 1.0)},
                              {"phase", toQString(phase)}});
  }
  return out;
}

// Adds a row for each local regular file, announces the rows once, and only then starts the
// transfers. Folders and remote addresses are passed over without a message.
void AssistantsAdminModel::uploadFiles(const QList<QUrl>& files) {
  if (!editable()) return;
  // The ids are kept apart because startUpload looks its row up again by id; a pointer into the
  // vector could dangle once a later push_back moves the rows.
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

// Restarts a row that has stopped. A successful upload removes its row, so a stopped row is one
// that failed.
void AssistantsAdminModel::retryUpload(int id) {
  if (!editable()) return;
  for (auto& upload : editor_->uploads)
    if (upload.id == id && !upload.running) {
      upload.running = true;
      // Must go back to zero, as the progress callback only accepts rising values: after a failure
      // at 0.6, the retry's reports up to 0.6 would otherwise be ignored.
      upload.progress = 0;
      upload.error.clear();
      Q_EMIT editorChanged();
      Q_EMIT controlsChanged();
      startUpload(id);
      return;
    }
}

// Removes a stopped row only; a running one is left alone, since its transfer is not cancelled
// here. It needs no editable form, because the row is not part of the assistant's values.
void AssistantsAdminModel::dropUpload(int id) {
  if (!editor_) return;
  auto& list = editor_->uploads;
  const auto found = std::find_if(list.begin(), list.end(), [&](const auto& u) { return u.id == id && !u.running; });
  if (found == list.end()) return;
  list.erase(found);
  Q_EMIT editorChanged();
  Q_EMIT controlsChanged();
}

// Runs the transfer of one existing row. The caller must have an open editor, as editor_ is read
// without a check, and the row must already be marked running.
void AssistantsAdminModel::startUpload(int id) {
  const auto found = std::find_if(editor_->uploads.begin(), editor_->uploads.end(), [&](const auto& u) { return u.id == id; });
  if (found == editor_->uploads.end()) return;
  const AdminWorkspace::Setup& setup = workspace_.setup();
  // Without a backend or gateway the row turns into a failed one at once, so it does not count as
  // pending work.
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
  // The shared ending of success and failure. It finds the row again by id, because rows may have
  // been added or removed meanwhile, and does nothing if the editor was closed or reloaded since
  // the start.
  const auto finish = [this, id, generation](std::optional<foundation::CloudFileStore::Uploaded> uploaded,
                                             std::string error) {
    if (!editor_ || generation != editorGeneration_) return;
    auto& list = editor_->uploads;
    const auto row = std::find_if(list.begin(), list.end(), [&](const auto& u) { return u.id == id; });
    if (row == list.end()) return;
    if (uploaded) {
      // Name and path are read from the row before it is erased. The copy path is stored under the
      // name the cloud gave the file, which is the name openAttachment looks up.
      addAttachment(editor_->form, uploaded->fileName, uploaded->isImage, uploaded->label.value_or(row->name));
      editor_->localCopies[uploaded->fileName] = row->path;
      list.erase(row);
    } else {
      row->running = false;
      row->error = std::move(error);
    }
    valuesChanged();
  };
  // The transfer's progress reaches the row on the GUI thread, while the
  // model is there (the guard is taken here and read there).
  const auto progress = [guard = QPointer<AssistantsAdminModel>(this), id, generation](double done) {
    postGuarded(guard, [id, generation, done](AssistantsAdminModel& target) {
      if (!target.editor_ || generation != target.editorGeneration_) return;
      for (auto& upload : target.editor_->uploads)
        if (upload.id == id && upload.running && done > upload.progress) {
          upload.progress = done;
          Q_EMIT target.editorChanged();
        }
    });
  };
  jobs_.run(
      this,
      [model, store, gateway, context, path, progress](std::stop_token stop) {
        // Access is checked before and after the transfer: if it ends while the file is under way,
        // the second check throws and the file does not join the assistant.
        model->ensureAccess();
        auto uploaded = foundation::CloudFileStore(*store, *gateway, context).upload(path, false, progress, stop);
        model->ensureAccess();
        return uploaded;
      },
      [finish](foundation::CloudFileStore::Uploaded uploaded) { finish(std::move(uploaded), {}); },
      [this, finish](std::exception_ptr failure) { finish(std::nullopt, model_.errorMessage(failure)); });
}

// Opens one attachment, first from the picked local file and otherwise from a private copy of the
// stored one. A name that is not among the form's attachments is ignored, so only files of this
// assistant can be requested.
void AssistantsAdminModel::openAttachment(const QString& name) {
  if (!editor_ || editor_->loading || !editor_->writable || model_.busy() || working_) return;
  const std::string file = name.toStdString();
  const auto names = attachmentNames(editor_->form.values);
  if (std::find(names.begin(), names.end(), file) == names.end()) return;
  // The backend call must say whether the file is an image; it is one exactly when its name is in
  // this list.
  const JSONValue* images = editor_->form.values.member("afbeeldingNamen");
  bool isImage = false;
  if (images != nullptr && images->isArray())
    for (const auto& entry : *images->arrayValue()) isImage = isImage || (entry.stringValue() && *entry.stringValue() == file);
  editor_->filesError.clear();
  Q_EMIT controlsChanged();
  // A file uploaded in this sheet opens from the file that was picked.
  if (const auto local = editor_->localCopies.find(file); local != editor_->localCopies.end()) {
    // With an error code a missing or moved file gives false instead of an exception, and the
    // stored file is fetched instead.
    std::error_code missing;
    if (fs::is_regular_file(local->second, missing)) {
      // The administrator's own file, as picked.
      const QUrl location = QUrl::fromLocalFile(toQString(local->second));
      rendering::UrlOpener::system().open(location);
      Q_EMIT previewReady(location);
      return;
    }
  }
  NativeAdminModel* model = &model_;
  const int generation = editorGeneration_;
  jobs_.run(
      this,
      [model, id = editor_->id, file, isImage](std::stop_token stop) {
        const auto preview = attachmentPreview(assistantAttachmentDownload(*model, id, file, isImage, stop));
        if (!preview) throw unavailable("the download has neither a storage address nor data within the size");
        return privateAttachmentCopy(*preview, file, stop);
      },
      [this, generation](fs::path copy) {
        // Recorded before the stale check, so the folder is removed with the model even when the
        // editor was closed during the download.
        previewCopies_.folders.push_back(copy.parent_path());
        if (!editor_ || generation != editorGeneration_) return;
        // The uploader chose its type: a program or launcher is not handed
        // to the desktop, and the copy never keeps an execute bit.
        const auto opening = rendering::openDownloadedCopy(rendering::UrlOpener::system(), copy);
        // An empty key means the copy was opened; otherwise the key names the text that says why
        // it was not, and previewReady is not emitted.
        if (const std::string_view failure = rendering::copyOpeningFailureKey(opening); !failure.empty()) {
          editor_->filesError = workspace_.texts().text(failure, {{"name", copy.filename().string()}});
          Q_EMIT controlsChanged();
          return;
        }
        Q_EMIT previewReady(QUrl::fromLocalFile(toQString(copy.string())));
      },
      [this, generation](std::exception_ptr failure) {
        if (!editor_ || generation != editorGeneration_) return;
        editor_->filesError = model_.errorMessage(failure);
        Q_EMIT controlsChanged();
      });
}

}  // namespace corvane::app::admin
