#include "composer/cloud_file_library.h"

#include "corvane/backend/backend.h"
#include "corvane/backend/query.h"

namespace corvane::composer {

namespace {
std::optional<std::string> text(const backend::DocumentSnapshot& snapshot, const char* field) {
  const auto* value = snapshot.get(backend::FieldPath(field));
  const std::string* out = value ? value->stringValue() : nullptr;
  if (out == nullptr || out->empty()) return std::nullopt;
  return *out;
}
}  // namespace

std::optional<CloudFileRecord> readCloudFileRecord(const backend::DocumentSnapshot& snapshot) {
  if (!snapshot.exists()) return std::nullopt;
  CloudFileRecord record;
  const auto file = text(snapshot, "file");
  const auto folder = text(snapshot, "storagePath");
  if (!file || !folder) return std::nullopt;
  record.id = text(snapshot, "id").value_or(snapshot.id());
  record.file = *file;
  record.name = text(snapshot, "originalFileName").value_or(*file);
  record.folder = *folder;
  record.contentType = text(snapshot, "contentType").value_or("application/octet-stream");
  record.isImage = text(snapshot, "type") == std::optional<std::string>("images");
  const auto* generated = snapshot.get(backend::FieldPath("isGegenereerd"));
  record.generated = generated && generated->boolValue().value_or(false);
  return record;
}

std::vector<CloudFileRecord> BackendCloudFileLibrary::files(std::stop_token stop) {
  const auto query = backend::Query(backend::CollectionPath::fromSegments({"bestanden"}))
                         .whereEqualTo(backend::FieldPath("ownerUid"), backend::DocumentValue(uid_))
                         .limit(kLimit);
  const auto snapshot = backend_.database().query(query, backend::Source::defaultSource, stop);
  std::vector<CloudFileRecord> out;
  for (const auto& document : snapshot.documents) {
    if (auto record = readCloudFileRecord(document)) out.push_back(std::move(*record));
  }
  return out;
}

}  // namespace corvane::composer
