#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/backend/document_value.h"

namespace corvane::app::session {

using Record = backend::DocumentData;

// The school context loaded at sign-in; record contents as the database
// delivers them.
struct SchoolSession {
  Record tenant;
  std::optional<Record> account;
  std::optional<Record> permissions;
  std::optional<Record> profile;  // with "id" = the profile's document id
  std::optional<std::string> schoolID;
  std::vector<std::string> allSchoolIDs;  // employees: main school first
  std::optional<Record> school;
  std::vector<Record> groups;  // each with "id" = its document id
  std::vector<std::string> memberGroupIDs;
  std::vector<std::string> lessonGroupIDs;
  std::vector<Record> subjects;

  // The account's "displayName" when it is a text.
  std::optional<std::string> displayName() const;
};

// The role's permissions hold a map under "tenant" -> "lesgroepen": the role
// lets its teachers manage lesson groups.
bool grantsLessonGroups(const std::optional<Record>& permissions);

}  // namespace corvane::app::session
