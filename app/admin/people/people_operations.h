#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_types.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"

// The administration's operations on the people and home groups of the
// selected school: the one list of a school's records and the one write
// path of an action on a selection of them. Plain functions over the
// administration model; they block on the backend (run them on a job
// thread) and throw on failure. The accounts and groups screens call them
// too.
namespace corvane::app::admin {

class NativeAdminModel;

// The actions an employee or student may get and that the student
// collection refuses.
inline constexpr std::string_view kEmployeeOnlyActions[] = {"isDocent", "afdelingen", "hoofdvestiging", "vervaltOp",
                                                            "removeExpiry"};
// The three access fields of a person and the values each may hold.
inline constexpr std::string_view kAccessFields[] = {"spraakChatToegang", "mcpToegang", "documentenMakenToegang"};
inline constexpr std::string_view kAccessValues[] = {"standaard", "toegestaan", "niet-toegestaan"};
// The most records one bulk action takes.
inline constexpr std::size_t kBulkActionLimit = 100;

// Every record of "medewerkers", "leerlingen" or "groepen" of the selected
// school, published ("publish") and draft alike, from the server: employees
// through "alleVestigingen", students and groups through "school". Sorted
// by "naam" (else the id), digits by value and case ignored. The guard
// before and after each query; another collection, a school that is not
// the administrator's, or a school switch meanwhile is unavailable().
std::vector<AdminManagedRecord> loadSchoolRecords(NativeAdminModel& model, std::string_view collection,
                                                  std::stop_token stop = {});

// One action on one record inside `transaction`: the record read again must
// equal `expected` as a whole, be a CMS record of the tenant and of
// `collection` ("publish" or "draft"), and belong to `school` (employees
// through "alleVestigingen", the others through "school"). Every read comes
// before the first write; a refusal is unavailable() and stages nothing
// the caller commits. Runs again unchanged when the database retries.
// Actions: "publish", "draft", "delete", "isDocent" ("true"/"false"), the
// access fields, "order" (0-100000), "removeExpiry", "vervaltOp"
// ("yyyy-MM-dd", empty clears), "afdelingen" (comma-separated names the
// school lists), "hoofdvestiging" (a school id of the administrator's).
void recordActionTransaction(backend::Transaction& transaction, const backend::DocumentPath& record,
                             const backend::DocumentData& expected, const NativeAdminModel& model,
                             std::string_view collection, const backend::DocumentReference& school,
                             std::string_view action, std::string_view value);

// One action on 1 to 100 distinct records of the selected school, as the
// table loaded them. The whole request is checked before anything is read
// (unavailable() otherwise). "move" moves students to the group `value`
// through the backend, one call per current home group; every other action
// runs recordActionTransaction per record, each in its own transaction, in
// selection order, and ends with the notice "ADMIN.UPDATE_SUCCESS". A
// failure at one record leaves the earlier ones changed and is thrown.
void applyBulkAction(NativeAdminModel& model, const std::vector<AdminManagedRecord>& records,
                     std::string_view collection, std::string_view action, std::string_view value,
                     std::stop_token stop = {});

// Moves students (ids of "leerlingen") from the home group `sourceGroup` to
// `targetGroup` through the backend's "moveStudentsToGroup". Every id must
// be a safe document id; the groups must differ.
void moveStudentsToGroup(NativeAdminModel& model, const std::vector<std::string>& studentIDs,
                         const std::string& sourceGroup, const std::string& targetGroup, std::stop_token stop = {});

// The day of "yyyy-MM-dd" (only that canonical form of a real date) as the
// start of that day in the machine's time zone; none for anything else.
std::optional<backend::Timestamp> startOfIsoDay(std::string_view text);

}  // namespace corvane::app::admin
