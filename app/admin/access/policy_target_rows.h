#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <string>
#include <vector>

namespace corvane::app::admin {

// The rows of the level picker the access and features screens share:
// first the environment and the schools, then the groups, then the
// students, each section headed, the last two narrowed by a search.

// One level as a screen offers it.
struct PolicyTargetEntry {
  std::string id;     // scope ":" source id
  std::string title;  // the record's title
  std::string scope;  // "tenant", "school", "groep" or "leerling"
  bool marked = false;
};

// The search text with spaces and tabs taken off both ends (line breaks
// stay).
QString policyTargetQuery(const QString& typed);

// The picker's rows, in order: {"header": true, "title"} before each
// section, then {"header": false, "id", "title", "scope", "marked"} per
// level. The first section ("ADMIN.POLICY_COMMON.ENVIRONMENT" when
// `includeTenant`, else "...SCHOOL") holds the environment (titled with
// the environment's text, not its record's) and the schools, whatever the
// search; the groups ("...GROUPS") and students ("...STUDENTS") whose
// title holds the search, case ignored, accents not; an empty section of
// those two is left out. Only groups and students carry a mark; other
// scopes are not listed.
QVariantList policyTargetRows(const std::vector<PolicyTargetEntry>& targets, const QString& typed, bool includeTenant,
                              const std::function<QString(const char*)>& text);

}  // namespace corvane::app::admin
