/*
 * Prepares the policy levels for the picker and settles which one is selected. The functions keep
 * no state: one filters a load, one chooses the selection from the resulting levels, and one
 * builds the flat list of headers and rows to show.
 */
#include "admin/access/policy_target_rows.h"

#include <QVariantMap>

namespace corvane::app::admin {

namespace {

// Tab is a control character, not a space separator, so it needs a test of its own; the category
// also takes in the no-break space.
bool isQueryBlank(QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; }

}  // namespace

// "  gr 7 " has start 2 and end 6 and gives "gr 7"; blanks alone give an empty text, which
// policyTargetRows treats as no search.
QString policyTargetQuery(const QString& typed) {
  qsizetype start = 0;
  qsizetype end = typed.size();
  while (start < end && isQueryBlank(typed.at(start))) ++start;
  while (end > start && isQueryBlank(typed.at(end - 1))) --end;
  return typed.mid(start, end - start);
}

QVariantList policyTargetRows(const std::vector<PolicyTargetEntry>& targets, const QString& typed, bool includeTenant,
                              const std::function<QString(const char*)>& text) {
  const QString query = policyTargetQuery(typed);
  const auto row = [&](const PolicyTargetEntry& target) {
    const bool person = target.scope == "groep" || target.scope == "leerling";
    return QVariantMap{{"header", false},
                       {"id", QString::fromStdString(target.id)},
                       {"title", target.scope == "tenant" ? text("ADMIN.POLICY_COMMON.ENVIRONMENT")
                                                           : QString::fromStdString(target.title)},
                       {"scope", QString::fromStdString(target.scope)},
                       {"marked", person && target.marked}};
  };
  // This header is added even when no tenant or school follows.
  QVariantList out{QVariantMap{
      {"header", true},
      {"title", text(includeTenant ? "ADMIN.POLICY_COMMON.ENVIRONMENT" : "ADMIN.POLICY_COMMON.SCHOOL")}}};
  for (const auto& target : targets)
    if (target.scope == "tenant" || target.scope == "school") out.push_back(row(target));
  for (const auto& [scope, header] : {std::pair{"groep", "ADMIN.POLICY_COMMON.GROUPS"},
                                      std::pair{"leerling", "ADMIN.POLICY_COMMON.STUDENTS"}}) {
    // Matches are gathered first, so the header is added only once there is a row to go under it.
    QVariantList section;
    for (const auto& target : targets)
      if (target.scope == scope &&
          (query.isEmpty() || QString::fromStdString(target.title).contains(query, Qt::CaseInsensitive)))
        section.push_back(row(target));
    if (section.isEmpty()) continue;
    out.push_back(QVariantMap{{"header", true}, {"title", text(header)}});
    out.append(section);
  }
  return out;
}

std::vector<NativeAiPolicyTarget> offeredPolicyTargets(std::vector<NativeAiPolicyTarget> loaded, bool tenantOffered) {
  if (!tenantOffered)
    std::erase_if(loaded, [](const NativeAiPolicyTarget& target) { return target.scope == "tenant"; });
  return loaded;
}

// The result points into `targets` and is valid only while that vector lives unchanged.
const NativeAiPolicyTarget* findPolicyTarget(const std::vector<NativeAiPolicyTarget>& targets,
                                             const std::optional<std::string>& id) {
  if (!id) return nullptr;
  for (const auto& target : targets)
    if (target.id() == *id) return &target;
  return nullptr;
}

std::optional<std::string> policyTargetAfterLoad(const std::vector<NativeAiPolicyTarget>& targets,
                                                 const std::optional<std::string>& current) {
  if (findPolicyTarget(targets, current) != nullptr) return current;
  // The scope is the outer loop, so a tenant listed after a school still wins. Groups and students
  // are kept as the current choice but not picked here.
  for (const char* scope : {"tenant", "school"})
    for (const auto& target : targets)
      if (target.scope == scope) return target.id();
  return std::nullopt;
}

}  // namespace corvane::app::admin
