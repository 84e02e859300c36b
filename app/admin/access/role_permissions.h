#pragma once

#include <array>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "admin/model/admin_types.h"
#include "admin/values/admin_route.h"
#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

namespace corvane::app::admin {

class NativeAdminModel;

// What each role of a tenant may do: its record in "permissies" (document
// id = role id) with the inspection rights ("inzage") and, per collection
// of the tenant ("tenant"), whether its tile shows and over which records
// reading, creating, updating and deleting extend. Plain values, and the
// read and the write of the records.

inline constexpr std::array<std::string_view, 19> permissionCollections{
    "factuurverwerking", "accounts", "assistenten", "chatberichten", "chats",    "documentatie", "groepen",
    "leerlingen",        "lessen",   "lesgroepen",  "limieten",      "logboeken", "medewerkers", "modellen",
    "omgeving",          "permissies", "scholen",   "vakken",        "videos"};
// Only the tile can be changed for these.
inline constexpr std::array<std::string_view, 2> adminOnlyCollections{"accounts", "omgeving"};
// Listed in the school edition only.
inline constexpr std::array<std::string_view, 4> schoolOnlyCollections{"leerlingen", "groepen", "lesgroepen", "lessen"};
inline constexpr std::array<std::string_view, 3> recordActions{"create", "update", "delete"};
using ScopeLabel = std::pair<std::string_view, std::string_view>;
inline constexpr std::array<ScopeLabel, 5> readScopes{{{"enkelRecord", "SINGLE_RECORD"},
                                                       {"eigenRecords", "OWN_RECORDS"},
                                                       {"gedeeldeRecords", "SHARED_RECORDS"},
                                                       {"gecontroleerdeRecords", "CONTROLLED_RECORDS"},
                                                       {"alleRecords", "ALL_RECORDS"}}};
inline constexpr std::array<ScopeLabel, 2> actionScopes{{{"eigenRecords", "OWN_RECORDS"}, {"alleRecords", "ALL_RECORDS"}}};
inline constexpr std::array<ScopeLabel, 6> inspectionRights{{{"geschiedenisLeerling", "HISTORY.STUDENT"},
                                                             {"geschiedenisMedewerker", "HISTORY.EMPLOYEE"},
                                                             {"bestandenLeerling", "FILES.STUDENT"},
                                                             {"bestandenMedewerker", "FILES.EMPLOYEE"},
                                                             {"lessen", "CHATS.LESSONS"},
                                                             {"assistenten", "CHATS.ASSISTANTS"}}};
inline constexpr std::array<std::string_view, 3> inspectionGroups{"HISTORY", "FILES", "CHATS"};
// Of students and lessons: offered in the school edition only (a stored
// value stays and is written back as it was).
inline constexpr std::array<std::string_view, 3> schoolOnlyInspectionRights{"geschiedenisLeerling", "bestandenLeerling",
                                                                            "lessen"};
// The inspection rights the edition offers, in order.
std::vector<ScopeLabel> visibleInspectionRights(bool schoolEdition);
// The text key of an inspection right's title (by its label) or of a
// collection's title (by the collection in capitals), the staff, the
// schools and the subjects in the edition's words
// (foundation::editionTextKey).
std::string inspectionTitleKey(std::string_view label, bool schoolEdition);
std::string permissionCollectionTitleKey(std::string_view collection, bool schoolEdition);
// Listed for platform administrators ("super") only.
inline constexpr std::array<std::string_view, 2> hiddenRoleIDs{"super", "gast"};

bool isAdminOnlyCollection(std::string_view collection);
// The collections in display order, the school ones only in that edition.
std::vector<std::string_view> visiblePermissionCollections(bool schoolEdition);

// May the audience change role records? "super", else the permission map's
// tenant/permissies/update flag for all records, else for tenant records.
bool canEditPermissions(const AdminAudience& audience);

// The edit state of one role: its "tenant" map (empty unless every entry
// is a map) and its six inspection rights.
struct RolePermissionsEdit {
  core::JSONValue rights = core::JSONValue::object();
  std::map<std::string, bool, std::less<>> inspection;
};
RolePermissionsEdit readRolePermissions(const core::JSONValue& record);
// One checkbox: `group` empty for the tile ("view"), else "read" or an action.
bool rightValue(const core::JSONValue& rights, std::string_view collection, std::string_view group, std::string_view key);
void setRightValue(core::JSONValue& rights, std::string_view collection, std::string_view group, std::string_view key,
                   bool value);
// The fields a save merges into the role's record: "id", the "tenant" map
// with every right of all 19 collections spelled out (missing ones false,
// other stored keys kept) and "inzage" with its six keys.
core::JSONValue rolePermissionFields(const std::string& roleID, const core::JSONValue& storedRecord,
                                     const RolePermissionsEdit& edit);

// The role records ordered by "order", read from the server; "super" and
// "gast" only for platform administrators. Failures pass on.
std::vector<AdminManagedRecord> loadRoleRecords(NativeAdminModel& model, bool includeHidden, std::stop_token stop = {});
// Merges `fields` into the role's record with fresh CMS metadata, in one
// transaction that refuses (unavailable) when the record is no longer the
// one the screen loaded (`loaded`). Throws on a refusal or failure.
void writeRoleRecord(NativeAdminModel& model, const std::string& roleID, const backend::DocumentData& loaded,
                     const core::JSONValue& fields, std::stop_token stop = {});

}  // namespace corvane::app::admin
