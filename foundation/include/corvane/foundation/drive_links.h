#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"

namespace corvane::backend {
class DocumentDatabase;
}

namespace corvane::foundation {

// One external drive (Google Drive, a shared drive, SharePoint, OneDrive)
// the user linked to their account through the web companion: the id of its
// document in accounts/<uid>/externe-drive-koppelingen and the document's
// data ("type", "naam", "doelFolderPad", "doelFolderNaam", "isActief",
// "aangemaakt", "bijgewerkt"). This application lists, switches and deletes
// links; it never makes one.
struct DriveLink {
  std::string id;
  backend::DocumentData data;
};

backend::CollectionPath driveLinksCollection(const std::string& uid);

// The text key of a link's title from its "type".
std::string externalDriveTitleKey(const backend::DocumentData& data);
// The target folder shown under the title: the path, else the name.
std::optional<std::string> externalDriveFolderName(const backend::DocumentData& data);
// The symbol of a link from its "type".
std::string externalDriveIcon(const backend::DocumentData& data);
// "isActief"; missing or not a Boolean is off.
bool driveLinkActive(const backend::DocumentData& data);

// Blocking; each throws the backend's error.
// Every link of the user, oldest first ("aangemaakt").
std::vector<DriveLink> readDriveLinks(backend::DocumentDatabase& database, const std::string& uid,
                                      std::stop_token stop = {});
// Writes "isActief" and the server's time as "bijgewerkt"; fails (notFound)
// when the link is gone.
void writeDriveLinkActive(backend::DocumentDatabase& database, const std::string& uid, const std::string& id,
                          bool active, std::stop_token stop = {});
void removeDriveLink(backend::DocumentDatabase& database, const std::string& uid, const std::string& id,
                     std::stop_token stop = {});

}  // namespace corvane::foundation
