/*
 * Takes local files through upload, registration and processing, and shows each as a row. upload()
 * makes a private copy per file; runUpload stores it and writes its record on a worker. Images are
 * finished then, while other files go to processFile, which asks for processing and follows the
 * record until applyRecord sees an end. Workers leave a job's visible state alone: they post
 * changes that look the job up by id, so a job discarded meanwhile is simply not found.
 * recordCreated marks the point after which retrying and discarding deal with the record and not
 * with the upload.
 */
#include "files/files_model.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/backend/write_batch.h"
#include "corvane/core/cancellation.h"
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/file_names.h"
#include "corvane/foundation/flamelink_store.h"
#include "ui/gui_tasks.h"
#include "files/files_model_support.h"

namespace corvane::files {

using namespace files_model_detail;

// ---------------------------------------------------------------- uploads

std::string FileUpload::statusText(const Texts& texts) const {
  switch (state) {
    case State::uploading:
      // Adding 0.5 before the cut rounds to the nearest whole percent: 0.456 gives 46.1 and shows
      // 46.
      return texts("NATIVE.FILES.UPLOADING", {{"percent", std::to_string(static_cast<int>(progress * 100 + 0.5))}});
    case State::registering: return texts("NATIVE.FILES.REGISTERING", {});
    // stateText, when set, replaces the general text: a phase named by the record, or a remark
    // that the outcome is not confirmed.
    case State::processing: return stateText ? *stateText : texts("NATIVE.FILES.PROCESSING", {});
    case State::failed: return stateText.value_or("");
    case State::done: return texts("NATIVE.FILES.PROCESSED", {});
  }
  return {};
}

int UploadListModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: Qt asks with a valid parent for the children of a row, and there are none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant UploadListModel::data(const QModelIndex& index, int role) const {
  // Out-of-range rows give an empty value, so the unchecked vector access below stays within
  // bounds.
  if (!index.isValid() || index.row() >= count()) return {};
  const QVariantMap& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case IdRole: return row.value("id");
    case NameRole: return row.value("name");
    case ProgressRole: return row.value("progress");
    case StateRole: return row.value("state");
    case StatusTextRole: return row.value("statusText");
    default: return {};
  }
}

QHash<int, QByteArray> UploadListModel::roleNames() const {
  // Views see the id as "uploadId", although the row maps keep it under "id".
  return {{IdRole, "uploadId"}, {NameRole, "name"}, {ProgressRole, "progress"}, {StateRole, "state"},
          {StatusTextRole, "statusText"}};
}

void UploadListModel::setRows(std::vector<QVariantMap> rows) {
  // When the ids and their order are unchanged, only the contents are announced. Progress arrives
  // often, and a reset each time would make views rebuild their rows.
  const bool sameShape = rows.size() == rows_.size() &&
                         std::equal(rows.begin(), rows.end(), rows_.begin(), [](const auto& a, const auto& b) {
                           return a.value("id") == b.value("id");
                         });
  if (sameShape) {
    rows_ = std::move(rows);
    // An empty list has no first or last index to announce.
    if (!rows_.empty()) Q_EMIT dataChanged(index(0), index(count() - 1));
    return;
  }
  const int before = count();
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
  // A reset can keep the number of rows, for example when one job takes another's place, and then
  // the count has not changed.
  if (before != count()) Q_EMIT countChanged();
}

// --------------------------------------------------------------- uploads

std::shared_ptr<FileUpload> FilesModel::job(const std::string& id) const {
  // Returns null once the job has been removed. Posted callbacks rely on this to drop news about a
  // discarded upload.
  const auto found = std::find_if(uploads_.begin(), uploads_.end(), [&id](const auto& job) { return job->id == id; });
  return found == uploads_.end() ? nullptr : *found;
}

// Rebuilds all rows from uploads_, so it has to be called after each change to a job or to the
// list.
void FilesModel::publishUploads() {
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  std::vector<QVariantMap> rows;
  for (const auto& upload : uploads_) {
    // Indexed by the numeric value of the state, so the order here must match the order of the
    // State enum.
    static const char* const kStates[] = {"uploading", "registering", "processing", "failed", "done"};
    rows.push_back({{"id", q(upload->id)},
                    {"name", q(upload->name)},
                    {"progress", upload->progress},
                    {"state", QString::fromLatin1(kStates[static_cast<int>(upload->state)])},
                    {"statusText", q(upload->statusText(texts))}});
  }
  uploadRows_.setRows(std::move(rows));
}

// Each file is judged on its own: one that is refused or cannot be copied adds a line to the joint
// alert, and the rest go on. URLs that are not local, and paths that are not regular files, are
// passed over without a message.
void FilesModel::upload(const QList<QUrl>& files) {
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  std::vector<std::string> problems;
  // The closing slash limits the prefix test to the folder itself, so a neighbour such as
  // "ai-files-cache-old" does not match. Both sides are normalized, or a path with ".." in it
  // could slip past.
  const std::string cache = (temporaryRoot() / "ai-files-cache").lexically_normal().string() + "/";
  const std::string dragged = (temporaryRoot() / "ai-files-drag").lexically_normal().string() + "/";
  for (const QUrl& url : files) {
    if (!url.isLocalFile()) continue;
    const fs::path path = fs::path(s(url.toLocalFile())).lexically_normal();
    // Our own local copies of stored files are not uploaded again.
    if (path.string().rfind(cache, 0) == 0 || path.string().rfind(dragged, 0) == 0) continue;
    std::error_code error;
    if (!fs::is_regular_file(path, error)) continue;
    const auto size = fs::file_size(path, error);
    const std::string name = path.filename().string();
    if (const auto problem = uploadProblem(name, error ? 0 : size, texts)) {
      problems.push_back(*problem);
      continue;
    }
    // The job works from its own copy, so changing or deleting the original does not affect the
    // upload or a later retry. The folder is new for each file, which lets equal names coexist and
    // lets cleanup remove the whole parent folder.
    const fs::path folder = temporaryRoot() / "ai-files-upload" / upper(newId());
    try {
      makePrivateFolder(folder);
      fs::copy_file(path, folder / name);
    } catch (const std::exception& failure) {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
      problems.push_back(name + ": " + foundation::nativeErrorMessage(failure));
      continue;
    }
    auto upload = std::make_shared<FileUpload>();
    upload->id = newId();
    upload->url = folder / name;
    upload->name = name;
    upload->isImage = foundation::isImageFileExtension(lowerExtension(name));
    // Added before runUpload, because that method publishes the list and its callbacks search it
    // by id.
    uploads_.push_back(upload);
    runUpload(upload);
  }
  publishUploads();
  if (!problems.empty()) {
    std::string joined;
    for (const auto& problem : problems) joined += (joined.empty() ? "" : " \u00b7 ") + problem;
    setAlert(q(joined));
  }
}

// Serves first attempts and retries alike, so it resets whatever an earlier attempt left on the
// job.
void FilesModel::runUpload(std::shared_ptr<FileUpload> upload) {
  upload->state = FileUpload::State::uploading;
  upload->progress = 0;
  upload->stateText.reset();
  // A stop source cannot be reset once stopped, so each attempt gets a new one.
  upload->stop = std::make_shared<std::stop_source>();
  publishUploads();
  jobs_.start([this, upload, stop = upload->stop](std::stop_token workerStop) {
    // Discarding stops this job alone through its own source; a stop of the worker is passed on to
    // the same source.
    std::stop_callback forward(workerStop, [stop] { stop->request_stop(); });
    const std::stop_token token = stop->get_token();
    backend::Backend& backend = *services_.backend;
    const foundation::SignedInContext& context = services_.context;
    std::string objectPath;
    // These two flags record how far the attempt came, so that cancelled() undoes only what was
    // done.
    bool objectStored = false;
    bool recordWritten = false;
    // Undoes the steps in reverse: record, stored object, local copy. The requests here get no
    // token, since the job's own is already stopped. Each has its own try, so one failure does not
    // keep the next from running.
    const auto cancelled = [&] {
      // Nothing of a stopped upload stays stored.
      if (recordWritten) {
        try {
          backend.database().commit(backend::WriteBatch().remove(recordPath(upload->id)));
        } catch (const std::exception&) {
        }
      }
      if (objectStored) {
        try {
          backend.storage().remove(objectPath);
        } catch (const std::exception&) {
        }
      }
      std::error_code ignored;
      fs::remove_all(upload->url.parent_path(), ignored);
      post([this] { Q_EMIT operationFinished(QStringLiteral("upload")); });
    };
    try {
      const std::string objectName = foundation::storedObjectName(upload->id, upload->name);
      const std::string folder = foundation::userFileStorageFolder(context.tenant.tenant, context.uid, upload->id);
      // The record keeps the two parts separately, as "storagePath" and "file".
      objectPath = folder + objectName;
      const std::string contentType = foundation::mimeTypeForExtension(lowerExtension(upload->name));
      backend::UploadOptions options;
      options.contentType = contentType;
      const std::string id = upload->id;
      backend.storage().putFile(
          objectPath, upload->url, options,
          [this, id](std::int64_t done, std::optional<std::int64_t> total) {
            // An unknown or zero total counts as no progress, which avoids a division by zero. 512
            // of 2048 bytes gives 0.25, and the result is capped at 1.
            const double fraction =
                total && *total > 0 ? std::min(1.0, static_cast<double>(done) / static_cast<double>(*total)) : 0.0;
            post([this, id, fraction] {
              // A progress report that arrives after the job has moved on is dropped, so it cannot
              // lower the progress again.
              if (auto running = job(id); running && running->state == FileUpload::State::uploading) {
                running->progress = fraction;
                publishUploads();
              }
            });
          },
          token);
      objectStored = true;
      // A stop may come just after a step has succeeded, when nothing throws any more, so it is
      // checked again between the steps.
      if (token.stop_requested()) return cancelled();
      post([this, id] {
        if (auto running = job(id)) {
          running->state = FileUpload::State::registering;
          running->progress = 1;
          publishUploads();
        }
      });
      // Comes before the record is written, because its folderId refers to a document under
      // "folders/".
      foundation::CloudFileStore(backend, *services_.gateway, context).ensureFolders(token);
      const auto expiry = foundation::FlamelinkStore(backend, context).retentionExpiry(kFiles, token);
      if (token.stop_requested()) return cancelled();
      // An image is written as "afgerond" at once because no processing follows it; other files
      // start as "verwerken". Without an expiry "vervaltOp" is stored as null, so the field is
      // present either way.
      backend::DocumentData record{
          {"id", upload->id},
          {"contentType", contentType},
          {"isGegenereerd", false},
          {"file", objectName},
          {"originalFileName", upload->name},
          {"type", upload->isImage ? "images" : "files"},
          {"storagePath", folder},
          {"tenant", context.tenant.tenant},
          {"ownerUid", context.uid},
          {"visibility", "owner"},
          {"isOpenbaar", false},
          {"status", upload->isImage ? "afgerond" : "verwerken"},
          {"folderId", DocumentValue(backend::DocumentReference{std::string(backend::kDefaultDatabase),
                                                                "folders/" + context.uid})},
          {"_fl_meta_", backend::DocumentData{{"createdBy", context.uid},
                                              {"createdDate", DocumentValue::serverTimestamp()},
                                              {"docId", upload->id},
                                              {"locale", context.tenant.tenant}}},
          {"vervaltOp", expiry ? DocumentValue(*expiry) : DocumentValue(nullptr)},
      };
      // Written after the object is stored, so the record does not name an object that has yet to
      // arrive.
      backend.database().commit(backend::WriteBatch().set(recordPath(upload->id), std::move(record)), token);
      recordWritten = true;
      if (token.stop_requested()) return cancelled();
      post([this, id] {
        auto running = job(id);
        if (!running) return;
        // From here on a retry does not send the file again, and discarding deletes the record.
        running->recordCreated = true;
        if (running->isImage) {
          finishUpload(running);
        } else {
          processFile(running);
        }
        Q_EMIT operationFinished(QStringLiteral("upload"));
      });
    } catch (const std::exception& error) {
      // A stop can surface as an exception from any of the calls above. It is treated as a
      // cancellation, not shown as a failure.
      if (token.stop_requested()) return cancelled();
      const std::string message =
          t("DASHBOARD.BESTANDEN.MESSAGES.UPLOAD_FAILED", {{"error", foundation::nativeErrorMessage(error)}});
      const std::string id = upload->id;
      post([this, id, message] {
        if (auto running = job(id)) failUpload(running, message);
        Q_EMIT operationFinished(QStringLiteral("upload"));
      });
    }
  });
}

// The row and the local copy stay, so the user can retry or discard. The listener is left alone:
// after a failed processing call, a record that still turns "afgerond" can finish the job.
void FilesModel::failUpload(std::shared_ptr<FileUpload> upload, std::string text) {
  upload->state = FileUpload::State::failed;
  upload->stateText = std::move(text);
  publishUploads();
}

void FilesModel::processFile(std::shared_ptr<FileUpload> upload) {
  upload->state = FileUpload::State::processing;
  upload->stateText.reset();
  publishUploads();
  // Following starts before the call, so changes made to the record while the call runs are not
  // missed.
  followRecord(upload);
  const std::string id = upload->id;
  jobs_.start([this, id](std::stop_token stop) {
    const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
    try {
      foundation::BackendCallable process(*services_.gateway, "verwerkBestand", kProcessTimeoutSeconds);
      // A successful return does not mark the job as done; that happens when the record reports it
      // through applyRecord.
      process.call(core::JSONValue::object({{"fileId", id}}), stop);
      post([this] { Q_EMIT operationFinished(QStringLiteral("process")); });
      return;
    } catch (const backend::FunctionsError& error) {
      if (isTransient(error)) {
        const std::string remark = t("DASHBOARD.BESTANDEN.MESSAGES.PROCESSING_UNCONFIRMED");
        post([this, id, remark] {
          // The record may have finished the job before the call's error arrived, and a finished
          // job is not reopened.
          if (auto running = job(id); running && running->state != FileUpload::State::done) {
            running->state = FileUpload::State::processing;
            running->stateText = remark;
            publishUploads();
          }
          Q_EMIT operationFinished(QStringLiteral("process"));
        });
        return;
      }
      const auto statusBericht = statusBerichtOf(error);
      // Nothing else will finish the record when the call was refused: it
      // carries the failure, so the file shows why and stays usable.
      try {
        // An update changes these two fields and keeps the rest of the record. Without a reason in
        // the error's details a general key is stored.
        services_.backend->database().commit(backend::WriteBatch().update(
            recordPath(id), {{"status", DocumentValue("error")},
                             {"statusBericht", DocumentValue(statusBericht.value_or("FILE_PROCESSING.UNKNOWN_ERROR"))}}));
      } catch (const std::exception&) {
      }
      // Made from the same value as the record's, so the job and the record give the same reason.
      const std::string failure = processingFailureText(statusBericht, texts);
      post([this, id, failure] {
        if (auto running = job(id); running && running->state != FileUpload::State::done) failUpload(running, failure);
        Q_EMIT operationFinished(QStringLiteral("process"));
      });
    } catch (const std::exception&) {
      // Errors of other kinds carry no such details: the job shows the general text and the record
      // is left as it is.
      const std::string failure = processingFailureText(std::nullopt, texts);
      post([this, id, failure] {
        if (auto running = job(id); running && running->state != FileUpload::State::done) failUpload(running, failure);
        Q_EMIT operationFinished(QStringLiteral("process"));
      });
    }
  });
}

void FilesModel::followRecord(std::shared_ptr<FileUpload> upload) {
  // A retry comes through here as well. The old listener and what it saw belong to the earlier
  // attempt and must not count for this one.
  upload->listener.reset();
  upload->processingSeen = false;
  // The job owns the listener, so a callback holding the job strongly would keep both alive for
  // good. The weak references also let a late snapshot find the model or the job gone.
  QPointer<FilesModel> self = self_;
  std::weak_ptr<FileUpload> weak = upload;
  try {
    upload->listener = std::make_shared<backend::ListenerRegistration>(services_.backend->database().listenDocument(
        recordPath(upload->id), [self, weak](const backend::DocumentSnapshot& snapshot) {
          auto record = CloudFileItem::fromDocument(snapshot);
          if (!record) return;
          app::postToGuiThread([self, weak, record = std::move(*record)] {
            auto running = weak.lock();
            FilesModel* model = self.data();
            // A cleared listener means the job is no longer followed, so snapshots still queued at
            // that moment are ignored.
            if (model == nullptr || !running || !running->listener) return;
            model->applyRecord(running, record);
          });
        }));
  } catch (const std::exception&) {
    // Without a listener the call's outcome still ends the job.
  }
}

// Turns the record's status into the job's state: finished, processing or failed. Any other status
// leaves the job as it is.
void FilesModel::applyRecord(std::shared_ptr<FileUpload> upload, const CloudFileItem& record) {
  const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
  if (record.status == "afgerond") {
    // "afgerond" counts only with a sign that processing took place: the record is public, says
    // that processing started, or was seen as "verwerken" since following began. In the usual run
    // "verwerken" sets the flag and the next "afgerond" finishes the job.
    if (!record.isPublic && !upload->processingSeen && !record.processingStarted) return;
    finishUpload(upload);
  } else if (record.isProcessing()) {
    // Noted before the check for a failed job, so that such a job can still finish on a later
    // "afgerond", even though this update does not change what it shows.
    if (record.status == "verwerken") upload->processingSeen = true;
    if (upload->state == FileUpload::State::failed) return;
    upload->state = FileUpload::State::processing;
    // A phase the record names replaces what the job shows; a record that
    // names none (the same "verwerken" arriving late) leaves a remark such
    // as "not confirmed yet" in place.
    if (auto phase = record.phaseText(texts); phase || !upload->stateText) upload->stateText = std::move(phase);
    publishUploads();
  } else if (record.status == "error") {
    // The record has reached an end. A retry sets up a new listener through processFile.
    upload->listener.reset();
    failUpload(upload, processingFailureText(record.statusBericht, texts));
  }
}

void FilesModel::finishUpload(std::shared_ptr<FileUpload> upload) {
  upload->listener.reset();
  // The finish can be reported more than once; this keeps the notice and the timer to one each.
  if (upload->state == FileUpload::State::done) return;
  upload->state = FileUpload::State::done;
  upload->progress = 1;
  upload->stateText.reset();
  publishUploads();
  showNotice(q(t("APP_MESSAGES.M_1FA53C674994", {{"value1", upload->name}})));
  const std::string id = upload->id;
  // Leaves the finished row visible for a second and a half. The id is captured, not the job, so a
  // row removed in the meantime is no problem, and with `this` as context the timer does not fire
  // after the model is gone.
  QTimer::singleShot(1500, this, [this, id] { removeUploadJob(id); });
}

// Deletes the job's private folder along with its row. `found` keeps the job alive past the erase,
// which matters because discardUpload passes the job's own id by reference.
void FilesModel::removeUploadJob(const std::string& id) {
  const auto found = job(id);
  if (!found) return;
  found->listener.reset();
  std::error_code ignored;
  fs::remove_all(found->url.parent_path(), ignored);
  std::erase_if(uploads_, [&id](const auto& upload) { return upload->id == id; });
  publishUploads();
}

// Resumes where the job stopped. Without a record the whole upload runs again; with one, a file
// goes straight back to processing and an image only has to be finished. Jobs that have not failed
// are ignored.
void FilesModel::retryUpload(const QString& id) {
  auto upload = job(s(id));
  if (!upload || upload->state != FileUpload::State::failed) return;
  if (!upload->recordCreated) {
    runUpload(upload);
  } else if (!upload->isImage) {
    processFile(upload);
  } else {
    finishUpload(upload);
  }
}

// Three cases: an upload under way is stopped, a job without a record is removed locally, and a
// job with a record loses that record first.
void FilesModel::discardUpload(const QString& qid) {
  auto upload = job(s(qid));
  if (!upload) return;
  upload->listener.reset();
  const bool running =
      upload->state == FileUpload::State::uploading || upload->state == FileUpload::State::registering;
  if (running && !upload->recordCreated) {
    // The worker sees the stop and removes what it stored.
    upload->stop->request_stop();
    // The row goes at once, without waiting for the worker. Its later posts find no job, and the
    // local folder is left to it because it may still be reading the file.
    std::erase_if(uploads_, [&upload](const auto& other) { return other == upload; });
    publishUploads();
    return;
  }
  // No worker is sending here, so the local folder can be deleted directly.
  if (!upload->recordCreated) {
    removeUploadJob(upload->id);
    Q_EMIT operationFinished(QStringLiteral("discard"));
    return;
  }
  const std::string id = upload->id;
  jobs_.start([this, id](std::stop_token stop) {
    bool removed = true;
    try {
      services_.backend->database().commit(backend::WriteBatch().remove(recordPath(id)), stop);
    } catch (const std::exception&) {
      removed = false;
    }
    // The row goes only once the record has been deleted. If that fails it stays beside the alert,
    // and the user can discard it again.
    post([this, id, removed] {
      if (removed) {
        removeUploadJob(id);
      } else {
        setAlert(q(t("APP_MESSAGES.M_673AABE66962")));
      }
      Q_EMIT operationFinished(QStringLiteral("discard"));
    });
  });
}

}  // namespace corvane::files
