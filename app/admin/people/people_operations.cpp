/*
 * Checks and writes changes to the stored employees, students and groups of the selected school. A
 * table is read by loadSchoolRecords, and its rows come back to applyBulkAction, which either runs
 * recordActionTransaction once per record or handles the selection through the backend or the
 * login accounts. In those transactions the record as loaded is the expected state, so a row
 * changed in the meantime is refused rather than overwritten. The editors' path turns a record
 * into a form value, checks it, saves it by merge or creation and links a new one from its school
 * or group. Refusals are thrown as exceptions.
 */
#include "admin/people/people_operations.h"
#include "admin/people/person_record_writes.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <map>
#include <set>

#include "admin/model/admin_records.h"
#include "admin/model/admin_texts.h"
#include "admin/values/admin_values.h"
#include "admin/values/name_based_uuid.h"
#include "corvane/backend/write_batch.h"
#include "admin/model/native_admin_model.h"
#include "corvane/backend/query.h"
#include "corvane/core/json_value.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/foundation/l10n.h"

namespace corvane::app::admin {
namespace {

using backend::CollectionPath;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::FieldPath;
using backend::Query;
using backend::Source;
using core::JSONValue;

const DocumentValue* field(const DocumentData& data, std::string_view key) {
  const auto found = data.find(key);
  return found == data.end() ? nullptr : &found->second;
}

std::string textOf(const DocumentValue* value) {
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : std::string();
}

// The references of an array value; none (an empty list) when the value is
// missing or holds anything else than references.
std::vector<DocumentReference> referenceList(const DocumentValue* value) {
  std::vector<DocumentReference> out;
  const auto* list = value != nullptr ? value->arrayValue() : nullptr;
  if (list == nullptr) return out;
  for (const auto& element : *list) {
    const auto* reference = element.referenceValue();
    if (reference == nullptr) return {};
    out.push_back(*reference);
  }
  return out;
}

// Follows the rule of referenceList for texts: a list of "a" and the number 1 gives an empty list,
// not just "a".
std::vector<std::string> textList(const DocumentValue* value) {
  std::vector<std::string> out;
  const auto* list = value != nullptr ? value->arrayValue() : nullptr;
  if (list == nullptr) return out;
  for (const auto& element : *list) {
    if (element.stringValue() == nullptr) return {};
    out.push_back(*element.stringValue());
  }
  return out;
}

DocumentValue referenceArray(const std::vector<DocumentReference>& references) {
  DocumentValue::Array out;
  for (const auto& reference : references) out.emplace_back(reference);
  return DocumentValue(std::move(out));
}

std::vector<DocumentReference> without(const std::vector<DocumentReference>& list, const DocumentReference& gone) {
  std::vector<DocumentReference> out;
  for (const auto& reference : list)
    if (!(reference == gone)) out.push_back(reference);
  return out;
}

bool contains(std::span<const std::string_view> list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool isCollection(std::string_view collection) {
  return collection == "medewerkers" || collection == "leerlingen" || collection == "groepen";
}

// "+7", "-0", "100000": a decimal integer of 64 bits, nothing around it.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t start = 0;
  bool negative = false;
  // The sign is taken off here because from_chars reads an unsigned number, which takes no sign.
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    start = 1;
  }
  if (start == text.size()) return std::nullopt;
  for (std::size_t i = start; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  // An unsigned magnitude can hold 9223372036854775808, the size of the smallest signed 64-bit
  // value, which a signed one cannot; the limits below therefore differ by 1 for the two signs.
  std::uint64_t magnitude = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), magnitude);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (!negative && magnitude > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  if (negative && magnitude > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
  // Subtracting from 0 wraps around in unsigned arithmetic and the cast brings the negative value
  // back: for -7 the step gives 2^64 - 7 and then -7. The smallest value thus needs no signed
  // negation, which would overflow.
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

std::string trimBlanks(std::string_view text) {
  std::size_t from = 0;
  std::size_t to = text.size();
  while (from < to && (text[from] == ' ' || text[from] == '\t')) ++from;
  while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) --to;
  return std::string(text.substr(from, to - from));
}

void applyInterfaceMode(NativeAdminModel& model, const std::vector<AdminManagedRecord>& records,
                        std::string_view collection, std::string_view value, const std::string& school,
                        std::stop_token stop);
void assignEmployeesToSchool(NativeAdminModel& model, const std::vector<AdminManagedRecord>& records,
                             std::string_view collection, std::string_view value, const std::string& school,
                             std::stop_token stop);

}  // namespace

// Gives midnight of the day in the time zone of this computer, so the same text can mean another
// moment elsewhere. Exactly ten characters are taken: 2024-2-9 is refused, 2024-02-09 is read.
std::optional<backend::Timestamp> startOfIsoDay(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto year = number(0, 4);
  const auto month = number(5, 2);
  const auto day = number(8, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // 2024 and 2000 are leap years, 2023 and 1900 are not, so 2024-02-29 passes and 2023-02-29 is
  // refused.
  const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
  const int last = *month == 2 && leap ? 29 : kDays[*month - 1];
  // Checked by hand because mktime would accept such a day and roll it over, turning 31 April into
  // 1 May.
  if (*day > last) return std::nullopt;
  std::tm local{};
  local.tm_year = *year - 1900;
  local.tm_mon = *month - 1;
  local.tm_mday = *day;
  // A negative value lets mktime find out whether summer time applies on that day; a fixed 0 would
  // put midnight in summer off by the shift.
  local.tm_isdst = -1;
  const std::time_t at = std::mktime(&local);
  if (at == static_cast<std::time_t>(-1)) return std::nullopt;
  return backend::Timestamp{static_cast<std::int64_t>(at), 0};
}

// Runs one query per status, two for employees, merges the answers by id and sorts the joined list
// at the end. The rows are what applyBulkAction later expects to find unchanged, so they are asked
// from the server. A school outside the administrator's list is refused before any query.
std::vector<AdminManagedRecord> loadSchoolRecords(NativeAdminModel& model, std::string_view collection,
                                                  std::stop_token stop) {
  model.ensureAccess();
  if (!isCollection(collection)) throw unavailable("not a collection of people or groups");
  const std::string school = model.schoolID();
  const auto known = model.schools();
  if (school.empty() ||
      std::none_of(known.begin(), known.end(), [&](const AdminSchool& s) { return s.id == school; })) {
    throw unavailable("no school of this administrator is selected");
  }
  const DocumentValue reference(DocumentReference{model.db().name(), "scholen/" + school});
  std::vector<AdminManagedRecord> records;
  // An employee whose main school is also among the further schools answers both queries; the id
  // lets the record in once. The set spans both statuses too, so a record that changes status
  // between the queries is not listed twice.
  std::set<std::string> seen;
  for (const std::string status : {"publish", "draft"}) {
    const Query query = Query(CollectionPath(std::string(collection)))
                            .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                            .whereEqualTo("_fl_meta_.locale", DocumentValue(model.tenantKey()))
                            .whereEqualTo("_fl_meta_.schema", DocumentValue(std::string(collection)))
                            .whereEqualTo("_fl_meta_.status", DocumentValue(status));
    // An employee works at a school through its further schools or as its
    // main school (records written before the list of further schools
    // existed name only the main one).
    std::vector<Query> queries;
    if (collection == "medewerkers") {
      queries = {query.whereArrayContains("alleVestigingen", reference), query.whereEqualTo("hoofdvestiging", reference)};
    } else {
      queries = {query.whereEqualTo("school", reference)};
    }
    for (const auto& one : queries) {
      const auto found = model.db().query(one, Source::server, stop);
      // The selection can change while a query runs, so each answer is checked before its records
      // are added; otherwise the table could show rows of the school just left.
      model.ensureStillCurrent(school);
      for (const auto& document : found.documents)
        if (document.exists() && seen.insert(document.id()).second) records.push_back({document.id(), *document.data});
    }
  }
  sortByName(records);
  return records;
}

// Applies one action to one record in three steps: read it and compare it with what the table
// loaded, check that it belongs to the tenant, collection and school, then take the branch of the
// action. The branches read the other records they need before they stage a write. Whether the
// collection takes the action at all is settled beforehand, in applyBulkAction.
void recordActionTransaction(backend::Transaction& transaction, const DocumentPath& record,
                             const DocumentData& expected, const NativeAdminModel& model, std::string_view collection,
                             const DocumentReference& school, std::string_view action, std::string_view value) {
  const auto snapshot = transaction.get(record);
  if (!snapshot.exists()) throw unavailable("the record no longer exists");
  const DocumentData& data = *snapshot.data;
  // The whole record is compared, metadata included, so a change to a field the action does not
  // touch also refuses it.
  if (!(data == expected)) throw unavailable("the record changed since the table loaded it");
  const auto* meta = field(data, "_fl_meta_");
  if (meta == nullptr || meta->mapValue() == nullptr) throw unavailable("the record carries no CMS metadata");
  if (textOf(meta->member("locale")) != model.tenantKey()) throw unavailable("the record belongs to another tenant");
  if (textOf(meta->member("env")) != "production") throw unavailable("the record is no production record");
  if (textOf(meta->member("schema")) != collection) throw unavailable("the record belongs to another collection");
  const std::string status = textOf(meta->member("status"));
  if (status != "publish" && status != "draft") throw unavailable("the record has no known status");
  const bool employee = collection == "medewerkers";
  // An employee's schools: the further ones and the main one.
  auto branches = referenceList(field(data, "alleVestigingen"));
  // Records that name only a main school get it added here: a list of A with main school B gives
  // A, B. The later branches count and rewrite this joined list, not the stored one.
  if (const auto* main = field(data, "hoofdvestiging"); employee && main != nullptr && main->referenceValue() != nullptr &&
                                                        !containsReference(*main->referenceValue(), branches))
    branches.push_back(*main->referenceValue());
  if (employee) {
    if (!containsReference(school, branches)) throw unavailable("the employee does not work at the selected school");
  } else {
    const auto* own = field(data, "school");
    if (own == nullptr || own->referenceValue() == nullptr || !(*own->referenceValue() == school)) {
      throw unavailable("the record belongs to another school");
    }
  }
  const DocumentReference self{model.db().name(), record.string()};
  const DocumentPath schoolPath(school.path);
  // The list starts with the modification time, so every branch that ends in finish also writes
  // it. finish moves the list away and may be called once per run of the function.
  std::vector<std::pair<FieldPath, DocumentValue>> update{
      {FieldPath("_fl_meta_.lastModifiedDate"), DocumentValue::serverTimestamp()}};
  const auto finish = [&] { transaction.update(record, std::move(update)); };

  if (action == "publish" || action == "draft") {
    update.emplace_back(FieldPath("_fl_meta_.status"), DocumentValue(std::string(action)));
    return finish();
  }
  if (action == "isDocent") {
    if (value != "true" && value != "false") throw unavailable("the teacher flag is true or false");
    update.emplace_back(FieldPath("isDocent"), DocumentValue(value == "true"));
    return finish();
  }
  if (contains(kAccessFields, action)) {
    if (!contains(kAccessValues, value)) throw unavailable("not an access value");
    // The action name is also the name of the field written, so the test against kAccessFields
    // above is what limits which fields can be reached.
    update.emplace_back(FieldPath(action), DocumentValue(std::string(value)));
    return finish();
  }
  if (action == "order") {
    // Signs are accepted as decimalInteger reads them: +7 and -0 give 7 and 0, while -1, 7.5,
    // 100001 and an empty text are refused.
    const auto order = decimalInteger(value);
    if (!order || *order < 0 || *order > 100000) throw unavailable("the order is a whole number of 0 to 100000");
    update.emplace_back(FieldPath("order"), DocumentValue(*order));
    return finish();
  }
  if (action == "removeExpiry") {
    update.emplace_back(FieldPath("vervaltOp"), DocumentValue(nullptr));
    return finish();
  }
  if (action == "vervaltOp") {
    if (value.empty()) {
      update.emplace_back(FieldPath("vervaltOp"), DocumentValue(nullptr));
    } else {
      const auto day = startOfIsoDay(value);
      if (!day) throw unavailable("the expiry date is no day written yyyy-MM-dd");
      update.emplace_back(FieldPath("vervaltOp"), DocumentValue(*day));
    }
    return finish();
  }
  if (action == "afdelingen") {
    const auto schoolRecord = transaction.get(schoolPath);
    if (!schoolRecord.exists()) throw unavailable("the school no longer exists");
    const auto offered = textList(field(*schoolRecord.data, "afdelingen"));
    std::vector<std::string> pieces;
    std::size_t from = 0;
    // The bound includes the size itself, so an empty text and the part after a last comma are
    // handled as empty pieces and dropped: in "a, b," the pieces start at 0, 2 and 5, and a and b
    // remain.
    while (from <= value.size()) {
      const std::size_t comma = std::min(value.find(',', from), value.size());
      std::string piece = trimBlanks(value.substr(from, comma - from));
      if (!piece.empty()) pieces.push_back(std::move(piece));
      from = comma + 1;
    }
    // All pieces are checked before one is used, so a single unknown name refuses the whole
    // action.
    for (const auto& piece : pieces)
      if (std::find(offered.begin(), offered.end(), piece) == offered.end()) {
        throw unavailable("the school has no such department");
      }
    // Departments are only added: a stored B with the value "A" gives A, B. The set drops repeats
    // and gives the sorted order in which the list is written.
    std::set<std::string> all;
    for (auto& name : textList(field(data, "afdelingen"))) all.insert(std::move(name));
    for (auto& piece : pieces) all.insert(std::move(piece));
    DocumentValue::Array list;
    for (const auto& name : all) list.emplace_back(name);  // byte order is code point order in UTF-8
    update.emplace_back(FieldPath("afdelingen"), DocumentValue(std::move(list)));
    return finish();
  }
  if (action == "hoofdvestiging") {
    const auto schools = model.schools();
    if (std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == value; }) ||
        !isDocumentID(value)) {
      throw unavailable("not a school of this administrator");
    }
    const DocumentPath targetPath("scholen/" + std::string(value));
    // The model's list of schools may be older than the database, so existence and tenant are
    // checked again on the record itself.
    const auto target = transaction.get(targetPath);
    if (!target.exists()) throw unavailable("the school no longer exists");
    const auto* targetMeta = field(*target.data, "_fl_meta_");
    if (targetMeta == nullptr || targetMeta->mapValue() == nullptr ||
        textOf(targetMeta->member("locale")) != model.tenantKey()) {
      throw unavailable("the school belongs to another tenant");
    }
    const DocumentReference targetRef{model.db().name(), targetPath.string()};
    // The former main school stays among the employee's schools: with A as the only school and B
    // as the new main one, the list becomes A, B.
    auto all = branches;
    if (!containsReference(targetRef, all)) all.push_back(targetRef);
    update.emplace_back(FieldPath("hoofdvestiging"), DocumentValue(targetRef));
    update.emplace_back(FieldPath("alleVestigingen"), referenceArray(all));
    // The target school must list the employee as well, and both sides change in the same
    // transaction. The list of the former main school is left alone because the employee still
    // works there.
    transaction.update(targetPath, {}, {backend::FieldTransform::arrayUnion("medewerkers", {DocumentValue(self)})});
    return finish();
  }
  // Delete has four outcomes, tried in this order: a group that lists students is refused, an
  // employee with several schools is unlinked from this one, a person with an account becomes a
  // draft, and the rest are removed along with any entry in the school or home group. The order
  // matters: an employee with an account and two schools is only unlinked and keeps the status.
  if (action == "delete") {
    if (collection == "groepen" && !referenceList(field(data, "leerlingen")).empty()) {
      throw unavailable("the group still lists students");
    }
    if (employee && branches.size() >= 2) {
      // Working at other schools too: only unlinked from this one.
      const auto remaining = without(branches, school);
      const auto schoolRecord = transaction.get(schoolPath);
      if (!schoolRecord.exists()) throw unavailable("the school no longer exists");
      // With schools A and B and A selected, B remains; if A was the main school, B, the first of
      // the rest, takes its place.
      update.emplace_back(FieldPath("alleVestigingen"), referenceArray(remaining));
      const auto* main = field(data, "hoofdvestiging");
      if (main != nullptr && main->referenceValue() != nullptr && *main->referenceValue() == school) {
        // Reached when the list names the selected school twice: two entries pass the count above,
        // yet nothing is left once both are dropped.
        if (remaining.empty()) throw unavailable("the employee would keep no school");
        update.emplace_back(FieldPath("hoofdvestiging"), DocumentValue(remaining.front()));
      }
      const auto staff = referenceList(field(*schoolRecord.data, "medewerkers"));
      transaction.update(schoolPath, {{FieldPath("medewerkers"), referenceArray(without(staff, self))}});
      return finish();
    }
    // Only a stored true counts as an account. The links to the school or group stay; apart from
    // the modification time, just the status changes.
    const auto* account = field(data, "heeftAccount");
    if (account != nullptr && account->boolValue() == std::optional<bool>(true)) {
      // A person who signs in keeps the record, unpublished.
      update.emplace_back(FieldPath("_fl_meta_.status"), DocumentValue("draft"));
      return finish();
    }
    if (employee) {
      const auto schoolRecord = transaction.get(schoolPath);
      // A school that is gone has no list to clean up, so it does not block the removal; in the
      // branch for several schools, where the record lives on, it does.
      if (schoolRecord.exists()) {
        const auto staff = referenceList(field(*schoolRecord.data, "medewerkers"));
        transaction.update(schoolPath, {{FieldPath("medewerkers"), referenceArray(without(staff, self))}});
      }
    } else if (collection == "leerlingen") {
      // A student is listed by the home group, not by the school, so the entry is taken out there;
      // a student without a group has nothing to unlink.
      const auto* group = field(data, "stamgroep");
      if (group != nullptr && group->referenceValue() != nullptr) {
        const DocumentPath groupPath(group->referenceValue()->path);
        const auto groupRecord = transaction.get(groupPath);
        if (groupRecord.exists()) {
          const auto members = referenceList(field(*groupRecord.data, "leerlingen"));
          transaction.update(groupPath, {{FieldPath("leerlingen"), referenceArray(without(members, self))}});
        }
      }
    }
    // The collected update stays unused, as there is no record left to write it to.
    transaction.remove(record);
    return;
  }
  // Also reached by move, interfaceMode and assignSchool, which applyBulkAction has to handle
  // before any transaction.
  throw unavailable("not an action on a record");
}

// Leaves the move to the backend, which answers per student, and turns the first refusal into an
// exception. Moves that succeeded in the same call are not undone here. Used by the bulk action
// and by saveStudent.
void moveStudentsToGroup(NativeAdminModel& model, const std::vector<std::string>& studentIDs,
                         const std::string& sourceGroup, const std::string& targetGroup, std::stop_token stop) {
  if (!documentIDsAreValid(studentIDs) || !isDocumentID(sourceGroup) || !isDocumentID(targetGroup) ||
      sourceGroup == targetGroup) {
    throw unavailable("not a move between two groups");
  }
  const JSONValue request = JSONValue::object({{"tenant", model.tenantKey()},
                                               {"env", "production"},
                                               {"sourceGroupId", sourceGroup},
                                               {"targetGroupId", targetGroup},
                                               {"studentIds", JSONValue(studentIDs)}});
  const JSONValue reply = model.services().call("moveStudentsToGroup", request, std::nullopt, stop);
  std::vector<const JSONValue*> results;
  // A reply of any other shape leaves the results empty, and the count below then refuses it, so a
  // malformed answer is not taken for success.
  const auto* list = reply.isObject() ? reply.member("results") : nullptr;
  if (list != nullptr && list->arrayValue() != nullptr &&
      std::all_of(list->arrayValue()->begin(), list->arrayValue()->end(), [](const JSONValue& e) { return e.isObject(); })) {
    for (const auto& entry : *list->arrayValue()) results.push_back(&entry);
  }
  if (results.size() != studentIDs.size()) throw unavailable("the move answered for other students");
  for (const auto* entry : results) {
    const auto* success = entry->member("success");
    if (success != nullptr && success->boolValue() == std::optional<bool>(true)) continue;
    const auto* error = entry->member("error");
    const std::string reason = error != nullptr && error->stringValue() != nullptr ? *error->stringValue() : "";
    // Three reasons have a text of their own; any other, also a missing one, gets the general
    // text.
    const char* key = reason == "permission"    ? "ADMIN.GROUP_MOVE.PERMISSION"
                      : reason == "unavailable" ? "ADMIN.GROUP_MOVE.UNAVAILABLE"
                      : reason == "membership"  ? "ADMIN.GROUP_MOVE.MEMBERSHIP"
                                                : "ADMIN.GROUP_MOVE.FAILED";
    throw AdminFailure(model.adminText(key));
  }
}

// Checks the selection, the school and the action once for all records, then takes one of four
// routes: login accounts, transfer to a school, move between groups, or one transaction per
// record. Those transactions stand alone: when the third of five records is refused, the first two
// stay written and the last two are not tried.
void applyBulkAction(NativeAdminModel& model, const std::vector<AdminManagedRecord>& records,
                     std::string_view collection, std::string_view action, std::string_view value,
                     std::stop_token stop) {
  if (records.empty() || records.size() > kBulkActionLimit) throw unavailable("a bulk action takes 1 to 100 records");
  std::set<std::string> ids;
  // A repeated id would run the action twice, and the second run would meet a record that no
  // longer equals the loaded one.
  for (const auto& record : records)
    if (!isDocumentID(record.id) || !ids.insert(record.id).second) throw unavailable("the selection repeats a record");
  const std::string school = model.schoolID();
  const auto schools = model.schools();
  if (std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == school; })) {
    throw unavailable("no school of this administrator is selected");
  }
  if (!isCollection(collection)) throw unavailable("not a collection of people or groups");
  static constexpr std::string_view kGroupActions[] = {"publish", "draft", "delete", "order"};
  static constexpr std::string_view kPersonActions[] = {
      "publish",    "draft",   "delete",         "spraakChatToegang", "mcpToegang",     "documentenMakenToegang",
      "move",       "isDocent", "afdelingen",    "hoofdvestiging",    "vervaltOp",      "removeExpiry",
      "interfaceMode", "assignSchool"};
  // Groups take four actions and persons have their own list; move, which passes here for
  // employees too, is narrowed to students further down.
  if (!(collection == "groepen" ? contains(kGroupActions, action) : contains(kPersonActions, action))) {
    throw unavailable("the collection takes no such action");
  }
  if (collection != "medewerkers" && contains(kEmployeeOnlyActions, action)) {
    throw unavailable("an action for employees only");
  }
  if (action == "interfaceMode") return applyInterfaceMode(model, records, collection, value, school, stop);
  if (action == "assignSchool") return assignEmployeesToSchool(model, records, collection, value, school, stop);
  if (action == "move") {
    if (collection != "leerlingen") throw unavailable("only students move between groups");
    // The backend takes one source group per call, so the students are sorted by home group first.
    // With s1 and s3 in A, s2 in B and the target A, only one call is made, for s2. A student
    // without a group refuses the move before the first call.
    std::map<std::string, std::vector<std::string>> bySource;
    for (const auto& record : records) {
      const auto* group = field(record.data, "stamgroep");
      const auto* reference = group != nullptr ? group->referenceValue() : nullptr;
      if (reference == nullptr) throw unavailable("a selected student has no home group");
      bySource[DocumentPath(reference->path).id()].push_back(record.id);
    }
    for (const auto& [source, students] : bySource) {
      if (source == value) continue;  // already there
      moveStudentsToGroup(model, students, source, std::string(value), stop);
    }
    return;
  }
  const DocumentReference schoolRef{model.db().name(), "scholen/" + school};
  for (const auto& record : records) {
    // Checked again for every record, because the selection can change while earlier transactions
    // run.
    model.ensureStillCurrent(school);
    const DocumentPath path(std::string(collection) + "/" + record.id);
    // The transaction looks at the group's own list of students; this query looks from the other
    // side, at students that name the group as theirs. One hit is enough to refuse, hence the
    // limit.
    if (collection == "groepen" && action == "delete") {
      const auto students = model.db().query(
          Query(CollectionPath("leerlingen"))
              .whereEqualTo("_fl_meta_.locale", DocumentValue(model.tenantKey()))
              .whereEqualTo("stamgroep", DocumentValue(DocumentReference{model.db().name(), path.string()}))
              .limit(1),
          Source::server, stop);
      if (!students.documents.empty()) throw unavailable("students still have the group as home group");
    }
    model.db().runTransaction(
        [&](backend::Transaction& transaction) {
          recordActionTransaction(transaction, path, record.data, model, collection, schoolRef, action, value);
        },
        {}, stop);
  }
  model.ensureStillCurrent(school);
  model.setNotice(model.adminText("ADMIN.UPDATE_SUCCESS"));
}

namespace {

// The login accounts of the people get the interface mode; the person
// records stay as they are. A person without an account is passed over.
void applyInterfaceMode(NativeAdminModel& model, const std::vector<AdminManagedRecord>& records,
                        std::string_view collection, std::string_view value, const std::string& school,
                        std::stop_token stop) {
  if (value != "basic" && value != "advanced") throw unavailable("the interface mode is basic or advanced");
  // The writes go to accounts, so no transaction compares the person records; they are loaded
  // again and compared before the first write.
  const auto fresh = loadSchoolRecords(model, collection, stop);
  if (!unchangedRows(records, fresh)) throw unavailable("a selected person changed since the table loaded it");
  const auto accounts = model.loadAccounts(stop);
  std::int64_t count = 0;
  // Told after each account, so that a failure halfway leaves a notice with the number done so
  // far. The call after the loop covers a selection in which nobody has an account and gives 0.
  const auto tell = [&] {
    model.setNotice(model.adminText("ADMIN.INTERFACE_MODE_UPDATED", {{"count", std::to_string(count)}}));
  };
  for (const auto& record : records) {
    model.ensureStillCurrent(school);
    const std::string email = normalisedEmail(textOf(field(record.data, "email")));
    std::vector<AdminAccount> matches;
    for (const auto& account : accounts)
      if (normalisedEmail(account.email) == email) matches.push_back(account);
    if (matches.empty()) continue;
    // Choosing one of several would be a guess, so the run ends; accounts changed before this
    // person keep the new mode.
    if (matches.size() > 1) throw unavailable("the address belongs to several accounts");
    // The mode read earlier goes along as the expected value, in order to catch an account changed
    // since it was loaded.
    model.updateAccount(matches.front(), {{FieldPath("interfaceMode"), DocumentValue(std::string(value))}},
                        {{FieldPath("interfaceMode"), DocumentValue(matches.front().interfaceMode),
                          ExpectationKind::interfaceMode}},
                        stop);
    ++count;
    tell();
  }
  tell();
}

// A board administrator moves employees of the selected school to another
// of the board's schools through the backend, which answers per employee.
void assignEmployeesToSchool(NativeAdminModel& model, const std::vector<AdminManagedRecord>& records,
                             std::string_view collection, std::string_view value, const std::string& school,
                             std::stop_token stop) {
  if (collection != "medewerkers" || !model.hasSuperOrBoardRole()) throw unavailable("only a board moves employees");
  const auto schools = model.schools();
  const bool schoolEdition = model.services().edition() == "school";
  if (value == school || !isDocumentID(value) ||
      std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == value; })) {
    throw unavailable("not another school of this administrator");
  }
  std::vector<std::string> ids;
  for (const auto& record : records) ids.push_back(record.id);
  const JSONValue request = JSONValue::object({{"tenant", model.tenantKey()},
                                               {"env", "production"},
                                               {"sourceSchoolId", school},
                                               {"targetSchoolId", std::string(value)},
                                               {"employeeIds", JSONValue(ids)}});
  const JSONValue reply = model.services().call("assignEmployeesToSchool", request, 300.0, stop);
  // The call can take a while, so access is checked anew before the answer is used.
  model.ensureAccess();
  std::vector<const JSONValue*> results;
  const auto* list = reply.isObject() ? reply.member("results") : nullptr;
  if (list != nullptr && list->arrayValue() != nullptr &&
      std::all_of(list->arrayValue()->begin(), list->arrayValue()->end(), [](const JSONValue& e) { return e.isObject(); })) {
    for (const auto& entry : *list->arrayValue()) results.push_back(&entry);
  }
  // A multiset compares the ids whatever their order and counts repeats: asked for e1 and e2, an
  // answer for e1 twice has the right length but is refused. An entry without an id counts as an
  // empty one and so does not match either.
  std::multiset<std::string> answered;
  for (const auto* entry : results) {
    const auto* id = entry->member("employeeId");
    answered.insert(id != nullptr && id->stringValue() != nullptr ? *id->stringValue() : std::string());
  }
  if (results.size() != ids.size() || answered != std::multiset<std::string>(ids.begin(), ids.end())) {
    throw AdminFailure(model.adminText(foundation::editionTextKey("ADMIN.SCHOOL_ASSIGN.REQUEST_FAILED", schoolEdition)));
  }
  const auto succeeded = std::count_if(results.begin(), results.end(), [](const JSONValue* entry) {
    const auto* success = entry->member("success");
    return success != nullptr && success->boolValue() == std::optional<bool>(true);
  });
  // Set before the failures are looked at, so after a partial success the notice gives, say, 2 / 3
  // next to the error of the first refused employee.
  model.setNotice(model.adminText("ADMIN.SCHOOL_ASSIGN.SUCCESS") + ": " + std::to_string(succeeded) + " / " +
                  std::to_string(ids.size()));
  for (const auto* entry : results) {
    const auto* success = entry->member("success");
    if (success != nullptr && success->boolValue() == std::optional<bool>(true)) continue;
    const auto* error = entry->member("error");
    const std::string reason = error != nullptr && error->stringValue() != nullptr ? *error->stringValue() : "";
    // Each reason in the edition's words (of its staff and locations).
    const std::string key = reason == "permission"    ? foundation::editionTextKey("ADMIN.SCHOOL_ASSIGN.PERMISSION", schoolEdition)
                            : reason == "unavailable" ? foundation::editionTextKey("ADMIN.SCHOOL_ASSIGN.UNAVAILABLE", schoolEdition)
                            : reason == "membership"  ? foundation::editionTextKey("ADMIN.SCHOOL_ASSIGN.MEMBERSHIP", schoolEdition)
                                                      : std::string("ADMIN.SCHOOL_ASSIGN.FAILED");
    throw AdminFailure(model.adminText(key));
  }
}

}  // namespace

// --- the editors' saves

namespace {

std::string trimmedSpaces(std::string_view text) { return trimBlanks(text); }

}  // namespace

// The merge write of a stored record: the access guard, the metadata
// rebuilt from the stored one (status given, other keys dropped,
// "lastModifiedDate" at the server time), then every named field replaced
// and the rest kept. An update, so a record deleted meanwhile is not made
// anew.
void mergeWrite(NativeAdminModel& model, const DocumentPath& path, std::string_view collection,
                const DocumentData& stored, DocumentData values, std::string_view status,
                std::vector<backend::FieldTransform> transforms, std::stop_token stop) {
  model.ensureAccess();
  const auto* storedMeta = field(stored, "_fl_meta_");
  std::optional<DocumentData> previous;
  // Metadata that is missing or no map counts as none: it is built anew and there are no old keys
  // to remove.
  if (storedMeta != nullptr && storedMeta->mapValue() != nullptr) previous = *storedMeta->mapValue();
  DocumentData meta = makeCmsMeta(previous, path.id(), collection, model.tenantKey(), model.uid(), status);
  meta["lastModifiedDate"] = DocumentValue::serverTimestamp();
  // Sets a creation time only where the rebuilt metadata has none, so one carried over is not
  // replaced.
  if (!meta.contains("createdDate")) meta["createdDate"] = DocumentValue::serverTimestamp();
  // The metadata key by key (a server time inside a replaced map is not
  // written by every backend); the stored keys it no longer has go.
  std::vector<std::pair<FieldPath, DocumentValue>> fields;
  if (previous) {
    // Writing key by key leaves unnamed keys in place, so each stored key that the rebuilt
    // metadata lacks needs an explicit deletion.
    for (const auto& [key, value] : *previous)
      if (!meta.contains(key)) transforms.push_back(backend::FieldTransform::deleteField(FieldPath::fromSegments({"_fl_meta_", key})));
  }
  for (auto& [key, value] : meta) fields.emplace_back(FieldPath::fromSegments({"_fl_meta_", key}), std::move(value));
  // A metadata map among the values would write the same place a second time, beside the single
  // keys.
  values.erase("_fl_meta_");
  for (auto& [key, value] : values) fields.emplace_back(FieldPath::fromSegments({key}), std::move(value));
  backend::WriteBatch batch;
  batch.update(path, std::move(fields), std::move(transforms));
  model.db().commit(batch, stop);
}

void linkInto(NativeAdminModel& model, const DocumentPath& path, const char* arrayField, const DocumentReference& member,
              std::stop_token stop) {
  linkInto(model, path, arrayField, std::vector<DocumentReference>{member}, stop);
}

void linkInto(NativeAdminModel& model, const DocumentPath& path, const char* arrayField,
              const std::vector<DocumentReference>& members, std::stop_token stop) {
  if (members.empty()) return;
  DocumentValue::Array values;
  values.reserve(members.size());
  for (const auto& member : members) values.emplace_back(member);
  backend::WriteBatch batch;
  // A union adds just the members the list lacks, so linking the same record again changes nothing
  // and the other entries stay.
  batch.update(path, {}, {backend::FieldTransform::arrayUnion(arrayField, std::move(values))});
  model.db().commit(batch, stop);
}

namespace {

// The names are trimmed here but the address is tested as given, so callers pass it through
// normalisedEmail first.
bool namesAndAddress(const std::string& first, const std::string& last, const std::string& email) {
  return !trimmed(first).empty() && !trimmed(last).empty() && isEmailAddress(email);
}

void requireOwnSchool(const NativeAdminModel& model, const std::string& schoolID) {
  const auto schools = model.schools();
  if (!isDocumentID(schoolID) ||
      std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == schoolID; })) {
    throw unavailable("not a school of this administrator");
  }
}

// The school a person's record names (its main branch, else its school),
// else the selected one.
std::string recordedPersonSchool(const DocumentData& data, const std::string& selectedSchool) {
  // The order decides: the main school wins over the plain school field, and an empty id counts as
  // missing.
  for (const char* key : {"hoofdvestiging", "school"})
    if (auto id = referencedID(field(data, key)); id && !id->empty()) return *id;
  return selectedSchool;
}

// The fields every person's record has: id, name parts, address, account
// flag and school.
template <class Person>
void readCommonPersonFields(const AdminManagedRecord& record, const std::string& selectedSchool, Person& out) {
  const auto& data = record.data;
  out.id = record.id;
  out.firstName = textOf(field(data, "voornaam"));
  out.prefix = textOf(field(data, "tussenvoegsel"));
  out.lastName = textOf(field(data, "achternaam"));
  out.email = textOf(field(data, "email"));
  const auto* account = field(data, "heeftAccount");
  out.hasAccount = account != nullptr && account->boolValue() == std::optional<bool>(true);
  out.schoolID = recordedPersonSchool(data, selectedSchool);
}

}  // namespace

// Reads a stored record into the form value that saveEmployee takes back. Missing texts become
// empty, a missing flag false and a missing account type federated, so an incomplete record can
// still be read.
AdminEmployee employeeFromRecord(const AdminManagedRecord& record, const std::string& selectedSchool) {
  const auto& data = record.data;
  AdminEmployee out;
  readCommonPersonFields(record, selectedSchool, out);
  out.function = textOf(field(data, "functie"));
  const auto* teacher = field(data, "isDocent");
  out.isTeacher = teacher != nullptr && teacher->boolValue() == std::optional<bool>(true);
  const auto* type = field(data, "accountType");
  out.accountType = type != nullptr && type->stringValue() != nullptr ? *type->stringValue() : "federated";
  return out;
}

AdminStudent studentFromRecord(const AdminManagedRecord& record, const std::string& selectedSchool) {
  const auto& data = record.data;
  AdminStudent out;
  readCommonPersonFields(record, selectedSchool, out);
  out.studentNumber = textOf(field(data, "leerlingnummer"));
  // A student without a home group gets an empty id, which studentIsValid refuses until a group is
  // chosen.
  out.groupID = referencedID(field(data, "stamgroep")).value_or(std::string());
  return out;
}

// The address counts as the save writes it: trimmed and lower-cased.
bool employeeIsValid(const AdminEmployee& employee) {
  return namesAndAddress(employee.firstName, employee.lastName, normalisedEmail(employee.email)) &&
         !employee.schoolID.empty();
}

bool studentIsValid(const AdminStudent& student) {
  return !trimmed(student.studentNumber).empty() &&
         namesAndAddress(student.firstName, student.lastName, normalisedEmail(student.email)) &&
         !student.schoolID.empty() &&
         !student.groupID.empty();
}

// The id follows from address and tenant alone, so entering the same person again finds the
// existing record instead of making a second. A changed address would give another id, which is
// why saveEmployee keeps the id of a record that has one.
std::string employeeRecordKey(std::string_view email, std::string_view tenant) {
  return adminNameBasedID(normalisedEmail(email) + std::string(tenant));
}

std::string studentRecordKey(std::string_view email, std::string_view studentNumber, std::string_view tenant) {
  const std::string address = normalisedEmail(email);
  // With this one fixed address, students would share a single id, so the student number takes its
  // place: numbers 1001 and 1002 with tenant t give the names 1001t and 1002t.
  const std::string name = address == "system__gen" ? trimmedSpaces(studentNumber) : address;
  return adminNameBasedID(name + std::string(tenant));
}

// Checks the input, reads the record at its id, merges into it or creates it, and finally links it
// from the school. Record and link are separate commits: a failure between them leaves the record
// saved, and saving again adds the link.
void saveEmployee(NativeAdminModel& model, const AdminEmployee& employee, std::stop_token stop) {
  if (!namesAndAddress(employee.firstName, employee.lastName, normalisedEmail(employee.email))) {
    throw unavailable("an employee needs names and an address");
  }
  requireOwnSchool(model, employee.schoolID);
  if (!employee.id.empty() && !isDocumentID(employee.id)) throw unavailable("not a record id");
  const std::string email = normalisedEmail(employee.email);
  // An empty id marks an employee entered as new; the derived id can still hit a stored record,
  // and the save then merges into that one.
  const std::string id = employee.id.empty() ? employeeRecordKey(email, model.tenantKey()) : employee.id;
  const DocumentPath path("medewerkers/" + id);
  const DocumentPath schoolPath("scholen/" + employee.schoolID);
  const DocumentReference self{model.db().name(), path.string()};
  const DocumentReference school{model.db().name(), schoolPath.string()};
  // The list of groups and the account flag are not among these values, so a merge keeps the
  // stored ones; only a new record gets starting values below.
  DocumentData values{{"id", DocumentValue(id)},
                      {"voornaam", DocumentValue(trimmed(employee.firstName))},
                      {"tussenvoegsel", DocumentValue(trimmed(employee.prefix))},
                      {"achternaam", DocumentValue(trimmed(employee.lastName))},
                      {"naam", DocumentValue(adminPersonFullName(employee.firstName, employee.prefix, employee.lastName))},
                      {"email", DocumentValue(email)},
                      {"isDocent", DocumentValue(employee.isTeacher)},
                      {"functie", DocumentValue(trimmed(employee.function))},
                      {"hoofdvestiging", DocumentValue(school)},
                      {"accountType", DocumentValue(employee.accountType)}};
  const auto stored = model.db().get(path, Source::server, stop);
  model.ensureAccess();
  if (stored.exists()) {
    // Only a record of this tenant's employees is updated.
    const auto* meta = field(*stored.data, "_fl_meta_");
    if (meta == nullptr || textOf(meta->member("locale")) != model.tenantKey() ||
        textOf(meta->member("schema")) != "medewerkers") {
      throw unavailable("the record is no employee of this tenant");
    }
    // The school is added by a union, so the employee's other schools stay when the main school
    // changes.
    mergeWrite(model, path, "medewerkers", *stored.data, std::move(values), "publish",
               {backend::FieldTransform::arrayUnion("alleVestigingen", {DocumentValue(school)})}, stop);
  } else {
    values["alleVestigingen"] = DocumentValue(DocumentValue::Array{DocumentValue(school)});
    values["groepen"] = DocumentValue(DocumentValue::Array{});
    values["heeftAccount"] = DocumentValue(false);
    model.createRecord(path, "medewerkers", std::move(values), "publish", stop);
  }
  linkInto(model, schoolPath, "medewerkers", self, stop);
  model.ensureAccess();
  model.setNotice(model.adminText("ADMIN.CHANGES_SAVED"));
}

// Works like saveEmployee, but the link goes to the home group, and a stored student changes group
// through the backend alone. previousGroup is the group to move from; empty or absent means no
// move.
void saveStudent(NativeAdminModel& model, const AdminStudent& student, const std::optional<std::string>& previousGroup,
                 std::stop_token stop) {
  if (!namesAndAddress(student.firstName, student.lastName, normalisedEmail(student.email))) {
    throw unavailable("a student needs names and an address");
  }
  requireOwnSchool(model, student.schoolID);
  if (!isDocumentID(student.groupID) || (!student.id.empty() && !isDocumentID(student.id))) {
    throw unavailable("not a record id");
  }
  const std::string email = normalisedEmail(student.email);
  const std::string id =
      student.id.empty() ? studentRecordKey(email, student.studentNumber, model.tenantKey()) : student.id;
  const DocumentPath path("leerlingen/" + id);
  const DocumentPath groupPath("groepen/" + student.groupID);
  const DocumentReference self{model.db().name(), path.string()};
  // Student number and home group are not in this map: a merge leaves them as stored, and the
  // branch for a new student adds them.
  DocumentData values{{"id", DocumentValue(id)},
                      {"voornaam", DocumentValue(trimmed(student.firstName))},
                      {"tussenvoegsel", DocumentValue(trimmed(student.prefix))},
                      {"achternaam", DocumentValue(trimmed(student.lastName))},
                      {"naam", DocumentValue(adminPersonFullName(student.firstName, student.prefix, student.lastName))},
                      {"email", DocumentValue(email)},
                      {"school", DocumentValue(DocumentReference{model.db().name(), "scholen/" + student.schoolID})}};
  const auto stored = model.db().get(path, Source::server, stop);
  model.ensureAccess();
  if (stored.exists()) {
    const auto* meta = field(*stored.data, "_fl_meta_");
    if (meta == nullptr || textOf(meta->member("locale")) != model.tenantKey() ||
        textOf(meta->member("schema")) != "leerlingen") {
      throw unavailable("the record is no student of this tenant");
    }
    mergeWrite(model, path, "leerlingen", *stored.data, std::move(values), "publish", {}, stop);
    // The merge is committed by now, so when the move is refused the changed names stay and the
    // exception still reaches the caller.
    if (previousGroup && !previousGroup->empty() && *previousGroup != student.groupID) {
      moveStudentsToGroup(model, {id}, *previousGroup, student.groupID, stop);
    }
  } else {
    values["leerlingnummer"] = DocumentValue(trimmed(student.studentNumber));
    values["stamgroep"] = DocumentValue(DocumentReference{model.db().name(), groupPath.string()});
    values["accountType"] = DocumentValue("federated");
    values["heeftAccount"] = DocumentValue(false);
    model.createRecord(path, "leerlingen", std::move(values), "publish", stop);
    linkInto(model, groupPath, "leerlingen", self, stop);
  }
  model.ensureAccess();
  model.setNotice(model.adminText("ADMIN.CHANGES_SAVED"));
}

void setLocalPassword(NativeAdminModel& model, std::string_view collection, const std::string& personID,
                      const std::string& password, std::stop_token stop) {
  // Only the two collections of persons pass, so a group is refused. The length is counted in
  // bytes.
  if ((collection != "medewerkers" && collection != "leerlingen") || !isDocumentID(personID) ||
      password.size() < kLocalPasswordLength)
    throw unavailable("not a person and password to sign in with");
  model.ensureAccess();
  (void)model.services().call("setLocalPersonPassword",
                              core::JSONValue::object({{"tenantId", model.tenantKey()},
                                                       {"collection", std::string(collection)},
                                                       {"personId", personID},
                                                       {"password", password}}),
                              std::nullopt, stop);
  // Access is checked before the call and again after it, so the notice is set only if the
  // administrator still has it.
  model.ensureAccess();
  model.setNotice(model.adminText("ADMIN.LOCAL_SIGN_IN.SAVED"));
}

}  // namespace corvane::app::admin
