/*
 * Decides from roles, profile and permission record what the user may do with groups. Each right
 * looks up the scope flags of one schema and action and tests which of them are set; deleting home
 * groups also takes an administrator role, and editing a lesson group may depend on its creator. A
 * missing level, flag or profile grants nothing.
 */
#include "groups/group_rights.h"
#include "groups/record_fields.h"

#include <algorithm>

namespace corvane::groups {
namespace {

bool hasRole(const std::vector<std::string>& roles, std::string_view role) {
  return std::find(roles.begin(), roles.end(), role) != roles.end();
}

// A flag stored as the text "true" or the number 1 does not count.
bool flag(const Record& scopes, std::string_view key) {
  const auto* value = member(scopes, key);
  return value != nullptr && value->boolValue() == true;
}

bool anyFlag(const Record& scopes, std::initializer_list<std::string_view> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view key) { return flag(scopes, key); });
}

}  // namespace

bool hasAdminRole(const std::vector<std::string>& roles) {
  return hasRole(roles, "admin") || hasRole(roles, "badmin") || hasRole(roles, "super");
}

// Administrators pass without a profile; staff need both the role and the profile flag.
bool isTeacher(const std::vector<std::string>& roles, const std::optional<Record>& profile) {
  if (hasAdminRole(roles)) return true;
  if (!hasRole(roles, "medewerker") || !profile) return false;
  const auto* docent = member(*profile, "isDocent");
  return docent != nullptr && docent->boolValue() == true;
}

bool canViewStudentHistory(const std::optional<Record>& permissions) {
  if (!permissions) return false;
  const auto* view = member(*permissions, "inzage");
  if (view == nullptr) return false;
  const auto* history = view->member("geschiedenisLeerling");
  return history != nullptr && history->boolValue() == true;
}

// Walks "tenant", schema, action and returns a copy of the last map. The empty record for a broken
// path makes every flag test false.
Record GroupRights::scopes(std::string_view schema, std::string_view action) const {
  if (!permissions) return {};
  const auto* tenant = member(*permissions, "tenant");
  if (tenant == nullptr || tenant->mapValue() == nullptr) return {};
  const auto* forSchema = tenant->member(schema);
  if (forSchema == nullptr || forSchema->mapValue() == nullptr) return {};
  const auto* forAction = forSchema->member(action);
  if (forAction == nullptr || forAction->mapValue() == nullptr) return {};
  return *forAction->mapValue();
}

bool GroupRights::canCreateLessonGroups() const {
  return anyFlag(scopes("lesgroepen", "create"),
                 {"alleRecords", "tenantRecords", "bestuurRecords", "schoolRecords", "eigenRecords"});
}

bool GroupRights::canDeleteLessonGroups() const {
  // Unlike creating, deleting is not granted by "bestuurRecords" or "schoolRecords".
  return anyFlag(scopes("lesgroepen", "delete"), {"alleRecords", "tenantRecords", "eigenRecords"});
}

bool GroupRights::canDeleteHomeGroups() const {
  return hasAdminRole(roles) && anyFlag(scopes("groepen", "delete"), {"alleRecords", "tenantRecords", "eigenRecords"});
}

bool GroupRights::canDelete(const GroupEntry& entry) const {
  return entry.group.kind == TeacherGroup::Kind::home ? canDeleteHomeGroups() : canDeleteLessonGroups();
}

bool GroupRights::canDeleteAll(const std::vector<GroupEntry>& entries) const {
  // True for an empty list, so a caller that needs a selection must check for one itself.
  return std::all_of(entries.begin(), entries.end(), [this](const GroupEntry& entry) { return canDelete(entry); });
}

bool GroupRights::canEditLessonGroup(const GroupEntry& entry) const {
  const Record update = scopes("lesgroepen", "update");
  // The wide scopes settle it without looking at the creator.
  if (flag(update, "alleRecords") || flag(update, "tenantRecords")) return true;
  if (!flag(update, "eigenRecords")) return false;
  const std::string creator = entry.createdBy();
  // createdBy() is empty when the record names no creator; without the first test such a group
  // would match an empty uid.
  return !creator.empty() && creator == uid;
}

}  // namespace corvane::groups
