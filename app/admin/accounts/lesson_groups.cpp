#include "admin/accounts/lesson_groups.h"

#include <algorithm>

#include "admin/model/native_admin_model.h"
#include "admin/values/admin_values.h"
#include "corvane/backend/query.h"
#include "groups/group_policy.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentValue;
using backend::FieldPath;

const DocumentValue* field(const backend::DocumentData& data, const char* key) {
  const auto it = data.find(key);
  return it == data.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<AdminManagedRecord> loadLessonGroups(NativeAdminModel& model, std::stop_token stop) {
  model.ensureAccess();
  const std::string school = model.schoolID();
  const auto schools = model.schools();
  if (school.empty() || std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == school; }))
    throw unavailable("no school of this administrator is selected");
  const auto query = backend::Query(backend::CollectionPath("lesgroepen"))
                         .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
                         .whereEqualTo("_fl_meta_.locale", DocumentValue(model.tenantKey()))
                         .whereEqualTo("_fl_meta_.schema", DocumentValue("lesgroepen"))
                         .whereEqualTo("school", DocumentValue(backend::DocumentReference{model.db().name(), "scholen/" + school}))
                         .orderBy(FieldPath("order"));
  const auto found = model.db().query(query, backend::Source::server, stop);
  model.ensureStillCurrent(school);
  std::vector<AdminManagedRecord> records;
  for (const auto& document : found.documents)
    if (document.exists()) records.push_back(AdminManagedRecord{document.id(), *document.data});
  return records;
}

std::string lessonGroupName(const AdminManagedRecord& record) {
  const auto* name = field(record.data, "naam");
  return name && name->stringValue() ? *name->stringValue() : record.id;
}

std::string lessonGroupSchoolYear(const AdminManagedRecord& record) {
  const auto* year = field(record.data, "schooljaar");
  return year && year->stringValue() ? *year->stringValue() : std::string();
}

std::optional<std::string> lessonGroupLoginCode(const AdminManagedRecord& record,
                                                std::chrono::system_clock::time_point now) {
  const auto* code = field(record.data, "inlogcode");
  if (code && code->boolValue() == std::optional<bool>(false)) return std::nullopt;
  const auto* meta = field(record.data, "_fl_meta_");
  const auto* status = meta ? meta->member("status") : nullptr;
  if (status == nullptr || status->stringValue() == nullptr || *status->stringValue() != "publish") return std::nullopt;
  return groups::access::accessCode(record.id, now);
}

bool lessonGroupMatches(const AdminManagedRecord& record, const std::string& query) {
  // Line breaks count as blanks here.
  std::string trimmed = query;
  std::replace(trimmed.begin(), trimmed.end(), '\n', ' ');
  std::replace(trimmed.begin(), trimmed.end(), '\r', ' ');
  return adminQueryMatches(trimmed, {lessonGroupName(record), lessonGroupSchoolYear(record)});
}

}  // namespace corvane::app::admin
