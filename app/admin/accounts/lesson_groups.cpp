/*
 * Reads the lesson groups of the selected school and the people who can be their members, and
 * writes one group back. The database work follows one pattern: note the access level and school
 * first, check that the school may be administered, and in own-lesson mode that it is one of the
 * teacher's. After the database call, ensureStillCurrent gets that same school and level, so that
 * an answer for an earlier selection is not used. Refusals are thrown as exceptions, and
 * saveLessonGroup makes its checks on the values before it calls the model's write. The remaining
 * functions derive a name, school year, login code or search match from a record already in
 * memory.
 */
#include "admin/accounts/lesson_groups.h"

#include <algorithm>
#include <map>
#include <set>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/record_fields.h"
#include "admin/people/people_operations.h"
#include "corvane/foundation/file_failure.h"
#include "admin/values/admin_values.h"
#include "corvane/backend/query.h"
#include "groups/group_policy.h"

#include <QString>

namespace corvane::app::admin {
namespace {

using backend::DocumentValue;
using backend::FieldPath;

}  // namespace

namespace {

// Refuses an empty id as well as one missing from the model's schools, so callers can build
// "scholen/" + school afterwards without ending up with a path that has no id.
void requireAdministeredSchool(const NativeAdminModel& model, const std::string& school) {
  const auto schools = model.schools();
  if (school.empty() || std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == school; }))
    throw unavailable("no school of this administrator is selected");
}

// In own-lesson mode: the teacher's context, for a school that is one of
// the teacher's; none for an administrator.
std::optional<TeacherLessonGroupAccess> ownTeacherFor(NativeAdminModel& model, const std::string& school,
                                                      std::stop_token stop) {
  // An empty result means that no teacher applies, not that something failed; a teacher at the
  // wrong school gets an exception instead.
  if (!model.ownLessonMode()) return std::nullopt;
  auto teacher = model.teacherLessonGroupAccess(stop);
  if (!model.employeeSchoolIDs(teacher.employee).contains(school))
    throw unavailable("the selected school is not one of the teacher's");
  return teacher;
}

}  // namespace

std::vector<AdminManagedRecord> loadLessonGroups(NativeAdminModel& model, std::stop_token stop) {
  // Level and school are copied before the query, because the check after it must compare with
  // what was asked, not with what is selected by then.
  const AccessLevel level = model.lessonGroupLevel();
  model.ensureAccess(level);
  const std::string school = model.schoolID();
  requireAdministeredSchool(model, school);
  const auto teacher = ownTeacherFor(model, school, stop);
  // The query does not filter on status, so drafts come along. The school is stored as a
  // reference, so it is compared with a full reference including the database name, not with a
  // bare id.
  const auto query = backend::Query(backend::CollectionPath("lesgroepen"))
                         .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                         .whereEqualTo("_fl_meta_.locale", DocumentValue(model.tenantKey()))
                         .whereEqualTo("_fl_meta_.schema", DocumentValue("lesgroepen"))
                         .whereEqualTo("school", DocumentValue(backend::DocumentReference{model.db().name(), "scholen/" + school}))
                         .orderBy(FieldPath("order"));
  const auto found = model.db().query(query, backend::Source::server, stop);
  model.ensureStillCurrent(school, level);
  std::vector<AdminManagedRecord> records;
  // The query covers the whole school; this filter then decides per group, with the teacher's
  // context in own-lesson mode and an empty one for an administrator.
  for (const auto& document : found.documents)
    if (document.exists() && model.lessonGroupVisible(*document.data, teacher))
      records.push_back(AdminManagedRecord{document.id(), *document.data});
  return records;
}

std::vector<AdminManagedRecord> loadLessonGroupPeople(NativeAdminModel& model, std::string_view kind,
                                                      std::stop_token stop) {
  if (kind != "medewerkers" && kind != "leerlingen") throw unavailable("not a kind of lesson-group member");
  // Compares with an optional that holds false, so a person whose flag is missing or not a boolean
  // counts as active.
  const auto active = [](const AdminManagedRecord& person) {
    const auto* value = valueAt(person.data, "isActive");
    return !(value && value->boolValue() == std::optional<bool>(false));
  };
  // An administrator's list comes from the general school loader, which is why the status is
  // checked here; the own-lesson queries below start from publishedQuery instead.
  if (!model.ownLessonMode()) {
    std::vector<AdminManagedRecord> out;
    for (auto& person : loadSchoolRecords(model, kind, stop)) {
      const auto* meta = valueAt(person.data, "_fl_meta_");
      const auto* status = meta && meta->mapValue() ? meta->member("status") : nullptr;
      if (status && status->stringValue() && *status->stringValue() == "publish" && active(person))
        out.push_back(std::move(person));
    }
    return out;
  }
  const AccessLevel level = model.lessonGroupLevel();
  const std::string school = model.schoolID();
  // Both calls are made for their refusals; the teacher's context itself is not needed, since the
  // people are not narrowed to the teacher's own lessons.
  requireAdministeredSchool(model, school);
  (void)ownTeacherFor(model, school, stop);
  const DocumentValue schoolRef(backend::DocumentReference{model.db().name(), "scholen/" + school});
  const bool employees = kind == "medewerkers";
  std::vector<backend::QuerySnapshot> answers;
  // Asks for one more than the maximum: an answer of exactly kMaxLessonGroupPeople is complete,
  // one above it shows that there are more.
  answers.push_back(model.db().query(
      model.publishedQuery(kind).whereEqualTo(FieldPath(employees ? "hoofdvestiging" : "school"), schoolRef).limit(static_cast<std::int64_t>(kMaxLessonGroupPeople) + 1),
      backend::Source::server, stop));
  // Staff can belong to a school through "hoofdvestiging" or through the list "alleVestigingen",
  // so they take a second query.
  if (employees)
    answers.push_back(model.db().query(
        model.publishedQuery(kind).whereArrayContains(FieldPath("alleVestigingen"), schoolRef).limit(static_cast<std::int64_t>(kMaxLessonGroupPeople) + 1),
        backend::Source::server, stop));
  // Too many people is an error rather than a shortened list, in which someone would be missing
  // unnoticed. Each answer is measured on its own, before merging.
  for (const auto& answer : answers)
    if (answer.documents.size() > kMaxLessonGroupPeople)
      throw foundation::FileFailure(foundation::FileFailureCode::tooLarge, "more people than a list holds");
  model.ensureStillCurrent(school, level);
  // Keyed by id, so an employee found by both queries appears once.
  std::map<std::string, AdminManagedRecord> merged;
  for (const auto& answer : answers)
    for (const auto& document : answer.documents)
      if (document.exists()) merged.insert_or_assign(document.id(), AdminManagedRecord{document.id(), *document.data});
  std::vector<AdminManagedRecord> out;
  for (auto& [id, person] : merged)
    if (active(person)) out.push_back(std::move(person));
  // The map leaves the people in id order, hence the sort.
  sortByName(out);
  return out;
}

// The id stands in only when "naam" is missing or not text; an empty text is returned as it is.
std::string lessonGroupName(const AdminManagedRecord& record) {
  const auto* name = valueAt(record.data, "naam");
  return name && name->stringValue() ? *name->stringValue() : record.id;
}

std::string lessonGroupSchoolYear(const AdminManagedRecord& record) {
  const auto* year = valueAt(record.data, "schooljaar");
  return year && year->stringValue() ? *year->stringValue() : std::string();
}

std::optional<std::string> lessonGroupLoginCode(const AdminManagedRecord& record,
                                                std::chrono::system_clock::time_point now) {
  const auto* code = valueAt(record.data, "inlogcode");
  // Only an explicit false turns the code off; a record without the flag still has one. The status
  // is stricter: it must be exactly "publish", so a missing status gives no code.
  if (code && code->boolValue() == std::optional<bool>(false)) return std::nullopt;
  const auto* meta = valueAt(record.data, "_fl_meta_");
  const auto* status = meta ? meta->member("status") : nullptr;
  if (status == nullptr || status->stringValue() == nullptr || *status->stringValue() != "publish") return std::nullopt;
  // The code is worked out from the record's id and the given moment, not read from the record.
  return groups::access::accessCode(record.id, now);
}

bool lessonGroupMatches(const AdminManagedRecord& record, const std::string& query) {
  // Line breaks count as blanks here.
  std::string trimmed = query;
  std::replace(trimmed.begin(), trimmed.end(), '\n', ' ');
  std::replace(trimmed.begin(), trimmed.end(), '\r', ' ');
  // Through lessonGroupName, a group without a name can be found by its id.
  return adminQueryMatches(trimmed, {lessonGroupName(record), lessonGroupSchoolYear(record)});
}

bool lessonGroupSynced(const AdminManagedRecord& record) {
  const auto* origin = valueAt(record.data, "oorsprong");
  return origin && origin->stringValue() && (*origin->stringValue() == "eduv" || *origin->stringValue() == "somtoday");
}

namespace {

// "  3A \n" has its first kept character at 2 and its last at 3, so 3 - 2 + 1 = 2 characters
// remain: "3A". Text of blanks only must return early, as substr would throw on npos.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// Counts as QString does, the unit the editor measures in: "é" is two bytes in UTF-8 but counts as
// 1, while a character outside the basic plane counts as 2.
std::size_t utf16Length(const std::string& text) { return static_cast<std::size_t>(QString::fromStdString(text).size()); }

// The members of kind `collection` as references, in the given order.
// Only the added ones (not among `stored`, the record's references) are
// noted in `added` for the transaction's checks: a member who has left
// since being added keeps the group saveable.
DocumentValue references(NativeAdminModel& model, const std::vector<std::string>& ids, const char* collection,
                         const DocumentValue* stored,
                         std::vector<std::pair<backend::DocumentReference, std::string>>& added) {
  if (ids.size() > 1000) throw unavailable("a lesson group holds at most 1,000 people of a kind");
  // A set drops repeats, so ids a, b, a give a size of 2 against 3 and are refused.
  if (std::set<std::string>(ids.begin(), ids.end()).size() != ids.size()) throw unavailable("a member repeats");
  const std::string prefix = std::string(collection) + "/";
  std::set<std::string> existing;
  if (stored != nullptr && stored->arrayValue() != nullptr) {
    // Stored entries that are not references are passed over, but a reference to another database,
    // or one without a valid id under `collection`, stops the save.
    for (const auto& entry : *stored->arrayValue()) {
      const auto* reference = entry.referenceValue();
      if (reference == nullptr) continue;
      const std::string id = reference->path.starts_with(prefix) ? reference->path.substr(prefix.size()) : std::string();
      if (reference->database != model.db().name() || !isDocumentID(id))
        throw unavailable("a stored member is not a person of this tenant");
      existing.insert(id);
    }
  }
  DocumentValue::Array list;
  // With a and b stored and b and c asked for, the list becomes b, c and only c is noted as added;
  // a disappears simply by not being listed.
  for (const auto& id : ids) {
    if (!isDocumentID(id)) throw unavailable("a member id is not a safe identifier");
    backend::DocumentReference reference{model.db().name(), prefix + id};
    // Has to come before the next line, which moves the reference away.
    if (!existing.contains(id)) added.emplace_back(reference, collection);
    list.push_back(DocumentValue(std::move(reference)));
  }
  return DocumentValue(std::move(list));
}

}  // namespace

void saveLessonGroup(NativeAdminModel& model, const AdminManagedRecord& record, const LessonGroupValues& values,
                     bool remove, std::stop_token stop) {
  const AccessLevel level = model.lessonGroupLevel();
  const std::string school = model.schoolID();
  requireAdministeredSchool(model, school);
  if (!isDocumentID(record.id)) throw unavailable("the lesson group id is not a safe identifier");
  const bool creating = record.data.empty();
  LessonGroupWriteRequest request;
  request.schoolID = school;
  request.groupID = record.id;
  // The record as the caller read it, not a fresh copy, goes along with the request.
  request.expectedRecord = record.data;
  request.isDeletion = remove;
  // Deletion comes first in the choice, so `remove` with an empty record still asks for the
  // "delete" permission.
  request.permissionAction = remove ? "delete" : creating ? "create" : "update";
  // Checked for a deletion too, so the caller must always pass one of the two statuses.
  if (values.status != "publish" && values.status != "draft") throw unavailable("not a status of a lesson group");
  request.metaStatus = values.status;
  // A deletion skips all field checks and leaves groupFields and memberRefs empty.
  if (!remove) {
    if (lessonGroupSynced(record) && (values.name || values.schoolYear || values.teachers || values.students))
      throw unavailable("a synced lesson group takes only its order, login code and status");
    if (creating && (!values.name || !values.schoolYear || !values.teachers || !values.students))
      throw unavailable("a new lesson group needs a name, a school year and its members");
    auto& fields = request.groupFields;
    if (values.name) {
      const std::string name = trimmed(*values.name);
      // Emptiness is judged on the trimmed name, which is also what is stored, but the limit of
      // 500 applies to the text as given, blanks included.
      if (name.empty() || utf16Length(*values.name) > 500) throw unavailable("the name is empty or too long");
      fields["naam"] = DocumentValue(name);
    }
    if (values.schoolYear) {
      const std::string year = trimmed(*values.schoolYear);
      // The minimum applies after trimming, the maximum before it: "2024/25" padded with blanks to
      // 9 characters is still refused.
      if (utf16Length(year) < 9 || utf16Length(*values.schoolYear) > 100) throw unavailable("not a school year");
      fields["schooljaar"] = DocumentValue(year);
    }
    if (values.order < 0 || values.order > 1'000'000) throw unavailable("the order lies outside 0 to 1,000,000");
    fields["order"] = DocumentValue(values.order);
    fields["inlogcode"] = DocumentValue(values.loginCode);
    if (values.teachers) {
      if (values.teachers->empty()) throw unavailable("a lesson group needs a teacher");
      fields["medewerkers"] =
          references(model, *values.teachers, "medewerkers", valueAt(record.data, "medewerkers"), request.memberRefs);
    }
    if (values.students)
      fields["leerlingen"] =
          references(model, *values.students, "leerlingen", valueAt(record.data, "leerlingen"), request.memberRefs);
    // Teachers and students share this list, so the limit covers both together: 100 added teachers
    // and 301 added students are refused. In a new group every member counts as added, which makes
    // this limit tighter than the 1,000 per kind in references().
    if (request.memberRefs.size() > kMaxAddedLessonGroupMembers)
      throw unavailable("at most 400 members are added to a lesson group at once");
  }
  // Access and the teacher's context are asked for only after the values have passed, right before
  // the write that uses them.
  model.ensureAccess(level);
  request.teacherAccess = ownTeacherFor(model, school, stop);
  model.writeLessonGroup(request, stop);
  // Runs after the write: an exception here skips the notice but does not undo what was written.
  model.ensureStillCurrent(school, level);
  model.setNotice(model.adminText("ADMIN.CHANGES_SAVED"));
}

}  // namespace corvane::app::admin
