#pragma once

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "admin/values/ai_policy.h"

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

// The levels of a load a screen offers: the tenant only when
// `tenantOffered` (board and platform administrators), the rest in order.
std::vector<NativeAiPolicyTarget> offeredPolicyTargets(std::vector<NativeAiPolicyTarget> loaded, bool tenantOffered);

// The level of id `id` among `targets`; none when absent.
const NativeAiPolicyTarget* findPolicyTarget(const std::vector<NativeAiPolicyTarget>& targets,
                                             const std::optional<std::string>& id);

// The level a screen shows after a load: `current` while it is among
// `targets`, else the first tenant, else the first school; none without
// any of them.
std::optional<std::string> policyTargetAfterLoad(const std::vector<NativeAiPolicyTarget>& targets,
                                                 const std::optional<std::string>& current);

}  // namespace corvane::app::admin
