#include "corvane/foundation/drive_links.h"

#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"
#include "corvane/backend/write_batch.h"

namespace corvane::foundation {

namespace {

const std::string* textOf(const backend::DocumentData& data, const char* key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : found->second.stringValue();
}

std::string kindOf(const backend::DocumentData& data) {
  const std::string* type = textOf(data, "type");
  return type != nullptr ? *type : std::string();
}

}  // namespace

backend::CollectionPath driveLinksCollection(const std::string& uid) {
  return backend::CollectionPath::fromSegments({"accounts", uid, "externe-drive-koppelingen"});
}

std::string externalDriveTitleKey(const backend::DocumentData& data) {
  const std::string kind = kindOf(data);
  if (kind == "google_drive") return "SETTINGS.EXTERNAL_DRIVE.TYPES.GOOGLE_DRIVE";
  if (kind == "gedeelde_drive") return "SETTINGS.EXTERNAL_DRIVE.TYPES.SHARED_DRIVE";
  if (kind == "sharepoint") return "SETTINGS.EXTERNAL_DRIVE.TYPES.SHAREPOINT";
  if (kind == "onedrive") return "SETTINGS.EXTERNAL_DRIVE.TYPES.ONEDRIVE";
  return "SETTINGS.EXTERNAL_DRIVE.TITLE";
}

std::optional<std::string> externalDriveFolderName(const backend::DocumentData& data) {
  if (const std::string* path = textOf(data, "doelFolderPad"); path != nullptr && !path->empty()) return *path;
  if (const std::string* name = textOf(data, "doelFolderNaam"); name != nullptr && !name->empty()) return *name;
  return std::nullopt;
}

std::string externalDriveIcon(const backend::DocumentData& data) {
  const std::string kind = kindOf(data);
  if (kind == "sharepoint") return "building.2";
  if (kind == "onedrive") return "cloud";
  if (kind == "gedeelde_drive") return "person.2";
  return "externaldrive.connected.to.line.below";
}

bool driveLinkActive(const backend::DocumentData& data) {
  const auto found = data.find("isActief");
  return found != data.end() && found->second.boolValue() == std::optional<bool>(true);
}

std::vector<DriveLink> readDriveLinks(backend::DocumentDatabase& database, const std::string& uid,
                                      std::stop_token stop) {
  const auto snapshot = database.query(backend::Query(driveLinksCollection(uid)).orderBy(backend::FieldPath("aangemaakt")),
                                       backend::Source::defaultSource, stop);
  std::vector<DriveLink> links;
  for (const auto& document : snapshot.documents) {
    if (document.exists()) links.push_back({document.id(), *document.data});
  }
  return links;
}

void writeDriveLinkActive(backend::DocumentDatabase& database, const std::string& uid, const std::string& id,
                          bool active, std::stop_token stop) {
  database.commit(backend::WriteBatch().update(driveLinksCollection(uid).document(id),
                                               {{backend::FieldPath("isActief"), backend::DocumentValue(active)},
                                                {backend::FieldPath("bijgewerkt"),
                                                 backend::DocumentValue::serverTimestamp()}}),
                  stop);
}

void removeDriveLink(backend::DocumentDatabase& database, const std::string& uid, const std::string& id,
                     std::stop_token stop) {
  database.commit(backend::WriteBatch().remove(driveLinksCollection(uid).document(id)), stop);
}

}  // namespace corvane::foundation
