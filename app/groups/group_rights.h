#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "groups/group_records.h"

// Who may see and change groups: pure functions of the signed-in user's
// roles, profile and permission record.
namespace corvane::groups {

// Any of "admin", "badmin", "super".
bool hasAdminRole(const std::vector<std::string>& roles);
// An administrator, or a staff member ("medewerker") whose profile says
// "isDocent" true.
bool isTeacher(const std::vector<std::string>& roles, const std::optional<Record>& profile);
// "inzage"."geschiedenisLeerling" is the Boolean true.
bool canViewStudentHistory(const std::optional<Record>& permissions);

// The user's rights as the permission record ("tenant" / schema / action /
// scope flags, each only when the Boolean true) gives them.
struct GroupRights {
  std::optional<Record> permissions;
  std::vector<std::string> roles;
  std::string uid;

  // The scope flags of one schema and action; empty when a level is missing.
  Record scopes(std::string_view schema, std::string_view action) const;
  bool canCreateLessonGroups() const;
  bool canDeleteLessonGroups() const;
  bool canDeleteHomeGroups() const;
  bool canDelete(const GroupEntry& entry) const;
  bool canDeleteAll(const std::vector<GroupEntry>& entries) const;
  // "alleRecords" or "tenantRecords", or "eigenRecords" for the creator.
  bool canEditLessonGroup(const GroupEntry& entry) const;
};

}  // namespace corvane::groups
