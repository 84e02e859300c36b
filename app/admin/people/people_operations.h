#pragma once

#include <optional>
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

// One employee as the editor holds it; an empty id is a new employee.
struct AdminEmployee {
  std::string id;
  std::string firstName;
  std::string prefix;
  std::string lastName;
  std::string email;
  std::string function;
  bool isTeacher = false;
  std::string accountType = "federated";  // or "password"
  bool hasAccount = false;                 // not written
  std::string schoolID;
  friend bool operator==(const AdminEmployee&, const AdminEmployee&) = default;
};

// One student as the editor holds it; an empty id is a new student.
struct AdminStudent {
  std::string id;
  std::string studentNumber;
  std::string firstName;
  std::string prefix;
  std::string lastName;
  std::string email;
  bool hasAccount = false;  // not written
  std::string schoolID;
  std::string groupID;
  friend bool operator==(const AdminStudent&, const AdminStudent&) = default;
};

// The editors' values of a loaded person record: missing fields read
// empty, an employee without "accountType" as "federated", a record that
// names no school as `selectedSchool`.
AdminEmployee employeeFromRecord(const AdminManagedRecord& record, const std::string& selectedSchool);
AdminStudent studentFromRecord(const AdminManagedRecord& record, const std::string& selectedSchool);
// Names, an address of the form name@host.tld and a school (a student also
// a student number and a group): what Save asks. A name, number or
// address counts trimmed of blanks and line breaks, as the save writes it.
bool employeeIsValid(const AdminEmployee& employee);
bool studentIsValid(const AdminStudent& student);

// The record id of a person of the tenant: the name-based id of the
// trimmed, lower-cased address followed by the tenant key; for a student
// whose address is "system__gen", of the student number trimmed of blanks.
std::string employeeRecordKey(std::string_view email, std::string_view tenant);
std::string studentRecordKey(std::string_view email, std::string_view studentNumber, std::string_view tenant);

// Saves an employee: a new one (no stored record with its id) is created
// with the school as its only school; a stored one is merged (the named
// fields replaced, the rest kept, the school added to "alleVestigingen").
// Then the school lists the employee. Ends with "ADMIN.CHANGES_SAVED".
// A row without names, a valid address or a school of the administrator
// is refused with unavailable() before anything is read.
void saveEmployee(NativeAdminModel& model, const AdminEmployee& employee, std::stop_token stop = {});
// Saves a student: a new one is created in the home group, which then
// lists it; a stored one is merged and, when `previousGroup` is given, not
// empty and another than the row's group, moved there through the backend.
void saveStudent(NativeAdminModel& model, const AdminStudent& student, const std::optional<std::string>& previousGroup,
                 std::stop_token stop = {});

// The fewest characters of a password an administrator gives a person to
// sign in on this computer (the embedded backend checks the same).
inline constexpr std::size_t kLocalPasswordLength = 10;
// Lets a stored person ("medewerkers" or "leerlingen" `personID`) of the
// tenant sign in on the embedded backend with `password`, through its
// "setLocalPersonPassword"; the notice "ADMIN.LOCAL_SIGN_IN.SAVED" follows.
// A password shorter than kLocalPasswordLength, another collection or an
// unsafe id is unavailable() before anything is sent.
void setLocalPassword(NativeAdminModel& model, std::string_view collection, const std::string& personID,
                      const std::string& password, std::stop_token stop = {});

// The day of "yyyy-MM-dd" (only that canonical form of a real date) as the
// start of that day in the machine's time zone; none for anything else.
std::optional<backend::Timestamp> startOfIsoDay(std::string_view text);

}  // namespace corvane::app::admin
