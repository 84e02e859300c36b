/*
 * Helpers with which the administration reads, checks, sorts and compares stored documents. Some
 * turn snapshots and raw maps into typed schools, tenants, accounts and groups, falling back to
 * the id or giving none when fields are missing. Others decide on permissions, school membership
 * and grantable roles, or build the metadata of a record about to be written. The membership
 * helpers first reduce references to plain ids and then compare text. The lesson group transaction
 * combines several of them: permissionAllowsRecord, belongsToSchool and makeCmsMeta.
 */
#include "admin/model/admin_records.h"

#include <algorithm>
#include <cctype>

#include "admin/model/native_admin_model.h"
#include "admin/model/record_fields.h"
#include "ui/name_order.h"

namespace corvane::app::admin {

// An empty list counts as valid, as does an empty set below, so a caller that needs at least one
// id must test for that itself.
bool documentIDsAreValid(const std::vector<std::string>& ids) {
  return std::all_of(ids.begin(), ids.end(), [](const std::string& id) { return isDocumentID(id); });
}

bool documentIDsAreValid(const std::set<std::string>& ids) {
  return std::all_of(ids.begin(), ids.end(), [](const std::string& id) { return isDocumentID(id); });
}

// There is no test for existence, so the snapshot of a missing document contributes its id too.
std::vector<std::string> documentIDs(const std::vector<backend::DocumentSnapshot>& documents) {
  std::vector<std::string> ids;
  ids.reserve(documents.size());
  for (const auto& document : documents) ids.push_back(document.id());
  return ids;
}

// `seen` belongs to the caller and is added to here, so ids stay unique across calls that share
// it: after one call with a and b, a later call with b throws. After a throw the ids accepted so
// far remain in `seen`.
std::vector<AdminManagedRecord> uniqueIDRecords(const std::vector<DocumentData>& maps, std::set<std::string>& seen) {
  std::vector<AdminManagedRecord> records;
  for (const auto& map : maps) {
    const auto* id = textAt(map, "id");
    if (map.empty() || id == nullptr || id->empty()) throw unavailable("a record without an identifier");
    if (!seen.insert(*id).second) throw unavailable("a record identifier repeats: " + *id);
    records.push_back({*id, map});
  }
  return records;
}

// Maps without a text id are skipped, so the result can be shorter than the input and positions
// need not match. Unlike uniqueIDRecords, this lets repeated ids through.
std::vector<std::string> recordIDs(const std::vector<DocumentData>& maps) {
  std::vector<std::string> ids;
  for (const auto& map : maps) {
    if (const auto* id = textAt(map, "id")) ids.push_back(*id);
  }
  return ids;
}

// The test runs one way: the list may hold more than the set, and an empty set is contained in any
// list.
bool allContained(const std::set<std::string>& ids, const std::vector<std::string>& list) {
  return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) { return containsText(list, id); });
}

AdminSchool adminSchool(const backend::DocumentSnapshot& document) {
  // The id fills in for the name until a text `naam` is found, so a missing document still gives
  // an entry that can be shown.
  AdminSchool school{document.id(), document.id()};
  if (document.exists()) {
    if (const auto* name = textAt(*document.data, "naam")) school.name = *name;
  }
  return school;
}

// Gives a tenant only when its key is a valid identifier, the locale in its metadata equals that
// key and tenantId is not empty. A document whose key and metadata disagree is left out rather
// than offered for login. The title is optional and falls back to the key.
std::optional<session::LoginTenant> adminTenant(const backend::DocumentSnapshot& document) {
  if (!document.exists()) return std::nullopt;
  const DocumentData& data = *document.data;
  const auto* key = textAt(data, "tenant");
  if (key == nullptr || !isDocumentID(*key)) return std::nullopt;
  const auto* meta = valueAt(data, "_fl_meta_");
  const auto* locale = meta ? meta->member("locale") : nullptr;
  if (locale == nullptr || locale->stringValue() == nullptr || *locale->stringValue() != *key) return std::nullopt;
  const auto* tenantId = textAt(data, "tenantId");
  if (tenantId == nullptr || tenantId->empty()) return std::nullopt;
  session::LoginTenant tenant;
  tenant.tenant = *key;
  tenant.tenantId = *tenantId;
  const auto* title = textAt(data, "titel");
  tenant.titel = title ? *title : *key;
  return tenant;
}

// Two positions move inwards from the ends, and comparing them keeps them from crossing, so blank
// text gives an empty string. For two blanks, "ab" and one blank, begin stops at 2 and end at 4,
// which leaves the two characters in between.
std::string trimmed(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

std::string normalisedEmail(std::string_view email) {
  std::string out = trimmed(email);
  // The parameter is an unsigned char because std::tolower is undefined for negative values, which
  // bytes outside ASCII can have as plain char. The text is converted byte by byte, not by whole
  // UTF-8 characters.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The id is what follows the last slash, so scholen/a gives a, and a path without a slash is
// returned whole. Database and collection are not looked at; where they matter, referencesInto
// tests them.
std::optional<std::string> referencedID(const DocumentValue* value) {
  const auto* reference = value ? value->referenceValue() : nullptr;
  if (reference == nullptr) return std::nullopt;
  const auto slash = reference->path.rfind('/');
  return slash == std::string::npos ? reference->path : reference->path.substr(slash + 1);
}

// Elements that are not references are skipped, and a missing value or one that is not an array
// gives an empty list. Callers cannot tell these cases from a list that is really empty.
std::vector<std::string> referencedIDs(const DocumentValue* value) {
  std::vector<std::string> ids;
  const auto* list = value ? value->arrayValue() : nullptr;
  if (list == nullptr) return ids;
  for (const auto& element : *list) {
    if (auto id = referencedID(&element)) ids.push_back(std::move(*id));
  }
  return ids;
}

// A null `allowedEmails` means no filter. Otherwise the email is normalised before the lookup, so
// the set must hold normalised addresses too. An account without an email is looked up as the
// empty string.
std::optional<AdminAccount> adminAccount(const backend::DocumentSnapshot& document,
                                         const std::set<std::string>* allowedEmails) {
  if (!document.exists()) return std::nullopt;
  const DocumentData& data = *document.data;
  const auto* email = textAt(data, "email");
  if (allowedEmails != nullptr && !allowedEmails->contains(normalisedEmail(email ? *email : std::string()))) {
    return std::nullopt;
  }
  AdminAccount account;
  account.id = document.id();
  if (const auto* name = textAt(data, "displayName")) {
    account.name = *name;
  } else if (const auto* naam = textAt(data, "naam")) {
    account.name = *naam;
  }
  if (email) account.email = *email;
  account.roleID = referencedID(valueAt(data, "permissions")).value_or("");
  const auto* enabled = textAt(data, "enabled");
  // Only the exact text "No" disables an account; without the field it counts as enabled.
  account.enabled = enabled == nullptr || *enabled != "No";
  if (const auto* anonymous = valueAt(data, "isAnoniem")) account.anonymous = anonymous->boolValue().value_or(false);
  if (const auto* login = valueAt(data, "laatsteInlog")) account.lastLogin = login->timestampValue();
  if (const auto* mode = textAt(data, "interfaceMode")) account.interfaceMode = *mode;
  return account;
}

// A missing document still yields a group, with its id as name and the given school, so the caller
// always has something to show.
AdminGroup adminGroup(const backend::DocumentSnapshot& document, const std::string& schoolID) {
  AdminGroup group;
  group.id = document.id();
  group.name = document.id();
  group.schoolID = schoolID;
  if (!document.exists()) return group;
  const DocumentData& data = *document.data;
  if (const auto* name = textAt(data, "naam")) group.name = *name;
  if (const auto* year = textAt(data, "schooljaar")) group.schoolYear = *year;
  const auto* meta = valueAt(data, "_fl_meta_");
  const auto* status = meta ? meta->member("status") : nullptr;
  group.published = status && status->stringValue() && *status->stringValue() == "publish";
  if (const auto* order = valueAt(data, "order")) {
    if (const auto integer = order->integerValue()) {
      group.order = *integer;
    } else if (const auto number = order->numberValue(); number && *number > -9.2e18 && *number < 9.2e18) {
      // The bounds lie just inside the 64-bit range of about 9.22e18, since converting a double
      // beyond it is undefined. NaN fails both comparisons as well, and in these cases the group
      // keeps its initial order. The fraction is cut off, so 2.7 becomes 2.
      group.order = static_cast<std::int64_t>(*number);
    }
  }
  return group;
}

// A person may name a school in any of three fields, and one match is enough. A missing reference
// is an empty optional, which equals no text, so it does not match even an empty school id.
bool isSchoolMember(const AdminManagedRecord& person, std::string_view schoolID) {
  if (referencedID(valueAt(person.data, "hoofdvestiging")) == schoolID) return true;
  if (referencedID(valueAt(person.data, "school")) == schoolID) return true;
  const auto further = referencedIDs(valueAt(person.data, "alleVestigingen"));
  return containsText(further, schoolID);
}

// alleRecords and tenantRecords allow the record whoever owns it; eigenRecords needs a known owner
// equal to the user. With only eigenRecords true, user u passes for owner u and fails for owner v
// or none. A flag counts only as a boolean true, and an empty user id is refused first so that it
// cannot match an empty owner.
bool permissionAllowsRecord(const DocumentData& scope, std::string_view userID,
                            const std::optional<std::string>& ownerID) {
  if (userID.empty()) return false;
  const auto isTrue = [&](std::string_view key) {
    const auto* value = valueAt(scope, key);
    return value && value->boolValue() == std::optional<bool>(true);
  };
  if (isTrue("alleRecords") || isTrue("tenantRecords")) return true;
  return isTrue("eigenRecords") && ownerID && *ownerID == userID;
}

bool belongsToSchool(const std::optional<std::string>& mainSchoolID, const std::vector<std::string>& furtherSchoolIDs,
                     std::string_view schoolID) {
  // Without this an empty school id would match an empty id among the person's schools.
  if (schoolID.empty()) return false;
  return (mainSchoolID && *mainSchoolID == schoolID) || containsText(furtherSchoolIDs, schoolID);
}

// Starts from the values for a new record, then lets the previous metadata override those that tie
// the record to its origin. The status always comes from the caller. Previous keys outside the
// list below, such as lastModifiedDate, are not carried over, so the caller sets them again.
DocumentData makeCmsMeta(const std::optional<DocumentData>& previous, std::string_view documentID,
                         std::string_view schema, std::string_view locale, std::string_view creatorID,
                         std::string_view status) {
  DocumentData meta{
      {"createdBy", DocumentValue(creatorID)},      {"env", DocumentValue("production")},
      {"locale", DocumentValue(locale)},            {"schema", DocumentValue(schema)},
      {"schemaType", DocumentValue("collection")}, {"status", DocumentValue(status)},
      {"docId", DocumentValue(documentID)},         {"fl_id", DocumentValue(documentID)},
  };
  if (previous) {
    // createdDate is the one key here without a default above. It is therefore absent for a new
    // record, which is how writeLessonGroup knows that it must set it.
    for (const char* key : {"env", "locale", "schema", "schemaType", "docId", "fl_id", "createdBy", "createdDate"}) {
      if (const auto* value = valueAt(*previous, key)) meta[key] = *value;
    }
  }
  meta["status"] = DocumentValue(status);
  return meta;
}

// The roles badmin and super see all schools, others just those whose ids are listed. The order of
// `schools` is kept: from a, b, c with ids c and a the result is a, c.
std::vector<AdminSchool> visibleSchools(const std::vector<AdminSchool>& schools, const std::vector<std::string>& roles,
                                        const std::vector<std::string>& schoolIDs) {
  if (containsText(roles, "badmin") || containsText(roles, "super")) return schools;
  std::vector<AdminSchool> visible;
  for (const auto& school : schools) {
    if (containsText(schoolIDs, school.id)) visible.push_back(school);
  }
  return visible;
}

std::vector<AdminRole> grantableRoles(std::vector<DocumentData> roleRecords, const std::vector<std::string>& adminRoles) {
  const auto orderOf = [](const DocumentData& record) {
    const auto* order = valueAt(record, "order");
    // A record without a numeric order sorts as 0, ahead of positive orders. The stable sort below
    // leaves records of equal order as they came in.
    return order ? order->numberValue().value_or(0) : 0.0;
  };
  std::stable_sort(roleRecords.begin(), roleRecords.end(),
                   [&](const DocumentData& a, const DocumentData& b) { return orderOf(a) < orderOf(b); });
  std::vector<AdminRole> roles;
  for (const auto& record : roleRecords) {
    const auto* id = textAt(record, "id");
    const auto* grantedBy = textAt(record, "kanToegekendWordenDoor");
    if (id == nullptr || grantedBy == nullptr) continue;
    // The administrator must hold the role that the record names as its grantor, or be super. A
    // record that names no grantor was already skipped above, for super as well.
    if (!containsText(adminRoles, *grantedBy) && !containsText(adminRoles, "super")) continue;
    // The super role is offered to nobody. Testing the claim below as well catches a role that
    // carries super rights under another id.
    if (*id == "super") continue;
    const auto* claims = valueAt(record, "claims");
    const auto* superClaim = claims ? claims->member("super") : nullptr;
    if (superClaim && superClaim->boolValue() == std::optional<bool>(true)) continue;
    const auto* name = textAt(record, "name");
    roles.push_back({*id, name ? *name : *id});
  }
  return roles;
}

// Walks from level to collection to action, and a missing step gives an empty map, which
// permissionAllowsRecord refuses.
DocumentData permissionScope(const DocumentData& roleData, std::string_view level, std::string_view collection,
                             std::string_view action) {
  const auto* levelMap = valueAt(roleData, level);
  const auto* collectionMap = levelMap ? levelMap->member(collection) : nullptr;
  const auto* scope = collectionMap ? collectionMap->member(action) : nullptr;
  const auto* map = scope ? scope->mapValue() : nullptr;
  if (map == nullptr) return {};
  for (const auto& [key, value] : *map) {
    // This asks whether the entry is a boolean, not whether it is true: false entries stay in the
    // scope. A single entry of another type voids the whole scope, so a malformed role grants
    // nothing.
    if (!value.boolValue()) return {};
  }
  return *map;
}

int compareNames(std::string_view a, std::string_view b) { return NameOrder::forInterface().compare(a, b); }

std::string adminRecordName(const AdminManagedRecord& record) {
  const auto* name = textAt(record.data, "naam");
  return name ? *name : record.id;
}

// Sorts by the name adminRecordName gives, so a record without `naam` takes its place by id.
void sortByName(std::vector<AdminManagedRecord>& records) {
  NameOrder().sort(records, [](const AdminManagedRecord& record) { return adminRecordName(record); });
}

void sortByTitle(std::vector<session::LoginTenant>& tenants) {
  NameOrder().sort(tenants, [](const session::LoginTenant& tenant) -> const std::string& { return tenant.titel; });
}

// Newest login first, accounts without one last: none, 5, 9 becomes 9, 5, none.
void sortByLastLogin(std::vector<AdminAccount>& accounts) {
  std::stable_sort(accounts.begin(), accounts.end(), [](const AdminAccount& a, const AdminAccount& b) {
    // When neither account has a login this returns false both ways, so they count as equal.
    // std::stable_sort needs that consistency and then keeps their incoming order.
    if (!b.lastLogin) return a.lastLogin.has_value();
    if (!a.lastLogin) return false;
    return *a.lastLogin > *b.lastLogin;
  });
}

// Compares just the listed keys; differences elsewhere go unnoticed. A missing key is treated as a
// default DocumentValue, so one that is absent on both sides counts as unchanged.
bool unchangedFields(const std::vector<std::string>& keys, const DocumentData& edited, const DocumentData& stored) {
  return std::all_of(keys.begin(), keys.end(), [&](const std::string& key) {
    const auto* a = valueAt(edited, key);
    const auto* b = valueAt(stored, key);
    return (a ? *a : DocumentValue()) == (b ? *b : DocumentValue());
  });
}

// Asks whether each edited row has a stored record with the same id and data, in any order. Stored
// records that are missing from `edited` are not noticed, so a removed row needs a test of its
// own.
bool unchangedRows(const std::vector<AdminManagedRecord>& edited, const std::vector<AdminManagedRecord>& stored) {
  return std::all_of(edited.begin(), edited.end(), [&](const AdminManagedRecord& row) {
    return std::any_of(stored.begin(), stored.end(),
                       [&](const AdminManagedRecord& record) { return record.id == row.id && record.data == row.data; });
  });
}

// Each reference must be exactly collection, slash and a non-empty id in the given database: with
// collection bestanden, bestanden/a passes while bestanden/ and bestanden/a/b fail. An empty list
// passes.
bool referencesInto(const std::vector<backend::DocumentReference>& references, std::string_view database,
                    std::string_view collection) {
  return std::all_of(references.begin(), references.end(), [&](const backend::DocumentReference& reference) {
    const auto slash = reference.path.find('/');
    if (slash == std::string::npos) return false;
    const std::string documentID = reference.path.substr(slash + 1);
    return reference.database == database && reference.path.substr(0, slash) == collection &&
           documentID.find('/') == std::string::npos && !documentID.empty();
  });
}

bool containsReference(const backend::DocumentReference& reference,
                       const std::vector<backend::DocumentReference>& list) {
  return std::find(list.begin(), list.end(), reference) != list.end();
}

// None when no listed role has the account's roleID. adminAccount leaves that id empty for an
// account without a role reference, so callers must expect this result.
std::optional<AdminRole> roleOfAccount(const std::vector<AdminRole>& roles, const AdminAccount& account) {
  for (const auto& role : roles) {
    if (role.id == account.roleID) return role;
  }
  return std::nullopt;
}

std::vector<backend::DocumentReference> fileReferences(const std::vector<std::string>& fileIDs) {
  std::vector<backend::DocumentReference> references;
  references.reserve(fileIDs.size());
  for (const auto& id : fileIDs) {
    // File references name the default database explicitly, not the tenant's.
    references.push_back({std::string(backend::kDefaultDatabase), "bestanden/" + id});
  }
  return references;
}

// A missing field, a value that is not text and a stored empty text all give the empty string, so
// the caller cannot tell them apart.
std::string storedMetaText(const backend::DocumentSnapshot& document, std::string_view key) {
  const auto* value = document.get(backend::FieldPath("_fl_meta_." + std::string(key)));
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

}  // namespace corvane::app::admin
