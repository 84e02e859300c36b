/*
 * Brings stored files to this computer and hands them on: to a chosen place, into a zip, to the
 * chat, to another program, to the preview or to a drag. Apart from the chat, which gets only the
 * stored location, these go through localCopy, which keeps one cached download per object and
 * name. Slow work runs in jobs_ with copies of the records, and results come back through post,
 * where alerts are set and operationFinished is emitted. Dragging takes two calls: the first
 * fetches the file and returns an empty URL, a later one returns a fresh copy. Names from records
 * pass through safeLocalFileName before they become paths.
 */
#include "files/files_model.h"

#include <algorithm>
#include <functional>
#include <system_error>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/object_storage.h"
#include "corvane/foundation/cloud_file_store.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/office/package/zip_package.h"
#include "rendering/url_opener.h"
#include "files/files_model_support.h"

namespace corvane::files {

using namespace files_model_detail;

// Blocks while it asks for the size and downloads, so it is called from workers. It throws on
// failure, and each caller decides how to report that.
fs::path FilesModel::localCopy(const std::string& id, const std::string& objectPath, const std::string& name,
                               std::stop_token stop) const {
  // The path's hash is part of the folder name, so a record that comes to point at another object
  // does not get the old object's cached file. The mask clears the top bit: 0x80000005 becomes 5.
  const auto hash = static_cast<std::uint32_t>(std::hash<std::string>{}(objectPath)) & 0x7fffffffu;
  const fs::path folder = temporaryRoot() / "ai-files-cache" / (id + "-" + std::to_string(hash));
  const fs::path file = folder / safeLocalFileName(name);
  std::error_code error;
  // A cached file is returned without asking the storage anything, so the size limit is checked
  // only before a download.
  if (fs::is_regular_file(file, error)) return file;
  const auto metadata = services_.backend->storage().metadata(objectPath, stop);
  // A size equal to the limit passes; a negative one is refused like one that is too large.
  if (metadata.size < 0 || static_cast<std::uint64_t>(metadata.size) > services_.downloadMaxBytes) {
    throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "the stored file is over the download limit");
  }
  makePrivateFolder(folder);
  services_.backend->storage().downloadToFile(objectPath, file, {}, stop);
  return file;
}

namespace {
// Only the size limit gets its own message, with the limit in whole mebibytes: 104857600 bytes
// reads as "100". All other errors share the general text.
std::string downloadFailure(const std::exception& error, const Texts& texts, std::uint64_t maxBytes) {
  const auto* failure = dynamic_cast<const foundation::FileFailure*>(&error);
  if (failure != nullptr && failure->code() == foundation::FileFailureCode::tooLarge) {
    return texts("BESTANDSBEHEER.DOWNLOAD_TOO_LARGE", {{"max", std::to_string(maxBytes / (1024 * 1024))}});
  }
  return texts(rendering::kCopyDownloadFailedKey, {});
}
}  // namespace

void FilesModel::download(const QString& id, const QUrl& destination) {
  const CloudFileItem* found = item(s(id));
  if (found == nullptr || !destination.isLocalFile()) return;
  // The worker gets its own copy, so it does not depend on the pointer that item() returned still
  // being valid later.
  const CloudFileItem record = *found;
  const fs::path target = fs::path(s(destination.toLocalFile()));
  jobs_.start([this, record, target](std::stop_token stop) {
    const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
    try {
      const fs::path copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
      // The place was chosen in the save dialog, which asked before an
      // existing file is replaced; the old one stays whole until the copy is.
      replaceFile(copy, target);
      post([this] { Q_EMIT operationFinished(QStringLiteral("download")); });
    } catch (const std::exception& error) {
      // The text is made here because the exception ends with this block, while the posted call
      // runs later.
      const QString message = q(downloadFailure(error, texts, services_.downloadMaxBytes));
      post([this, message] {
        setAlert(message);
        Q_EMIT operationFinished(QStringLiteral("download"));
      });
    }
  });
}

// Packs the found records into one archive. A file that fails is counted and skipped, so the
// others still arrive; unknown ids are left out before the total is taken.
void FilesModel::downloadZip(const QStringList& ids, const QUrl& destination) {
  std::vector<CloudFileItem> records;
  for (const auto& id : ids) {
    if (const CloudFileItem* record = item(s(id))) records.push_back(*record);
  }
  // A running activity blocks a new zip. The activity is set before the job starts and cleared in
  // its last post, so a second request in between does nothing.
  if (records.empty() || !activity_.isEmpty() || !destination.isLocalFile()) return;
  if (const QString limit = zipLimitMessage(static_cast<int>(records.size())); !limit.isEmpty()) {
    setAlert(limit);
    return;
  }
  const fs::path target = fs::path(s(destination.toLocalFile()));
  const fs::path work = temporaryRoot() / "ai-files-zip" / upper(newId());
  // The target's name without its extension becomes the top folder in the archive: "map.zip" holds
  // "map/report.pdf". Names that would not make a real folder fall back to a fixed one.
  std::string content = target.stem().string();
  if (content.empty() || content == "." || content == "..") content = "bestanden";
  const std::string total = std::to_string(records.size());
  setActivity(q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_PROGRESS", {{"current", "0"}, {"total", total}})));
  jobs_.start([this, records, target, work, content, total](std::stop_token stop) {
    int current = 0;
    int added = 0;
    int failed = 0;
    std::string alertKey;
    foundation::TextParams alertParams;
    try {
      makePrivateFolder(work / content);
      std::set<std::string> used;
      office::ZipPackage archive;
      std::uint64_t bytes = 0;
      for (std::size_t first = 0; first < records.size(); first += kZipBatch) {
        for (std::size_t i = first; i < std::min(records.size(), first + kZipBatch); ++i) {
          const CloudFileItem& record = records[i];
          // Counted before the attempt, so the progress reaches the total even when files fail.
          // The post captures the number by value and shows the one that held at that moment.
          ++current;
          post([this, current, total] {
            setActivity(q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_PROGRESS",
                            {{"current", std::to_string(current)}, {"total", total}})));
          });
          try {
            const fs::path copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
            // Made safe first and unique second, because two different names can become equal once
            // their reserved characters are replaced: "a:b.txt" and "a?b.txt" both give "a_b.txt",
            // and the second is stored as "a_b (1).txt".
            const std::string entry = uniqueEntryName(safeLocalFileName(record.displayName()), used);
            fs::copy_file(copy, work / content / entry);
            // Adds up the sizes of the copied files, not the size of the finished archive.
            bytes += fs::file_size(work / content / entry);
            archive.setEntry(content + "/" + entry, readBytes(work / content / entry));
            ++added;
          } catch (const std::exception&) {
            ++failed;
          }
        }
      }
      // Checked before anything is written to the target, so an archive over the limit leaves an
      // existing file there untouched.
      if (bytes > kZipMaxBytes) {
        alertKey = "BESTANDSBEHEER.DOWNLOAD_ZIP_TOO_LARGE";
        alertParams = {{"max", "500"}};
      } else if (added == 0) {
        alertKey = "BESTANDSBEHEER.DOWNLOAD_ZIP_FAILED";
      } else {
        writeBytes(target, archive.write());
      }
    } catch (const std::exception&) {
      alertKey = "BESTANDSBEHEER.DOWNLOAD_ZIP_FAILED";
    }
    std::error_code ignored;
    // Runs after success and failure alike. The cached downloads lie in another folder and stay
    // for later use.
    fs::remove_all(work, ignored);
    post([this, alertKey, alertParams, added, failed] {
      // An empty key means that the archive was written. Only then is the selection cleared, so
      // after a failure the user can try again with the same files. With five records and one
      // failure the partial message reports 4 and 1.
      if (!alertKey.empty()) {
        setAlert(q(t(alertKey, alertParams)));
      } else {
        setSelection({});
        if (failed > 0) {
          setAlert(q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_PARTIAL",
                       {{"success", std::to_string(added)}, {"failed", std::to_string(failed)}})));
        } else {
          showNotice(q(t("BESTANDSBEHEER.DOWNLOAD_ZIP_SUCCESS", {{"count", std::to_string(added)}})));
        }
      }
      setActivity({});
      Q_EMIT operationFinished(QStringLiteral("zip"));
    });
  });
}

// Nothing is downloaded: the chat receives the stored location and the descriptive fields. Ids
// that are not listed are skipped, and the hook is not called with an empty list.
void FilesModel::useInChat(const QStringList& ids) {
  std::vector<foundation::PendingChatFile> files;
  for (const auto& id : ids) {
    const CloudFileItem* record = item(s(id));
    if (record == nullptr) continue;
    foundation::CloudFileStore::Uploaded file;
    file.id = record->id;
    file.fileName = record->file;
    file.storagePath = record->storagePath;
    file.mimeType = record->contentType.empty() ? "application/octet-stream" : record->contentType;
    file.isImage = record->isImage();
    file.label = record->displayName();
    // The second name is read from the record because `file` has been moved from by then.
    files.push_back({std::move(file), record->displayName()});
  }
  if (files.empty() || !services_.useInChat) return;
  services_.useInChat(std::move(files));
}

void FilesModel::openWithDefaultApplication(const QString& id) {
  const CloudFileItem* found = item(s(id));
  if (found == nullptr) return;
  const CloudFileItem record = *found;
  jobs_.start([this, record](std::stop_token stop) {
    const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
    try {
      const fs::path copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
      post([this, copy, name = record.displayName()] {
        // A program or launcher is not handed on, and nothing on this
        // computer opening it is said: neither is left to look as if
        // nothing happened.
        if (services_.opener != nullptr) {
          const auto opening = rendering::openDownloadedCopy(*services_.opener, copy);
          // An empty key means there is nothing to report about the opening.
          if (const std::string_view failure = rendering::copyOpeningFailureKey(opening); !failure.empty())
            setAlert(q(t(failure, {{"name", name}})));
        }
        Q_EMIT operationFinished(QStringLiteral("open"));
      });
    } catch (const std::exception& error) {
      const QString message = q(downloadFailure(error, texts, services_.downloadMaxBytes));
      post([this, message] {
        setAlert(message);
        Q_EMIT operationFinished(QStringLiteral("open"));
      });
    }
  });
}

void FilesModel::openPreview(const QString& id) {
  const CloudFileItem* found = item(s(id));
  // A record marked audioDeleted gets no preview and no signal.
  if (found == nullptr || found->audioDeleted) return;
  const CloudFileItem record = *found;
  jobs_.start([this, record](std::stop_token stop) {
    // Stays empty when the download fails for whatever reason, and the posted part then shows one
    // general alert.
    std::optional<fs::path> copy;
    try {
      copy = localCopy(record.id, record.objectPath(), record.displayName(), stop);
    } catch (const std::exception&) {
    }
    post([this, record, copy] {
      if (!copy) {
        setAlert(q(t(rendering::kCopyDownloadFailedKey)));
      } else {
        const Texts texts = [this](std::string_view key, const foundation::TextParams& params) { return t(key, params); };
        // The old preview closes only once the new copy is there, so a failed download leaves the
        // open one in place.
        closePreview();
        preview_ = std::make_unique<CloudFilePreview>(record.id, *copy, record.displayName(), texts, services_.opener,
                                                      [this] { closePreview(); });
        preview_->setFailureNotice([this](const QString& text) { setAlert(text); });
        Q_EMIT previewChanged();
      }
      Q_EMIT operationFinished(QStringLiteral("preview"));
    });
  });
}

// release() empties preview_ before previewChanged is emitted, so listeners find no preview.
// Deletion waits for the event loop because the preview's own close callback leads here, and an
// object must not be destroyed while its code is still running.
void FilesModel::closePreview() {
  if (!preview_) return;
  // The pane lets go of it first.
  preview_.release()->deleteLater();
  Q_EMIT previewChanged();
}

// Returns a URL at once or an empty one, and does not wait for a download. When the cached copy is
// missing, a fetch starts and "dragCopy" is signalled at its end; the next call for the same file
// can then succeed.
QUrl FilesModel::dragCopy(const QString& qid) {
  const std::string id = s(qid);
  const CloudFileItem* listed = item(id);
  // A cached copy counts only while the file is still listed.
  if (const auto cached = dragCopies_.find(id); cached != dragCopies_.end() && listed != nullptr) {
    const fs::path source = fs::path(s(cached->second.toLocalFile()));
    std::error_code missing;
    if (fs::is_regular_file(source, missing)) {
      // A new drag: the copies of the last one (dropped, or never told
      // ended) have had their time; one drag runs at a time.
      removeFolders(droppedFolders_);
      removeFolders(dragFolders_);
      // Each drag gets a copy in a new folder. A receiver that moves the file takes this copy and
      // leaves the cached one for the next drag.
      const fs::path folder = temporaryRoot() / "ai-files-drag" / upper(newId());
      const fs::path copy = folder / safeLocalFileName(listed->displayName());
      try {
        makePrivateFolder(folder);
        fs::copy_file(source, copy);
      } catch (const std::exception&) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        return {};
      }
      dragFolders_.push_back(folder);
      const QUrl url = QUrl::fromLocalFile(q(copy.string()));
      Q_EMIT dragCopyMade(url);
      return url;
    }
    // The cached file has gone from disk; the entry is dropped and the code below fetches it
    // again.
    dragCopies_.erase(cached);
  }
  const CloudFileItem* found = listed;
  // One fetch per file at a time: repeated calls during a drag do not start more.
  if (found == nullptr || dragFetches_.count(id) != 0) return {};
  auto fetch = std::make_shared<std::stop_source>();
  dragFetches_[id] = fetch;
  const CloudFileItem record = *found;
  jobs_.start([this, record, fetch](std::stop_token workerStop) {
    // The fetch has its own stop source, so dragAbandoned can end this one alone. The callback
    // passes on the stop of the job as a whole too.
    std::stop_callback forward(workerStop, [fetch] { fetch->request_stop(); });
    std::optional<QUrl> url;
    try {
      url = QUrl::fromLocalFile(
          q(localCopy(record.id, record.objectPath(), record.displayName(), fetch->get_token()).string()));
    } catch (const std::exception&) {
    }
    const std::string fetched = record.id;
    post([this, fetched, url, fetch] {
      // Compares the source, not just the id. After an abandoned drag a second fetch may be
      // registered for the same file, and the late end of the first must not remove that entry.
      if (const auto running = dragFetches_.find(fetched); running != dragFetches_.end() && running->second == fetch) {
        dragFetches_.erase(running);
      }
      // An abandoned drag's copy waits for no one.
      if (url && !fetch->stop_requested()) dragCopies_[fetched] = *url;
      Q_EMIT operationFinished(QStringLiteral("dragCopy"));
    });
  });
  return {};
}

void FilesModel::dragAbandoned(const QString& id) {
  const auto running = dragFetches_.find(s(id));
  if (running == dragFetches_.end()) return;
  running->second->request_stop();
  // A new drag of the file fetches afresh.
  dragFetches_.erase(running);
}

// After a drop the receiver may still be reading the copies, so they are kept until the next drag
// made from a cached copy. Without a drop nobody needs them and they go at once.
void FilesModel::dragFinished(bool dropped) {
  if (dropped) {
    droppedFolders_.insert(droppedFolders_.end(), dragFolders_.begin(), dragFolders_.end());
    dragFolders_.clear();
  } else {
    removeFolders(dragFolders_);
  }
}

void FilesModel::removeFolders(std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  folders.clear();
}

// Turns a name into one that can stand alone as a file name: "a/b:c.txt" becomes "a_b_c.txt", and
// " ..x " becomes "x". The order matters: leading dots show only after trimming, and the check for
// an empty name has to follow both.
std::string FilesModel::safeLocalFileName(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // The cast keeps bytes of 0x80 and above, as in UTF-8 text, from being negative and counting
    // as control characters.
    const bool reserved = std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ||
                          static_cast<unsigned char>(c) < 0x20;
    out.push_back(reserved ? '_' : c);
  }
  const auto first = out.find_first_not_of(" \t");
  out = first == std::string::npos ? std::string() : out.substr(first, out.find_last_not_of(" \t") - first + 1);
  // Only a plain name of our own folder: never "." or "..", never hidden.
  while (!out.empty() && out.front() == '.') out.erase(out.begin());
  if (out.empty()) out = "bestand";
  auto [base, extension] = splitExtension(out);
  // Limits the part before the extension to 200 bytes, so the file keeps its type. The cut moves
  // back over UTF-8 continuation bytes: if a two-byte letter starts at 199, the cut goes from 200
  // to 199 and the whole letter is dropped.
  if (base.size() > 200) {
    std::size_t cut = 200;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return extension.empty() ? base : base + "." + extension;
}

// Names are compared without ASCII case, since some file systems would unpack "Plan.pdf" and
// "plan.pdf" onto each other; the second becomes "plan (1).pdf". The result is recorded in `used`,
// so one set has to serve the whole archive.
std::string FilesModel::uniqueEntryName(const std::string& name, std::set<std::string>& used) {
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
  };
  const auto [base, extension] = splitExtension(name);
  std::string candidate = name;
  for (int n = 1; used.count(lower(candidate)) != 0; ++n) {
    candidate = base + " (" + std::to_string(n) + ")" + (extension.empty() ? "" : "." + extension);
  }
  used.insert(lower(candidate));
  return candidate;
}

}  // namespace corvane::files
