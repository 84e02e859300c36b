/*
 * Works out which AI features a level allows and converts between stored policies and the choices
 * on an edit form. policyLevels() lists the levels from the tenant down to the selected one, and
 * resolveFeatures() merges them in that order, where a block higher up cannot be lifted lower
 * down. readFeatureEdit() turns a stored policy into choices, and pendingFeaturePolicy() turns the
 * choices back into a policy to store. The desktop flags at the end are separate: they are read
 * from and written to the limits data.
 */
#include "admin/access/ai_features.h"

#include "admin/access/json_members.h"
#include "admin/policy/ai_policy_operations.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Returns a pointer into `targets`, valid only as long as that vector is unchanged, or null when
// no target has the scope.
const NativeAiPolicyTarget* firstOf(const std::vector<NativeAiPolicyTarget>& targets, std::string_view scope) {
  for (const auto& target : targets)
    if (target.scope == scope) return &target;
  return nullptr;
}

}  // namespace

// A feature that no level mentions is allowed, and source() names the tenant for it.
bool FeatureResolution::isAllowed(std::string_view key) const {
  const auto it = allowed.find(key);
  return it == allowed.end() || it->second;
}

std::string FeatureResolution::source(std::string_view key) const {
  const auto it = sources.find(key);
  return it == sources.end() ? std::string("tenant") : it->second;
}

// Must be called from the highest level down. A block is final and keeps the scope that set it
// first, while an allow passes to the lowest level that repeats it. With tenant true, school false
// and groep true, the feature stays blocked with source "school". Values that are not booleans are
// skipped.
void mergeFeatureLevel(FeatureResolution& resolution, const JSONValue* map, const std::string& scope) {
  if (map == nullptr || !map->isObject()) return;
  for (const auto& [key, value] : *map->objectValue()) {
    if (!value.isBool()) continue;
    const auto it = resolution.allowed.find(key);
    const bool blocked = it != resolution.allowed.end() && !it->second;
    if (!*value.boolValue()) {
      if (!blocked) resolution.sources[key] = scope;
      resolution.allowed[key] = false;
    } else if (!blocked) {
      resolution.allowed[key] = true;
      resolution.sources[key] = scope;
    }
  }
}

FeatureResolution resolveFeatures(const std::vector<FeatureLevel>& levels, std::string_view role) {
  FeatureResolution resolution;
  const std::string_view own = role == "leerling" ? "leerlingFeatures" : "medewerkerFeatures";
  for (const auto& level : levels) {
    // Closed mode is merged before the level's own maps. As a block is final, a true for the same
    // feature in those maps no longer has effect.
    if (level.policy.isObject() && level.policy.flag("geslotenModus") == std::optional<bool>(true)) {
      JSONValue closed = JSONValue::object();
      for (const auto key : closedModeFeatures) closed[key] = false;
      mergeFeatureLevel(resolution, &closed, level.scope);
    }
    mergeFeatureLevel(resolution, mapMember(level.policy, "features"), level.scope);
    mergeFeatureLevel(resolution, mapMember(level.policy, own), level.scope);
  }
  return resolution;
}

std::vector<FeatureLevel> policyLevels(const std::vector<NativeAiPolicyTarget>& targets,
                                       const NativeAiPolicyTarget& selected,
                                       const std::optional<AiPolicy>& pendingForSelected) {
  std::vector<const NativeAiPolicyTarget*> chain;
  if (const auto* tenant = firstOf(targets, "tenant")) chain.push_back(tenant);
  if (selected.scope == "groep" || selected.scope == "leerling")
    if (const auto* school = firstOf(targets, "school")) chain.push_back(school);
  if (selected.scope == "leerling") {
    // A student's home group is found through the reference in the student's own data. Without a
    // reference or a matching group, that level is simply left out.
    const std::string home = referencedID(selected.data, "stamgroep");
    if (!home.empty())
      for (const auto& target : targets)
        if (target.scope == "groep" && target.sourceID == home) {
          chain.push_back(&target);
          break;
        }
  }
  if (selected.scope != "tenant") chain.push_back(&selected);
  // Makes sure the selected level is last. A tenant already found above has the same id and is not
  // added twice; a selected tenant missing from `targets` is added here.
  if (chain.empty() || chain.back()->id() != selected.id()) chain.push_back(&selected);
  std::vector<FeatureLevel> levels;
  for (const auto* target : chain) levels.push_back({target->scope, target->normalizedPolicy()});
  // With a pending policy the last level takes it in place of the stored one. Without it that
  // level is removed, leaving only the levels above, so for a selected tenant the result is empty.
  if (pendingForSelected)
    levels.back().policy = *pendingForSelected;
  else
    levels.pop_back();
  return levels;
}

template <std::size_t N>
FeatureChoices featureChoices(const JSONValue* stored, const std::array<Feature, N>& features, bool atTenant) {
  FeatureChoices choices;
  for (const auto& feature : features) {
    const JSONValue* value = stored && stored->isObject() ? stored->member(feature.key) : nullptr;
    // Where nothing is stored, the tenant shows "allow", because there is no higher level to
    // inherit from.
    std::string choice = atTenant ? "allow" : "inherit";
    if (value && value->isBool()) choice = *value->boolValue() ? "allow" : "block";
    choices.emplace(std::string(feature.key), std::move(choice));
  }
  return choices;
}

template <std::size_t N>
JSONValue storedFeatureValues(const FeatureChoices& choices, const std::array<Feature, N>& features, bool atTenant) {
  JSONValue stored = JSONValue::object();
  for (const auto& feature : features) {
    const auto it = choices.find(feature.key);
    const std::string_view choice = it == choices.end() ? std::string_view("inherit") : std::string_view(it->second);
    // Below the tenant "inherit" writes no key at all, while the tenant writes true. With one
    // feature on block and one on inherit, a group stores a single false and the tenant stores a
    // false and a true.
    if (choice == "allow")
      stored[feature.key] = true;
    else if (choice == "block")
      stored[feature.key] = false;
    else if (atTenant)
      stored[feature.key] = true;
  }
  return stored;
}

// The template bodies are in this source file, so a call from elsewhere with another array length
// needs its own line here, or it does not link.
template FeatureChoices featureChoices(const JSONValue*, const std::array<Feature, 9>&, bool);
template FeatureChoices featureChoices(const JSONValue*, const std::array<Feature, 3>&, bool);
template JSONValue storedFeatureValues(const FeatureChoices&, const std::array<Feature, 9>&, bool);
template JSONValue storedFeatureValues(const FeatureChoices&, const std::array<Feature, 3>&, bool);

FeatureEdit readFeatureEdit(const std::vector<NativeAiPolicyTarget>& targets, const NativeAiPolicyTarget& selected) {
  const bool atTenant = selected.scope == "tenant";
  const AiPolicy policy = selected.normalizedPolicy();
  FeatureEdit edit;
  edit.employee = featureChoices(mapMember(policy, "medewerkerFeatures"), employeeFeatures, atTenant);
  JSONValue students = JSONValue::object();
  // The order matters: leerlingFeatures is read last and replaces a value for the same key from
  // features.
  for (const char* source : {"features", "leerlingFeatures"})
    if (const JSONValue* map = mapMember(policy, source))
      for (const auto& [key, value] : *map->objectValue()) students[key] = value;
  edit.student = featureChoices(&students, studentFeatures, atTenant);
  if (!atTenant) {
    const auto above = resolveFeatures(policyLevels(targets, selected, std::nullopt), "leerling");
    for (auto& [key, choice] : edit.student) {
      const auto it = above.allowed.find(key);
      // An allow cannot lift a block from above, so it is shown as "inherit" rather than as a
      // choice without effect.
      if (choice == "allow" && it != above.allowed.end() && !it->second) choice = "inherit";
    }
  }
  return edit;
}

AiPolicy pendingFeaturePolicy(const NativeAiPolicyTarget& selected, const FeatureEdit& edit) {
  const bool atTenant = selected.scope == "tenant";
  AiPolicy policy = selected.aiPolicy();
  JSONValue students = JSONValue::object();
  if (const JSONValue* stored = mapMember(policy, "leerlingFeatures"))
    for (const auto& [key, value] : *stored->objectValue()) {
      // Student keys that the form does not list are carried over, so saving does not erase
      // settings the user could not see.
      bool listed = false;
      for (const auto& feature : studentFeatures) listed = listed || feature.key == key;
      if (!listed) students[key] = value;
    }
  const JSONValue chosen = storedFeatureValues(edit.student, studentFeatures, atTenant);
  for (const auto& [key, value] : *chosen.objectValue()) students[key] = value;
  auto& members = *policy.mutableObject();
  // The student choices are stored under leerlingFeatures alone. A features map left behind would
  // still be merged by resolveFeatures() and could keep blocking what was just allowed.
  members.erase("features");
  if (students.objectValue()->empty())
    members.erase("leerlingFeatures");
  else
    members.set("leerlingFeatures", std::move(students));
  const JSONValue employees = storedFeatureValues(edit.employee, employeeFeatures, atTenant);
  // Employee choices are stored at the tenant only; at a lower level an existing map is removed.
  if (atTenant && !employees.objectValue()->empty())
    members.set("medewerkerFeatures", employees);
  else
    members.erase("medewerkerFeatures");
  return policy;
}

DesktopFlags desktopFlagsFromLimits(const JSONValue* limitsData) {
  auto stored = [&](std::string_view key) -> std::optional<bool> {
    if (limitsData == nullptr || !limitsData->isObject()) return std::nullopt;
    const JSONValue* value = limitsData->member(key);
    // A stored value that is not a boolean counts as absent, so the default applies and not false.
    return value && value->isBool() ? value->boolValue() : std::nullopt;
  };
  DesktopFlags flags;
  flags["lokaleCommandosToegestaan"] = stored("lokaleCommandosToegestaan").value_or(true);
  flags["lokaleCommandosAutomatischToegestaan"] = stored("lokaleCommandosAutomatischToegestaan").value_or(true);
  flags["offlineModusToegestaan"] = stored("offlineModusToegestaan").value_or(true);
  // Follows the commands flag when it has no value of its own, so that flag must be filled in
  // first. If only lokaleCommandosToegestaan is stored, as false, this one becomes false too.
  flags["lokaleOfficePythonToegestaan"] =
      stored("lokaleOfficePythonToegestaan").value_or(flags["lokaleCommandosToegestaan"]);
  return flags;
}

JSONValue desktopFlagsToSave(const DesktopFlags& flags) {
  auto value = [&](std::string_view key) {
    const auto it = flags.find(key);
    return it == flags.end() ? true : it->second;
  };
  const bool commands = value("lokaleCommandosToegestaan");
  return JSONValue::object({{"lokaleCommandosToegestaan", commands},
                            {"lokaleCommandosAutomatischToegestaan", commands && value("lokaleCommandosAutomatischToegestaan")},
                            {"lokaleOfficePythonToegestaan", value("lokaleOfficePythonToegestaan")},
                            {"offlineModusToegestaan", value("offlineModusToegestaan")}});
}

}  // namespace corvane::app::admin
