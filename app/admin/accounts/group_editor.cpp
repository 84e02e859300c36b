/*
 * Turns a table row into the values of the group editor, prepares a new group, and writes either
 * one to the "groepen" collection. An empty id marks a group as new throughout, and saveGroup
 * branches on it. Its checks on the values come first, then ensureAccess, and only then the
 * database; a stored group is also read back and checked before it is merged. Failed checks leave
 * by an exception, so the notice at the end is set only when each step before it has returned.
 */
#include "admin/accounts/group_editor.h"

#include <algorithm>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/people/person_record_writes.h"
#include "admin/values/admin_text.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/core/uuid.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;

// The staff list of a group made by the signed-in employee: that
// employee's record, when the session has one.
DocumentValue ownStaff(const NativeAdminModel& model) {
  // Stays empty when there is no profile, or when its "id" is absent, not text or not a document
  // id. The caller then stores an empty list.
  DocumentValue::Array staff;
  const auto& profile = model.session().profile;
  if (profile) {
    const auto found = profile->find("id");
    if (found != profile->end() && found->second.stringValue() != nullptr && isDocumentID(*found->second.stringValue()))
      staff.emplace_back(DocumentReference{model.db().name(), "medewerkers/" + *found->second.stringValue()});
  }
  return DocumentValue(std::move(staff));
}

}  // namespace

AdminGroup groupFromRow(const AdminGroupRow& row) {
  AdminGroup group;
  group.id = row.record.id;
  group.name = groupRowName(row);
  group.schoolYear = groupRowSchoolYear(row);
  const auto school = row.record.data.find("school");
  // A missing or unreadable reference becomes an empty id. That differs from the id of a selected
  // school, so saveGroup refuses such a group.
  group.schoolID = school != row.record.data.end() ? referencedID(&school->second).value_or(std::string()) : std::string();
  group.published = groupRowPublished(row);
  group.order = groupRowOrder(row);
  group.studentCount = row.studentCount;
  return group;
}

AdminGroup newGroup(const std::string& schoolID, const std::string& schoolYear) {
  AdminGroup group;
  group.schoolID = schoolID;
  group.schoolYear = schoolYear;
  group.published = true;
  return group;
}

std::int64_t nextGroupOrder(const std::vector<AdminGroupRow>& rows) {
  if (rows.empty()) return 0;
  // Starts from the first row and not from 0, so negative orders count too: orders 4, 9 and 2 give
  // 10, and a lone -3 gives -2.
  std::int64_t largest = groupRowOrder(rows.front());
  for (const auto& row : rows) largest = std::max(largest, groupRowOrder(row));
  return largest + 1;
}

bool groupIsValid(const AdminGroup& group) {
  // "2025/2026" has 9 characters and passes; "2025/26" has 7 and does not. Surrounding white space
  // does not count towards either value.
  return !trimmedWhitespace(group.name).empty() && graphemeCount(trimmedWhitespace(group.schoolYear)) > 8;
}

void saveGroup(NativeAdminModel& model, const AdminGroup& group, std::int64_t newOrder, std::stop_token stop) {
  if (!groupIsValid(group)) throw unavailable("a group needs a name and a school year");
  // Read once: the checks, the stored reference and both later ensureStillCurrent calls all use
  // this one value, even if the selection changes meanwhile.
  const std::string school = model.schoolID();
  const auto schools = model.schools();
  if (group.schoolID != school || !isDocumentID(school) ||
      std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == school; }))
    throw unavailable("the group's school is not the selected school");
  if (!group.id.empty() && !isDocumentID(group.id)) throw unavailable("not a record id");
  // Only a stored group's own order is checked, since a new group is written with `newOrder` and
  // its `order` is ignored.
  if (!group.id.empty() && (group.order < 0 || group.order > 100000))
    throw unavailable("the order is a whole number of 0 to 100000");
  model.ensureAccess();

  const bool fresh = group.id.empty();
  const std::string id = fresh ? core::UuidSource::random().next() : group.id;
  const DocumentPath path("groepen/" + id);
  const DocumentReference schoolRef{model.db().name(), "scholen/" + school};
  DocumentData values{{"id", DocumentValue(id)},
                      {"naam", DocumentValue(trimmedWhitespace(group.name))},
                      {"schooljaar", DocumentValue(trimmedWhitespace(group.schoolYear))},
                      {"order", DocumentValue(fresh ? newOrder : group.order)},
                      {"school", DocumentValue(schoolRef)}};
  if (fresh) {
    // Only a new group writes its student list. A stored group's values leave the key out, so the
    // merge does not replace the students.
    values["leerlingen"] = DocumentValue(DocumentValue::Array{});
    values["medewerkers"] = ownStaff(model);
    model.createRecord(path, "groepen", std::move(values), "publish", stop);
  } else {
    // Read from the server and not from a cache, because the checks and the merge below rest on
    // what is stored now.
    const auto stored = model.db().get(path, backend::Source::server, stop);
    model.ensureStillCurrent(school);
    const auto* storedSchool = stored.exists() ? stored.get(FieldPath("school")) : nullptr;
    // The stored record itself must name this tenant, this collection and this school; the id
    // alone proves none of these. The existence test comes first, so the other fields are looked
    // at only for a real record.
    if (!stored.exists() || storedMetaText(stored, "locale") != model.tenantKey() || storedMetaText(stored, "schema") != "groepen" ||
        storedSchool == nullptr || storedSchool->referenceValue() == nullptr || !(*storedSchool->referenceValue() == schoolRef))
      throw unavailable("the record is no group of the selected school");
    const auto* staff = stored.get(FieldPath("medewerkers"));
    // The staff list joins the values only when the stored one is missing, not a list or empty.
    // Otherwise the key stays out and the existing staff is left alone.
    if (staff == nullptr || staff->arrayValue() == nullptr || staff->arrayValue()->empty())
      values["medewerkers"] = ownStaff(model);
    mergeWrite(model, path, "groepen", *stored.data, std::move(values), group.published ? "publish" : "draft", {}, stop);
  }
  model.ensureStillCurrent(school);
  model.setNotice(model.adminText("ADMIN.CHANGES_SAVED"));
}

}  // namespace corvane::app::admin
