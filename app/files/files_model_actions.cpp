/*
 * Deletes, renames, sets automatic deletion for and reprocesses stored files, and holds the text
 * rules of the rename sheet. An action looks its record up on the GUI thread, copies what it
 * needs, does the blocking work in a job on jobs_ and posts the outcome back, where a notice or
 * alert is set and operationFinished is emitted. Nothing here edits items_; the actions write to
 * the backend only. In both delete and rename the record is changed before the old stored objects
 * are removed, so a record does not name an object that was already taken away.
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
#include "corvane/foundation/backend_callable.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/file_names.h"
#include "corvane/foundation/flamelink_store.h"
#include "files/files_model_support.h"

namespace corvane::files {

using namespace files_model_detail;

// --------------------------------------------------------------- actions

void FilesModel::deleteFiles(const QStringList& ids) {
  // Copies, because items_ may be replaced while the worker still runs. Ids that are no longer
  // listed drop out here.
  std::vector<CloudFileItem> records;
  for (const auto& id : ids) {
    if (const CloudFileItem* record = item(s(id))) records.push_back(*record);
  }
  // The activity text doubles as the busy flag: while one is showing, no second deletion starts.
  // The flag is released at the end of the posted result.
  if (records.empty() || !activity_.isEmpty()) return;
  setActivity(q(t("DASHBOARD.BESTANDEN.MESSAGES.DELETING")));
  jobs_.start([this, records, ids](std::stop_token stop) {
    int deleted = 0;
    int failed = 0;
    for (const auto& record : records) {
      // Each record has its own try, so one failure is counted and the rest still go.
      try {
        // Recordings are deleted by a backend function that gets only the id; for other files the
        // record and the stored objects are removed from here.
        if (record.isAudio()) {
          foundation::BackendCallable(*services_.gateway, "verwijderAudioBestand")
              .call(core::JSONValue::object({{"fileId", record.id}}), stop);
        } else {
          // The record first: when it cannot go, the stored file stays with
          // it. A stored file that is already gone is no failure.
          services_.backend->database().commit(backend::WriteBatch().remove(recordPath(record.id)), stop);
          for (const std::string& path :
               {record.objectPath(), record.storagePath + "sized/240/" + record.file}) {
            // The reduced picture is tried only for images. Errors are swallowed because the
            // record is already gone, and the file counts as deleted whatever happens to its
            // objects.
            if (path == record.objectPath() || record.isImage()) {
              try {
                services_.backend->storage().remove(path, stop);
              } catch (const std::exception&) {
              }
            }
          }
        }
        ++deleted;
      } catch (const std::exception&) {
        ++failed;
      }
    }
    post([this, ids, deleted, failed] {
      // Starts from the selection as it is now, since the user may have changed it meanwhile. All
      // requested ids leave it, including those whose deletion failed.
      QSet<QString> next = selection_;
      for (const auto& id : ids) next.remove(id);
      setSelection(QStringList(next.begin(), next.end()));
      // One failure is enough for the alert with both counts: of three files with one failing it
      // gets count 2 and failed 1, and no notice appears.
      if (failed > 0) {
        setAlert(q(t("DASHBOARD.BESTANDEN.MESSAGES.DELETE_RESULT",
                     {{"count", std::to_string(deleted)}, {"failed", std::to_string(failed)}})));
      } else if (deleted == 1) {
        showNotice(q(t("DASHBOARD.BESTANDEN.MESSAGES.FILE_DELETED")));
      } else {
        showNotice(q(t("DASHBOARD.BESTANDEN.MESSAGES.FILES_DELETED", {{"count", std::to_string(deleted)}})));
      }
      setActivity({});
      Q_EMIT operationFinished(QStringLiteral("delete"));
    });
  });
}

// Narrows two indexes over spaces and tabs just to see whether something is left, so a text of one
// space and one tab gives false. The comparison then uses the whole text: "plan.pdf " against
// "plan.pdf" gives true, although renameTarget trims it and returns empty.
bool renameSaveEnabled(const QString& typed, const QString& current) {
  qsizetype first = 0;
  qsizetype last = typed.size();
  const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
  while (first < last && blank(typed[first])) ++first;
  while (last > first && blank(typed[last - 1])) --last;
  if (first == last) return false;
  // Form C makes a composed "é" equal to "e" with a combining accent, so a mere difference in
  // encoding is not taken for a new name.
  return typed.normalized(QString::NormalizationForm_C) != current.normalized(QString::NormalizationForm_C);
}

// Returns the trimmed name in the form it was typed; normalization serves the comparison only.
QString renameTarget(const QString& typed, const QString& current) {
  const QString name = typed.trimmed();
  if (name.isEmpty()) return {};
  if (name.normalized(QString::NormalizationForm_C) == current.normalized(QString::NormalizationForm_C)) return {};
  return name;
}

bool FilesModel::renameEnabled(const QString& id, const QString& typed) const {
  const CloudFileItem* record = item(s(id));
  return record != nullptr && renameSaveEnabled(typed, q(record->displayName()));
}

// True means that a usable name was passed to rename, not that the backend has stored it. How the
// renaming went is told later by notice or alert.
bool FilesModel::saveRename(const QString& id, const QString& typed) {
  const CloudFileItem* record = item(s(id));
  if (record == nullptr) return false;
  const QString name = renameTarget(typed, q(record->displayName()));
  if (name.isEmpty()) return false;
  rename(id, name);
  return true;
}

void FilesModel::rename(const QString& id, const QString& newName) {
  const CloudFileItem* found = item(s(id));
  if (found == nullptr) return;
  // The pointer leads into items_, so the worker gets a copy that outlives a new listing.
  const CloudFileItem record = *found;
  const auto& context = services_.context;
  // Only a file stored directly in this user's own folder for this record may be renamed. A folder
  // that cannot be worked out is treated like one that does not match.
  std::string folder;
  try {
    folder = foundation::userFileStorageFolder(context.tenant.tenant, context.uid, record.id);
  } catch (const std::exception&) {
    folder.clear();
  }
  if (folder.empty() || record.storagePath != folder) {
    setAlert(q(t("BESTANDSBEHEER.RENAME_NOT_ALLOWED")));
    return;
  }
  std::string clean;
  try {
    clean = foundation::sanitizedFileName(s(newName));
  } catch (const std::exception& error) {
    setAlert(q(t("APP_MESSAGES.M_93EE6B5F256A", {{"value1", foundation::nativeErrorMessage(error)}})));
    return;
  }
  // An extension is required because the content type of the moved file is derived from it.
  if (lowerExtension(clean).empty()) {
    setAlert(q(t("DASHBOARD.BESTANDEN.MESSAGES.NO_EXTENSION")));
    return;
  }
  jobs_.start([this, record, folder, clean](std::stop_token stop) {
    backend::Backend& backend = *services_.backend;
    // Dotted names address single fields inside _fl_meta_, so its other fields are left alone. The
    // "file" field joins the list only when the stored object moves.
    std::vector<std::pair<backend::FieldPath, DocumentValue>> fields{
        {"originalFileName", DocumentValue(clean)},
        {"_fl_meta_.lastModifiedDate", DocumentValue::serverTimestamp()},
        {"_fl_meta_.status", DocumentValue("publish")},
    };
    try {
      // When the object already has this name, only the record changes. With file "a.pdf" shown as
      // "b.pdf", renaming to "a.pdf" ends here without a transfer.
      if (clean == record.file) {
        backend.database().commit(backend::WriteBatch().update(recordPath(record.id), fields), stop);
      } else {
        // The stored file moves under the new name. The old one goes only
        // once the record names the new one, so a failure on the way leaves
        // the record and its file as they were.
        const fs::path copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
        std::string contentType = foundation::mimeTypeForExtension(lowerExtension(clean));
        // An extension without a known type yields the generic one; the type already on the record
        // is then the better choice.
        if (contentType == "application/octet-stream" && !record.contentType.empty()) contentType = record.contentType;
        backend::UploadOptions options;
        options.contentType = contentType;
        backend.storage().putFile(folder + clean, copy, options, {}, stop);
        fields.emplace_back("file", DocumentValue(clean));
        // If the record cannot be updated, the new object would be left without a record naming
        // it, so it is removed again. That removal gets no stop token, so a stop request that
        // ended the commit does not end the cleanup too. The original error then goes on to the
        // outer handler.
        try {
          backend.database().commit(backend::WriteBatch().update(recordPath(record.id), fields), stop);
        } catch (...) {
          try {
            backend.storage().remove(folder + clean);
          } catch (const std::exception&) {
          }
          throw;
        }
        // The record names the new object by now, so failing to remove the old one or its reduced
        // picture does not undo the rename.
        for (const std::string& old : {record.objectPath(), folder + "sized/240/" + record.file}) {
          if (old != record.objectPath() && !record.isImage()) continue;
          try {
            backend.storage().remove(old);
          } catch (const std::exception&) {
          }
        }
      }
      const std::string renamed = record.id;
      post([this, renamed] {
        // The drag copy remembered for this id dates from before the rename, so it is forgotten.
        // This happens on the GUI thread, which owns the map.
        dragCopies_.erase(renamed);
        showNotice(q(t("DASHBOARD.BESTANDEN.MESSAGES.FILE_RENAMED")));
        Q_EMIT operationFinished(QStringLiteral("rename"));
      });
    } catch (const std::exception& error) {
      const std::string message =
          t("APP_MESSAGES.M_93EE6B5F256A", {{"value1", foundation::nativeErrorMessage(error)}});
      post([this, message] {
        setAlert(q(message));
        Q_EMIT operationFinished(QStringLiteral("rename"));
      });
    }
  });
}

void FilesModel::toggleAutoDelete(const QString& id) {
  const CloudFileItem* found = item(s(id));
  if (found == nullptr) return;
  const CloudFileItem record = *found;
  jobs_.start([this, record](std::stop_token stop) {
    // The direction follows from the record as listed at the click: an expiry present means
    // switching off, none means switching on.
    const bool switchingOn = !record.expires.has_value();
    try {
      // Null is what gets written when switching off; it clears the expiry. Switching on asks for
      // the retention date of this kind of record first, which blocks and so belongs on the
      // worker.
      DocumentValue expiry(nullptr);
      if (switchingOn) {
        if (const auto date = foundation::FlamelinkStore(*services_.backend, services_.context)
                                   .retentionExpiry(kFiles, stop)) {
          expiry = DocumentValue(*date);
        }
      }
      services_.backend->database().commit(
          backend::WriteBatch().update(recordPath(record.id),
                                       {{"vervaltOp", expiry},
                                        {"_fl_meta_.lastModifiedDate", DocumentValue::serverTimestamp()},
                                        {"_fl_meta_.status", DocumentValue("publish")}}),
          stop);
      post([this, switchingOn] {
        showNotice(q(t(switchingOn ? "DASHBOARD.BESTANDEN.MESSAGES.AUTO_DELETE_ENABLED"
                                   : "DASHBOARD.BESTANDEN.MESSAGES.AUTO_DELETE_DISABLED")));
        Q_EMIT operationFinished(QStringLiteral("autoDelete"));
      });
    } catch (const std::exception& error) {
      const QString message = q(foundation::nativeErrorMessage(error));
      post([this, message] {
        setAlert(message);
        Q_EMIT operationFinished(QStringLiteral("autoDelete"));
      });
    }
  });
}

void FilesModel::regenerate(const QString& qid) {
  if (item(s(qid)) == nullptr) return;
  // Announced before the call, because processing may take long and its success brings no further
  // notice.
  showNotice(q(t("DASHBOARD.BESTANDEN.MESSAGES.REGENERATION_STARTED")));
  const std::string id = s(qid);
  jobs_.start([this, id](std::stop_token stop) {
    bool failed = false;
    try {
      foundation::BackendCallable(*services_.gateway, "verwerkBestand", kProcessTimeoutSeconds)
          .call(core::JSONValue::object({{"fileId", id}, {"isHergenereren", true}}), stop);
    } catch (const backend::FunctionsError& error) {
      // A transient error is not reported as a failure; other function errors and other exceptions
      // are.
      failed = !isTransient(error);
    } catch (const std::exception&) {
      failed = true;
    }
    post([this, failed] {
      if (failed) setAlert(q(t("DASHBOARD.BESTANDEN.MESSAGES.REGENERATION_FAILED")));
      Q_EMIT operationFinished(QStringLiteral("regenerate"));
    });
  });
}

}  // namespace corvane::files
