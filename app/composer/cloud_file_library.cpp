/*
 * Reads a user's stored files from the database and turns the raw documents into the records a
 * picker can offer. BackendCloudFileLibrary::documents() fetches one page as it is,
 * offeredCloudFiles() filters that page, and cloudFileRecord() converts a single document. The
 * small lookup helpers treat a missing field and one of the wrong type alike, which lets the
 * conversion fall back to defaults instead of failing.
 */
#include "composer/cloud_file_library.h"


#include "corvane/backend/backend.h"
#include "corvane/backend/query.h"
#include "corvane/foundation/file_names.h"
#include "rendering/prompt_attachment.h"

namespace corvane::composer {

namespace {

const backend::DocumentValue* field(const backend::DocumentData& data, std::string_view key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : &found->second;
}

// The pointer leads into `data`, so it must not be used after `data` is gone.
const std::string* text(const backend::DocumentData& data, std::string_view key) {
  const backend::DocumentValue* value = field(data, key);
  return value != nullptr ? value->stringValue() : nullptr;
}

// A missing field, a value that is not a Boolean and false all give false, so a document counts as
// hidden only on an explicit true.
bool isTrue(const backend::DocumentData& data, std::string_view key) {
  const backend::DocumentValue* value = field(data, key);
  return value != nullptr && value->boolValue() == std::optional<bool>(true);
}


}  // namespace

std::optional<CloudFileRecord> cloudFileRecord(const std::string& id, const backend::DocumentData& data) {
  if (data.empty()) return std::nullopt;
  const std::string* file = text(data, "file");
  if (file == nullptr || file->empty()) return std::nullopt;
  CloudFileRecord record;
  record.file = *file;
  record.id = id;
  const std::string* original = text(data, "originalFileName");
  // An empty original name counts as missing; the name to show is then derived from the stored
  // one.
  record.name = original != nullptr && !original->empty() ? *original : rendering::displayFileName(*file);
  const std::string* folder = text(data, "storagePath");
  record.folder = folder != nullptr ? *folder : std::string("flamelink/media/");
  // Keeps the rule that a folder ends in a slash, so a file name can be appended directly: "media"
  // becomes "media/". An empty folder becomes "/".
  if (!record.folder.ends_with('/')) record.folder += '/';
  if (const std::string* type = text(data, "contentType")) record.contentType = *type;
  const std::string* kind = text(data, "type");
  record.isImage = kind != nullptr && *kind == kImagesType;
  if (const backend::DocumentValue* generated = field(data, "isGegenereerd")) {
    record.generated = generated->boolValue().value_or(false);
  }
  // The creation time sits inside a nested map. Without the map or its member, createdAt keeps its
  // default.
  if (const backend::DocumentValue* meta = field(data, "_fl_meta_"); meta != nullptr && meta->mapValue() != nullptr) {
    if (const backend::DocumentValue* created = meta->member("createdDate")) record.createdAt = created->timestampValue();
  }
  return record;
}

std::vector<CloudFileRecord> offeredCloudFiles(const std::vector<CloudFileDocument>& documents) {
  std::vector<CloudFileRecord> out;
  for (const auto& document : documents) {
    if (isTrue(document.data, "hiddenInFileManager")) continue;
    const std::string* file = text(document.data, "file");
    // A document without a "file" text is tested as an empty name here; cloudFileRecord() below is
    // what refuses it.
    if (foundation::isTranscriptionPartName(file != nullptr ? *file : std::string())) continue;
    if (auto record = cloudFileRecord(document.id, document.data)) out.push_back(std::move(*record));
  }
  return out;
}

std::vector<CloudFileDocument> BackendCloudFileLibrary::documents(const CloudFileQuery& query, std::stop_token stop) {
  // The user, the type and the order are all part of the query, so the limit counts the newest
  // matching documents and not an arbitrary set that is sorted later.
  const auto request = backend::Query(backend::CollectionPath::fromSegments({"bestanden"}))
                           .whereEqualTo(backend::FieldPath("_fl_meta_.createdBy"), backend::DocumentValue(uid_))
                           .whereEqualTo(backend::FieldPath("type"), backend::DocumentValue(query.type))
                           .orderBy(backend::FieldPath("_fl_meta_.createdDate"), backend::SortDirection::descending)
                           .limit(query.limit);
  const auto snapshot = backend_.database().query(request, backend::Source::defaultSource, stop);
  std::vector<CloudFileDocument> out;
  out.reserve(snapshot.documents.size());
  for (const auto& document : snapshot.documents) {
    // data is read only after exists() has confirmed the document.
    if (document.exists()) out.push_back({document.id(), *document.data});
  }
  return out;
}

}  // namespace corvane::composer
