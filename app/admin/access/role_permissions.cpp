/*
 * Carries a role's rights from the database to an edit state and back. loadRoleRecords supplies
 * the records, readRolePermissions makes the edit state, setRightValue changes one flag in it,
 * rolePermissionFields fills the gaps and writeRoleRecord merges the result. The data as loaded
 * must be kept until the write, which compares it with the stored record. A right that is absent
 * reads as not granted.
 */
#include "admin/access/role_permissions.h"

#include <algorithm>
#include <optional>

#include "admin/access/json_members.h"
#include "admin/model/native_admin_model.h"
#include "admin/values/admin_text.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"
#include "corvane/foundation/edition_text_key.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentPath;
using backend::DocumentValue;
using backend::Source;
using core::JSONValue;

template <class List>
bool contains(const List& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Returns a copy: callers change it and must assign it back into its parent.
JSONValue mapOrEmpty(const JSONValue* map, std::string_view key) {
  const JSONValue* value = mapMember(map, key);
  return value ? *value : JSONValue::object();
}

// Tests for presence, not truth, so a value already there is kept whatever it is.
void addMissingFalse(JSONValue& map, std::string_view key) {
  if (map.member(key) == nullptr) map[key] = false;
}

}  // namespace

bool isAdminOnlyCollection(std::string_view collection) { return contains(adminOnlyCollections, collection); }

// Narrows the display only; rolePermissionFields still writes the school collections in the other
// edition.
std::vector<std::string_view> visiblePermissionCollections(bool schoolEdition) {
  std::vector<std::string_view> out;
  for (const auto collection : permissionCollections)
    if (schoolEdition || !contains(schoolOnlyCollections, collection)) out.push_back(collection);
  return out;
}

std::vector<ScopeLabel> visibleInspectionRights(bool schoolEdition) {
  std::vector<ScopeLabel> out;
  for (const auto& right : inspectionRights)
    if (schoolEdition || !contains(schoolOnlyInspectionRights, right.first)) out.push_back(right);
  return out;
}

// "HISTORY.EMPLOYEE" goes through editionTextKey, while "CHATS.LESSONS" keeps its plain key in
// both editions.
std::string inspectionTitleKey(std::string_view label, bool schoolEdition) {
  const std::string key = "BEWERK_PERMISSIE.INZAGE." + std::string(label);
  return label.ends_with(".EMPLOYEE") ? foundation::editionTextKey(key, schoolEdition) : key;
}

std::string permissionCollectionTitleKey(std::string_view collection, bool schoolEdition) {
  const std::string key = "BEWERK_PERMISSIE.TENANT.COLLECTIONS." + asciiUpperCased(collection);
  const bool ownWords = collection == "medewerkers" || collection == "scholen" || collection == "vakken";
  return ownWords ? foundation::editionTextKey(key, schoolEdition) : key;
}

bool canEditPermissions(const AdminAudience& audience) {
  if (audience.has("super")) return true;
  if (!audience.permission) return false;
  const JSONValue* update = mapMember(mapMember(mapMember(&*audience.permission, "tenant"), "permissies"), "update");
  if (update == nullptr) return false;
  // Comparing with an optional true makes a missing flag count as a refusal. A right over
  // "eigenRecords" alone is not enough.
  return update->flag("alleRecords") == std::optional<bool>(true) ||
         update->flag("tenantRecords") == std::optional<bool>(true);
}

RolePermissionsEdit readRolePermissions(const JSONValue& record) {
  RolePermissionsEdit edit;
  if (const JSONValue* tenant = mapMember(&record, "tenant")) {
    bool allMaps = true;
    for (const auto& [key, value] : *tenant->objectValue()) allMaps = allMaps && value.isObject();
    if (allMaps) edit.rights = *tenant;
  }
  const JSONValue* inspection = mapMember(&record, "inzage");
  for (const auto& [key, label] : inspectionRights) {
    const JSONValue* value = inspection ? inspection->member(key) : nullptr;
    // Each of the six rights gets an entry; a value that is not a boolean counts as false.
    edit.inspection[std::string(key)] = value && value->isBool() && *value->boolValue();
  }
  return edit;
}

bool rightValue(const JSONValue& rights, std::string_view collection, std::string_view group, std::string_view key) {
  const JSONValue* entry = mapMember(&rights, collection);
  if (entry == nullptr) return false;
  // The tile's flag sits directly on the collection's entry, the others one level deeper under
  // "read" or an action.
  const JSONValue* holder = group.empty() ? entry : mapMember(entry, group);
  if (holder == nullptr) return false;
  return holder->flag(key) == std::optional<bool>(true);
}

// Works from the inside out on copies, creating levels that are missing. On empty rights,
// "videos", "read", "alleRecords" and true give {"videos": {"read": {"alleRecords": true}}}.
void setRightValue(JSONValue& rights, std::string_view collection, std::string_view group, std::string_view key,
                   bool value) {
  JSONValue entry = mapOrEmpty(&rights, collection);
  if (group.empty()) {
    entry[key] = value;
  } else {
    JSONValue holder = mapOrEmpty(&entry, group);
    holder[key] = value;
    entry[group] = std::move(holder);
  }
  rights[collection] = std::move(entry);
}

JSONValue rolePermissionFields(const std::string& roleID, const JSONValue& storedRecord, const RolePermissionsEdit& edit) {
  // Starting from the stored map keeps collections outside the fixed list. Those in the list are
  // replaced by the edit state's entries, completed below.
  JSONValue tenant = mapOrEmpty(&storedRecord, "tenant");
  for (const auto collection : permissionCollections) {
    JSONValue entry = mapOrEmpty(&edit.rights, collection);
    JSONValue read = mapOrEmpty(&entry, "read");
    for (const auto& [key, label] : readScopes) addMissingFalse(read, key);
    // Not among readScopes, so it is added apart: five scopes and this one make six keys.
    addMissingFalse(read, "tenantRecords");
    entry["read"] = std::move(read);
    for (const auto action : recordActions) {
      JSONValue rights = mapOrEmpty(&entry, action);
      // An action holding just "eigenRecords" true is saved with "tenantRecords" and "alleRecords"
      // false beside it.
      for (const char* key : {"eigenRecords", "tenantRecords", "alleRecords"}) addMissingFalse(rights, key);
      entry[action] = std::move(rights);
    }
    addMissingFalse(entry, "view");
    tenant[collection] = std::move(entry);
  }
  JSONValue inspection = JSONValue::object();
  for (const auto& [key, label] : inspectionRights) {
    const auto it = edit.inspection.find(key);
    inspection[key] = it != edit.inspection.end() && it->second;
  }
  // Other fields of the record are left out, so the merging write does not touch them.
  return JSONValue::object({{"id", roleID}, {"tenant", std::move(tenant)}, {"inzage", std::move(inspection)}});
}

std::vector<AdminManagedRecord> loadRoleRecords(NativeAdminModel& model, bool includeHidden, std::stop_token stop) {
  model.ensureAccess();
  // Every role, also one without "order" (an ordered query would leave it
  // out, as it does the roles a fresh installation starts with): the ordered
  // ones first by their order, then the others by id.
  const auto documents =
      model.db().query(backend::Query(backend::CollectionPath("permissies")), Source::server, stop).documents;
  // Checked again because access may have changed while the query ran.
  model.ensureAccess();
  struct Row {
    std::optional<double> order;
    AdminManagedRecord record;
  };
  std::vector<Row> rows;
  for (const auto& document : documents) {
    if (!document.exists()) continue;
    if (!includeHidden && contains(hiddenRoleIDs, document.id())) continue;
    const DocumentValue* order = document.get(backend::FieldPath("order"));
    // An "order" that is not a number is treated as missing.
    rows.push_back({order != nullptr && order->isNumber() ? order->numberValue() : std::nullopt,
                    {document.id(), *document.data}});
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    if (a.order.has_value() != b.order.has_value()) return a.order.has_value();
    // Here both rows have an order or both lack one, and two empty ones are equal, so the values
    // can be read. Orders "docent" 2, "standaard" 1 and "badmin" none come out as standaard,
    // docent, badmin.
    if (a.order != b.order) return *a.order < *b.order;
    return a.record.id < b.record.id;
  });
  std::vector<AdminManagedRecord> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back(std::move(row.record));
  return out;
}

void writeRoleRecord(NativeAdminModel& model, const std::string& roleID, const backend::DocumentData& loaded,
                     const JSONValue& fields, std::stop_token stop) {
  // The id becomes part of the document path, so it is checked before the path is built.
  if (!isDocumentID(roleID)) throw unavailable("the role has no valid id");
  model.ensureAccess();
  const DocumentPath path("permissies/" + roleID);
  backend::DocumentData data = backend::documentDataFromJSON(fields);
  DocumentValue::Map meta{{"docId", DocumentValue(roleID)},
                          {"fl_id", DocumentValue(roleID)},
                          {"schema", DocumentValue("permissies")},
                          {"locale", DocumentValue(model.tenantKey())},
                          {"env", DocumentValue("production")},
                          {"status", DocumentValue("publish")},
                          {"lastModifiedBy", DocumentValue(model.uid())},
                          {"lastModifiedDate", DocumentValue::serverTimestamp()}};
  // Who made the record and when stay as stored; a record without them
  // gets the saving user and now.
  const auto stored = loaded.find("_fl_meta_");
  const DocumentValue* created = stored != loaded.end() ? stored->second.member("createdDate") : nullptr;
  // createdDate alone decides for both fields. Leaving them out of `meta` is what preserves them,
  // as the write is a merge.
  if (created == nullptr) {
    meta["createdBy"] = DocumentValue(model.uid());
    meta["createdDate"] = DocumentValue::serverTimestamp();
  }
  data["_fl_meta_"] = DocumentValue(std::move(meta));
  model.db().runTransaction(
      [&](backend::Transaction& transaction) {
        // Read inside the transaction, so the comparison and the write concern the same state. The
        // whole record is compared: a change to a field this save does not write also refuses it.
        const auto current = transaction.get(path);
        // Someone else's save since the screen loaded the role is kept.
        if (!current.exists() || *current.data != loaded) throw unavailable("the role record changed meanwhile");
        transaction.setMerge(path, data);
      },
      {}, stop);
  // Runs after the transaction, so a failure here does not undo the write.
  model.ensureAccess();
}

}  // namespace corvane::app::admin
