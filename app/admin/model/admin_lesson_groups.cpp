// Lesson groups: the teacher's access and the one transaction that writes.
#include <algorithm>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/model/record_fields.h"

namespace corvane::app::admin {

using backend::DocumentPath;
using backend::DocumentReference;
using backend::Source;

namespace {

// A missing metadata map, a missing key and a value that is not a string all count as a mismatch,
// so callers reject an incomplete record with the same negated call as a wrong one.
bool metaIs(const DocumentData& data, std::string_view key, std::string_view expected) {
  const auto* meta = valueAt(data, "_fl_meta_");
  const auto* value = meta ? meta->member(key) : nullptr;
  return value && value->stringValue() && *value->stringValue() == expected;
}

// The path of a reference into `collection` of `database` with a safe id;
// none for anything else.
std::optional<DocumentPath> pathInto(const DocumentReference& reference, std::string_view database,
                                     std::string_view collection) {
  // The path alone does not say which database it belongs to. Without this test a reference into
  // another database would be read here under the same path.
  if (reference.database != database) return std::nullopt;
  const auto slash = reference.path.find('/');
  if (slash == std::string::npos || reference.path.substr(0, slash) != collection) return std::nullopt;
  const std::string id = reference.path.substr(slash + 1);
  if (!isDocumentID(id)) return std::nullopt;
  return DocumentPath(reference.path);
}

// Null in gives null out, so calls can be nested to walk down several levels: mapAt(mapAt(data,
// "tenant"), "lesgroepen") is null when either level is missing or is not a map.
const DocumentData* mapAt(const DocumentData* data, std::string_view key) {
  const auto* value = data ? valueAt(*data, key) : nullptr;
  return value ? value->mapValue() : nullptr;
}

}  // namespace

// Accepts a record only when all tests pass: published production metadata of this tenant, not
// switched off, marked as a teacher, and an email equal to the signed-in user's. It runs when the
// access is loaded and again on the copy read inside the write transaction, so a change between
// the two is noticed.
bool NativeAdminModel::isOwnTeacherRecord(const DocumentData& employee) const {
  const auto* meta = valueAt(employee, "_fl_meta_");
  if (meta == nullptr || meta->mapValue() == nullptr || meta->mapValue()->empty()) return false;
  if (!metaIs(employee, "locale", tenant_.tenant) || !metaIs(employee, "env", "production") ||
      !metaIs(employee, "schema", "medewerkers") || !metaIs(employee, "status", "publish")) {
    return false;
  }
  // Only an explicit false blocks here; a record without isActive passes. The isDocent test below
  // is stricter: it must be present and true.
  if (const auto* active = valueAt(employee, "isActive"); active && active->boolValue() == std::optional<bool>(false)) {
    return false;
  }
  const auto* teacher = valueAt(employee, "isDocent");
  if (teacher == nullptr || teacher->boolValue() != std::optional<bool>(true)) return false;
  const auto* email = valueAt(employee, "email");
  const std::string own = normalisedEmail(email && email->stringValue() ? *email->stringValue() : std::string());
  // Without this an employee record with no email would match a user with no email, because both
  // normalise to the empty string.
  if (own.empty()) return false;
  const auto user = services_.currentUser();
  return own == normalisedEmail(user && user->email ? *user->email : std::string());
}

// Joins the main school and the further schools in one set, so a school named in both appears
// once. A reference that pathInto refuses is dropped without failing the record; the caller then
// simply does not find that school.
std::set<std::string> NativeAdminModel::employeeSchoolIDs(const DocumentData& employee) const {
  std::vector<DocumentReference> references;
  if (const auto* main = valueAt(employee, "hoofdvestiging"); main && main->referenceValue()) {
    references.push_back(*main->referenceValue());
  }
  if (const auto* further = valueAt(employee, "alleVestigingen"); further && further->arrayValue()) {
    for (const auto& element : *further->arrayValue()) {
      if (element.referenceValue()) references.push_back(*element.referenceValue());
    }
  }
  std::set<std::string> ids;
  for (const auto& reference : references) {
    if (auto path = pathInto(reference, db().name(), "scholen")) ids.insert(path->id());
  }
  return ids;
}

namespace {

// None when the metadata, the field or its text is missing. In permissionAllowsRecord such a group
// can never count as the user's own, so only the wider grants still reach it.
std::optional<std::string> lessonGroupCreator(const DocumentData& data) {
  const auto* meta = valueAt(data, "_fl_meta_");
  const auto* createdBy = meta ? meta->member("createdBy") : nullptr;
  if (createdBy == nullptr || createdBy->stringValue() == nullptr) return std::nullopt;
  return *createdBy->stringValue();
}

}  // namespace

// Outside own-lesson mode the answer is yes without a look at the permissions. In that mode the
// role's map for the action decides, and a null record stands for a group still to be made, which
// counts as owned by the user. This answers from the permissions the session holds;
// writeLessonGroup decides again on the role it reads in its transaction.
bool NativeAdminModel::canManageLessonGroup(std::string_view action, const AdminManagedRecord* record) const {
  if (!ownLessonMode_) return true;
  static const DocumentData none;
  const DocumentData* scope = session_.permissions ? mapAt(mapAt(&*session_.permissions, "tenant"), "lesgroepen") : nullptr;
  scope = mapAt(scope, action);
  const std::optional<std::string> owner = record ? lessonGroupCreator(record->data) : std::optional<std::string>(uid_);
  // A missing scope becomes the empty map, in which no grant is true, so the answer is then no.
  return permissionAllowsRecord(scope ? *scope : none, uid_, owner);
}

// Without teacher access each group is visible. With it there are two ways in: the read scope
// allows the record and the teacher is a member or its creator, or the scope shares records and
// the teacher is a member. With only eigenRecords and gedeeldeRecords true, a colleague's group
// fails the first test and shows through the second if the teacher is listed in it.
bool NativeAdminModel::lessonGroupVisible(const DocumentData& data,
                                          const std::optional<TeacherLessonGroupAccess>& teacher) const {
  if (!teacher) return true;
  bool member = false;
  if (const auto* teachers = valueAt(data, "medewerkers"); teachers && teachers->arrayValue()) {
    for (const auto& entry : *teachers->arrayValue())
      if (const auto* reference = entry.referenceValue(); reference && *reference == teacher->employeeRef) member = true;
  }
  const auto creator = lessonGroupCreator(data);
  static const DocumentData none;
  const DocumentData* read = mapAt(&teacher->lessonGroupPermissions, "read");
  // Even alleRecords does not show all groups: the teacher must also be a member or the creator. A
  // false result here is final, and the shared route could not change it, since that needs
  // membership too.
  if (permissionAllowsRecord(read ? *read : none, uid_, creator)) return member || (creator && *creator == uid_);
  const auto* shared = read ? valueAt(*read, "gedeeldeRecords") : nullptr;
  return shared && shared->boolValue() == std::optional<bool>(true) && member;
}

// Follows a chain of reads: the profile's id leads to the employee record, the user id to the
// account in the global database, and the account's reference to the role in the tenant's
// database. A link that is missing or malformed throws, so a returned value is complete. Its two
// references are what writeLessonGroup uses to read the same records again.
TeacherLessonGroupAccess NativeAdminModel::teacherLessonGroupAccess(std::stop_token stop) {
  ensureAccess(false, false, true);
  const auto* id = session_.profile ? valueAt(*session_.profile, "id") : nullptr;
  if (id == nullptr || id->stringValue() == nullptr || !isDocumentID(*id->stringValue())) {
    throw unavailable("the profile names no employee record");
  }
  const DocumentPath employeePath("medewerkers/" + *id->stringValue());
  const auto employee = db().get(employeePath, Source::server, stop);
  if (!employee.exists() || !isOwnTeacherRecord(*employee.data)) throw unavailable("not the teacher's own record");
  // The user id becomes part of a document path on the next line, so it must first pass as a
  // single identifier.
  if (!isDocumentID(uid_)) throw unavailable("the user id is not a safe identifier");
  const auto account = global().get(DocumentPath("accounts/" + uid_), Source::server, stop);
  const auto* permissions = account.exists() ? valueAt(*account.data, "permissions") : nullptr;
  const auto* reference = permissions ? permissions->referenceValue() : nullptr;
  const auto slash = reference ? reference->path.find('/') : std::string::npos;
  if (reference == nullptr || slash == std::string::npos || reference->path.substr(0, slash) != "permissies" ||
      !isDocumentID(reference->path.substr(slash + 1))) {
    throw unavailable("the account names no role");
  }
  // Only the id is taken from the reference; the role itself is read from the tenant's database.
  const std::string roleID = reference->path.substr(slash + 1);
  const auto role = db().get(DocumentPath("permissies/" + roleID), Source::server, stop);
  const auto* lessonGroups = role.exists() ? mapAt(mapAt(&*role.data, "tenant"), "lesgroepen") : nullptr;
  if (lessonGroups == nullptr) throw unavailable("the role grants no lesson groups");
  // The guard runs a second time because access may have changed while the three reads were under
  // way.
  ensureAccess(false, false, true);
  return {DocumentReference{db().name(), employeePath.string()}, *employee.data, *lessonGroups,
          DocumentReference{db().name(), "permissies/" + roleID}};
}

// Creates, changes or deletes one lesson group. Identifiers and references are first turned into
// checked paths; then one transaction reads the school, the teacher's records, the group and the
// members, compares them with the request and writes last. A throw before that point leaves the
// group as it was. An empty expectedRecord asks for a new group, a filled one for a change or
// deletion.
void NativeAdminModel::writeLessonGroup(const LessonGroupWriteRequest& request, std::stop_token stop) {
  if (!isDocumentID(request.groupID) || !isDocumentID(request.schoolID)) {
    throw unavailable("the group or school identifier is not a safe identifier");
  }
  // Members and the teacher's records are read in this tenant's database
  // only, by references into their own collections.
  std::vector<std::pair<DocumentPath, std::string>> members;
  for (const auto& [reference, schema] : request.memberRefs) {
    if (schema != "medewerkers" && schema != "leerlingen") throw unavailable("a member of another collection");
    auto path = pathInto(reference, db().name(), schema);
    if (!path) throw unavailable("a member reference outside the tenant's people");
    // The schema stays with the path because the transaction needs it twice: for the metadata test
    // and to choose the fields that name the member's schools.
    members.emplace_back(std::move(*path), schema);
  }
  std::optional<DocumentPath> employeePath;
  std::optional<DocumentPath> permissionPath;
  if (request.teacherAccess) {
    employeePath = pathInto(request.teacherAccess->employeeRef, db().name(), "medewerkers");
    permissionPath = pathInto(request.teacherAccess->permissionRef, db().name(), "permissies");
    if (!employeePath || !permissionPath) throw unavailable("the teacher's records lie outside the tenant");
  }
  const DocumentReference schoolRef{db().name(), "scholen/" + request.schoolID};
  const DocumentPath groupPath("lesgroepen/" + request.groupID);
  // The mode is read once, so both guards inside the transaction ask for the same level.
  const AccessLevel level{false, false, ownLessonMode()};

  db().runTransaction(
      [&](backend::Transaction& transaction) {
        ensureAccess(level);
        // The user can switch schools while the write is being prepared; the request must still
        // belong to the school now selected.
        if (schoolID() != request.schoolID) throw unavailable("the selected school changed");
        const auto school = transaction.get(DocumentPath(schoolRef.path));
        if (!school.exists() || !metaIs(*school.data, "locale", tenant_.tenant) ||
            !metaIs(*school.data, "env", "production") || !metaIs(*school.data, "schema", "scholen") ||
            !metaIs(*school.data, "status", "publish")) {
          throw unavailable("the school is not a published school of this tenant");
        }
        // The teacher's rights are decided on the records as read here, not on the copies in the
        // request. A role or school taken away since the screen loaded therefore stops the write.
        if (request.teacherAccess) {
          const auto employee = transaction.get(*employeePath);
          if (!employee.exists() || !isOwnTeacherRecord(*employee.data) ||
              !employeeSchoolIDs(*employee.data).contains(request.schoolID)) {
            throw unavailable("the teacher does not teach at this school");
          }
          const auto permission = transaction.get(*permissionPath);
          const auto* scope = permission.exists()
                                  ? mapAt(mapAt(mapAt(&*permission.data, "tenant"), "lesgroepen"), request.permissionAction)
                                  : nullptr;
          if (scope == nullptr) throw unavailable("the role does not allow this on lesson groups");
          std::optional<std::string> owner;
          // A new group counts as owned by its maker. For an existing one the owner comes from
          // expectedRecord, which can be relied on because the comparison below requires it to
          // equal the stored group.
          if (request.expectedRecord.empty()) {
            owner = uid_;
          } else if (const auto* meta = valueAt(request.expectedRecord, "_fl_meta_")) {
            if (const auto* createdBy = meta->member("createdBy"); createdBy && createdBy->stringValue()) {
              owner = *createdBy->stringValue();
            }
          }
          if (!permissionAllowsRecord(*scope, uid_, owner)) throw unavailable("the role does not allow this record");
        }
        const auto group = transaction.get(groupPath);
        if (group.exists()) {
          // The request wants a new group, so a document already stored under this identifier must
          // not be overwritten.
          if (request.expectedRecord.empty()) throw unavailable("the identifier is taken");
          const DocumentData& data = *group.data;
          const auto* storedSchool = valueAt(data, "school");
          // The whole stored record must equal what the screen loaded. A change by someone else,
          // even in a field this request leaves alone, stops the write instead of being lost. The
          // status is not tested, so an unpublished group can still be changed or deleted.
          if (!(data == request.expectedRecord) || data.empty() || storedSchool == nullptr ||
              !(*storedSchool == DocumentValue(schoolRef)) || !metaIs(data, "locale", tenant_.tenant) ||
              !metaIs(data, "env", "production") || !metaIs(data, "schema", "lesgroepen")) {
            throw unavailable("the lesson group changed since the screen loaded it");
          }
        } else if (!request.expectedRecord.empty() || request.isDeletion) {
          // Also reached by a deletion with an empty expectedRecord. What gets past both branches
          // is either a new group on a free identifier or an existing group that has not changed.
          throw unavailable("the lesson group is gone");
        }
        // One unsuitable member fails the whole write. The members named in a request are checked
        // for a deletion as well.
        for (const auto& [path, schema] : members) {
          const auto member = transaction.get(path);
          if (!member.exists() || member.data->empty() || !metaIs(*member.data, "locale", tenant_.tenant) ||
              !metaIs(*member.data, "env", "production") || !metaIs(*member.data, "schema", schema) ||
              !metaIs(*member.data, "status", "publish")) {
            throw unavailable("a member is not a published person of this tenant");
          }
          if (const auto* active = valueAt(*member.data, "isActive");
              active && active->boolValue() == std::optional<bool>(false)) {
            throw unavailable("a member is not active");
          }
          // An employee has a main school and a list of further ones, while a member from
          // leerlingen has a single `school`. An employee with main school a and further schools b
          // and c passes for c; a member from leerlingen with school a does not.
          const bool employee = schema == "medewerkers";
          const auto main = referencedID(valueAt(*member.data, employee ? "hoofdvestiging" : "school"));
          const auto further =
              employee ? referencedIDs(valueAt(*member.data, "alleVestigingen")) : std::vector<std::string>{};
          if (!belongsToSchool(main, further, request.schoolID)) throw unavailable("a member of another school");
        }
        // Guard and selected school are tested again because the reads above take time. Nothing
        // has been written yet, so a throw here still changes nothing.
        ensureAccess(level);
        if (schoolID() != request.schoolID) throw unavailable("the selected school changed");
        if (request.isDeletion) {
          transaction.remove(groupPath);
          return;
        }
        std::optional<DocumentData> previous;
        if (group.exists()) {
          // The stored metadata carries createdBy and createdDate over. Without it the editor
          // would become the creator, and rights on own records would move with that.
          if (const auto* meta = valueAt(*group.data, "_fl_meta_"); meta && meta->mapValue()) previous = *meta->mapValue();
        }
        DocumentData meta = makeCmsMeta(previous, request.groupID, "lesgroepen", tenant_.tenant, uid_, request.metaStatus);
        // The modification time is renewed at each write. The creation time is set only when
        // makeCmsMeta brought none along, so an edit keeps the first one.
        meta["lastModifiedDate"] = DocumentValue::serverTimestamp();
        if (!meta.contains("createdDate")) meta["createdDate"] = DocumentValue::serverTimestamp();
        DocumentData fields = request.groupFields;
        // Assigned after the request's fields are copied, so metadata among those fields is
        // replaced and cannot set the creator or tenant.
        fields["_fl_meta_"] = DocumentValue(std::move(meta));
        if (group.exists()) {
          // The merge leaves stored fields that the request does not name in place, such as the
          // accounts.
          transaction.setMerge(groupPath, std::move(fields));
        } else {
          // These three are set for a new group only, and after the request's fields, so they win
          // over entries of the same name.
          fields["id"] = DocumentValue(request.groupID);
          fields["school"] = DocumentValue(schoolRef);
          fields["accounts"] = DocumentValue(DocumentValue::Array{});
          transaction.set(groupPath, std::move(fields));
        }
      },
      {}, stop);
}

}  // namespace corvane::app::admin
