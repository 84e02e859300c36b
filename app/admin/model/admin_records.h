#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_types.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/document_value.h"
#include "session/login_tenant.h"

// The small rules on administration records that several operations and
// screens share. Pure functions: no backend call, no state.
namespace corvane::app::admin {

using backend::DocumentData;
using backend::DocumentValue;

// --- identifiers
bool documentIDsAreValid(const std::vector<std::string>& ids);
bool documentIDsAreValid(const std::set<std::string>& ids);
std::vector<std::string> documentIDs(const std::vector<backend::DocumentSnapshot>& documents);
// Every map must be non-empty with a non-empty text "id" not seen before
// (it is added to `seen`); the first that breaks this throws unavailable().
std::vector<AdminManagedRecord> uniqueIDRecords(const std::vector<DocumentData>& maps, std::set<std::string>& seen);
std::vector<std::string> recordIDs(const std::vector<DocumentData>& maps);
bool allContained(const std::set<std::string>& ids, const std::vector<std::string>& list);

// --- records into rows
AdminSchool adminSchool(const backend::DocumentSnapshot& document);
std::optional<session::LoginTenant> adminTenant(const backend::DocumentSnapshot& document);
// An account document as a row; with `allowedEmails`, none unless its
// trimmed, lower-cased "email" is in the set.
std::optional<AdminAccount> adminAccount(const backend::DocumentSnapshot& document,
                                         const std::set<std::string>* allowedEmails = nullptr);
AdminGroup adminGroup(const backend::DocumentSnapshot& document, const std::string& schoolID);
// White space and line breaks trimmed at both ends, ASCII letters lower-cased.
std::string normalisedEmail(std::string_view email);
std::string trimmed(std::string_view text);

// The document id a reference names; none for any other value.
std::optional<std::string> referencedID(const DocumentValue* value);
// The ids of a list of references (other elements left out); none when the
// value is no list.
std::vector<std::string> referencedIDs(const DocumentValue* value);

// Is the person record at school `schoolID`: "hoofdvestiging", then
// "school", then any of "alleVestigingen" names that document.
bool isSchoolMember(const AdminManagedRecord& person, std::string_view schoolID);

// --- rules of roles, schools and metadata
bool permissionAllowsRecord(const DocumentData& scope, std::string_view userID,
                            const std::optional<std::string>& ownerID);
bool belongsToSchool(const std::optional<std::string>& mainSchoolID, const std::vector<std::string>& furtherSchoolIDs,
                     std::string_view schoolID);
DocumentData makeCmsMeta(const std::optional<DocumentData>& previous, std::string_view documentID,
                         std::string_view schema, std::string_view locale, std::string_view creatorID,
                         std::string_view status);
// The text at "_fl_meta_.<key>" of a stored record; "" when it has none.
std::string storedMetaText(const backend::DocumentSnapshot& document, std::string_view key);
std::vector<AdminSchool> visibleSchools(const std::vector<AdminSchool>& schools, const std::vector<std::string>& roles,
                                        const std::vector<std::string>& schoolIDs);
std::vector<AdminRole> grantableRoles(std::vector<DocumentData> roleRecords, const std::vector<std::string>& adminRoles);
// A role's permission scope map: data -> level ("default" or "tenant") ->
// collection -> action ("create", "update", "delete"); empty when a level
// is missing or any value of the scope is not a Boolean.
DocumentData permissionScope(const DocumentData& roleData, std::string_view level, std::string_view collection,
                             std::string_view action);

// --- ordering
// The file browser's order in the interface language (NameOrder): letters
// without regard to case, runs of digits by their value ("Tenant 2" before
// "Tenant 10"). <0, 0 or >0.
int compareNames(std::string_view a, std::string_view b);
// "naam" when it is a text, else the id.
std::string adminRecordName(const AdminManagedRecord& record);
void sortByName(std::vector<AdminManagedRecord>& records);
void sortByTitle(std::vector<session::LoginTenant>& tenants);
// Most recent sign-in first; none sorts last; stable.
void sortByLastLogin(std::vector<AdminAccount>& accounts);

// --- record predicates
// Every key's edited value equals the stored one (a missing value is null).
bool unchangedFields(const std::vector<std::string>& keys, const DocumentData& edited, const DocumentData& stored);
// Every edited row has a stored record with the same id and equal data.
bool unchangedRows(const std::vector<AdminManagedRecord>& edited, const std::vector<AdminManagedRecord>& stored);
// Every reference names the document of the same id in `collection` of
// `database`.
bool referencesInto(const std::vector<backend::DocumentReference>& references, std::string_view database,
                    std::string_view collection);
bool containsReference(const backend::DocumentReference& reference,
                       const std::vector<backend::DocumentReference>& list);
// The loaded role of an account, by its roleID.
std::optional<AdminRole> roleOfAccount(const std::vector<AdminRole>& roles, const AdminAccount& account);
// A list of file ids as references into "bestanden" of the default database.
std::vector<backend::DocumentReference> fileReferences(const std::vector<std::string>& fileIDs);

}  // namespace corvane::app::admin
