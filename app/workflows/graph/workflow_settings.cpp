/*
 * Moves a workflow's settings between the document and an editable copy, and works out the rows
 * the pickers show. Loading normalises what it reads, and applying writes the values back under
 * the rules that tie some of them together. Governance is the involved part: it is rebuilt from
 * the stored object, the offered scopes and the signer, in that order of preference. The free
 * functions below keep no state and return new lists, adding a current value that the offered
 * choices lack.
 */
#include "workflows/graph/workflow_settings.h"

#include <algorithm>
#include <cctype>

#include "workflows/graph/workflow_graph.h"

namespace corvane::workflows {

using core::JSONObject;
using core::JSONValue;

namespace {

constexpr const char* kPersonal = "personal";
constexpr const char* kSchool = "school";

// Null stands for no object, no such entry or an entry that is not text; empty text still gives a
// pointer. The pointer leads into the object passed in, so it must not outlive it.
const std::string* textEntry(const std::optional<JSONObject>& object, std::string_view key) {
  if (!object) return nullptr;
  const JSONValue* value = object->find(key);
  return value != nullptr ? value->stringValue() : nullptr;
}

// Missing, non-text and empty entries all come back empty, so callers need one test before falling
// back.
std::string nonEmptyText(const JSONObject& object, std::string_view key) {
  const JSONValue* value = object.find(key);
  return value != nullptr && value->isString() ? *value->stringValue() : std::string();
}

bool isOnState(const std::string& state) { return state == "enabled" || state == "auto"; }

std::string defaultVisibility(bool isNew) { return isNew ? "openbaar" : "persoonlijk"; }

}  // namespace

WorkflowSettings WorkflowSettings::from(const WorkflowDocument& document, bool isNew) {
  WorkflowSettings s;
  s.name = document.name;
  s.summary = document.summary;
  s.model = document.model;
  s.imageModel = document.imageModel;
  s.canViewFiles = document.canViewFiles;
  s.canViewImages = document.canViewImages;
  s.canAddFiles = document.canAddFiles;
  s.canAddImages = document.canAddImages;
  // Any value other than "volledig_vereist" is read as "automatisch", and a later applyTo writes
  // that back.
  s.sourceText = document.sourceText == "volledig_vereist" ? "volledig_vereist" : "automatisch";
  // Tools in other states are left out here, and since applyTo replaces the document's whole map,
  // their entries disappear on saving.
  for (const auto& [id, state] : document.tools)
    if (isOnState(state)) s.tools.emplace(id, state);
  s.servers = document.mcpServers;
  s.files = document.files;
  s.images = document.images;
  const std::string* ownership = textEntry(document.governance, "ownership");
  s.ownership = ownership != nullptr && !ownership->empty() ? *ownership : kPersonal;
  const std::string* visibility = textEntry(document.governance, "zichtbaarheid");
  s.visibility = visibility != nullptr ? *visibility : defaultVisibility(isNew);
  return s;
}

std::optional<JSONObject> WorkflowSettings::governanceFor(const std::optional<JSONObject>& stored, bool isNew,
                                                          const std::vector<JSONObject>& scopes,
                                                          const Signer& signer) const {
  const std::string* storedOwnershipText = textEntry(stored, "ownership");
  const std::string storedOwnership = storedOwnershipText != nullptr ? *storedOwnershipText : kPersonal;
  const std::string* storedVisibilityText = textEntry(stored, "zichtbaarheid");
  const std::string storedVisibility = storedVisibilityText != nullptr ? *storedVisibilityText : defaultVisibility(isNew);
  // The result is empty just when nothing was stored and nothing changed. Stored governance is
  // rebuilt even if both values are the same.
  if (!stored && ownership == storedOwnership && visibility == storedVisibility) return std::nullopt;

  JSONObject source;
  // Unchanged ownership keeps the owner already recorded; changed ownership takes the first scope
  // that carries it. If no scope matches, the source stays empty and the signer's details fill in
  // below.
  if (ownership == storedOwnership) {
    source = stored.value_or(JSONObject{});
  } else {
    for (const JSONObject& scope : scopes)
      if (const JSONValue* value = scope.find("ownership"); value != nullptr && value->stringValue() != nullptr &&
                                                            *value->stringValue() == ownership) {
        source = scope;
        break;
      }
  }
  std::string ownerTenant;
  // Personal workflows carry no tenant, and the school id is filled for "school" ownership alone.
  // The signer's values serve as a fallback, so saving with unchanged ownership does not move a
  // workflow to the signer's tenant.
  if (ownership != kPersonal) {
    ownerTenant = nonEmptyText(source, "ownerTenant");
    if (ownerTenant.empty()) ownerTenant = signer.tenant;
  }
  std::string ownerSchoolId;
  if (ownership == kSchool) {
    ownerSchoolId = nonEmptyText(source, "ownerSchoolId");
    if (ownerSchoolId.empty()) ownerSchoolId = signer.schoolId.value_or("");
  }
  // The chosen visibility counts for personal ownership by someone who is not a student only. For
  // example, "school" with "persoonlijk" is saved as "openbaar".
  const std::string shownVisibility = ownership == kPersonal && !signer.studentOnly ? visibility : "openbaar";
  // Built anew with these four entries, so any others in the stored object or scope are not
  // carried over.
  return JSONObject{{"ownership", ownership},
                    {"ownerTenant", ownerTenant},
                    {"ownerSchoolId", ownerSchoolId},
                    {"zichtbaarheid", shownVisibility}};
}

void WorkflowSettings::applyTo(WorkflowDocument& document, bool isNew, const std::vector<JSONObject>& scopes,
                               const Signer& signer) const {
  document.name = graph::trimmedHorizontalSpace(name);
  document.summary = summary;
  document.model = model;
  document.imageModel = imageModel;
  document.canViewFiles = canViewFiles;
  document.canViewImages = canViewImages;
  // Adding depends on viewing: with canViewFiles false and canAddFiles true, the document gets
  // false. The copy keeps its own flag, so turning viewing back on before saving restores the
  // choice.
  document.canAddFiles = canViewFiles && canAddFiles;
  document.canAddImages = canViewImages && canAddImages;
  document.sourceText = sourceText;
  document.tools = tools;
  document.mcpServers = servers;
  document.files = files;
  document.images = images;
  // The document's present governance is the stored side of the comparison, so it must not be
  // changed before this call.
  document.governance = governanceFor(document.governance, isNew, scopes, signer);
}

bool WorkflowSettings::toolOn(const std::string& id) const {
  const auto found = tools.find(id);
  return found != tools.end() && isOnState(found->second);
}

void WorkflowSettings::setToolOn(const std::string& id, bool on) {
  // Switching off erases the entry and with it the "auto" state: off and then on again gives
  // "enabled".
  if (!on) {
    tools.erase(id);
    return;
  }
  const auto found = tools.find(id);
  tools[id] = found != tools.end() && found->second == "auto" ? "auto" : "enabled";
}

std::vector<JSONObject> ownershipScopes(const JSONValue* ownerships) {
  std::vector<JSONObject> scopes;
  if (ownerships != nullptr && ownerships->isArray()) {
    // One entry that is not an object rejects the whole list, which leads to the personal scope
    // below. The result therefore has at least one scope.
    bool allObjects = true;
    for (const JSONValue& entry : *ownerships->arrayValue()) allObjects = allObjects && entry.isObject();
    if (allObjects)
      for (const JSONValue& entry : *ownerships->arrayValue()) scopes.push_back(*entry.objectValue());
  }
  if (scopes.empty()) scopes.push_back(JSONObject{{"ownership", kPersonal}, {"ownerTenant", ""}, {"ownerSchoolId", ""}});
  return scopes;
}

// Scopes without a text ownership are passed over, so positions here need not match those in the
// scope list.
std::vector<std::string> ownershipChoices(const std::vector<JSONObject>& scopes) {
  std::vector<std::string> out;
  for (const JSONObject& scope : scopes)
    if (const JSONValue* value = scope.find("ownership"); value != nullptr && value->isString())
      out.push_back(*value->stringValue());
  return out;
}

bool showsOwnershipPicker(const std::vector<std::string>& choices) {
  return choices.size() >= 2 || (choices.size() == 1 && choices.front() != kPersonal);
}

bool showsOwnershipSection(const std::vector<std::string>& choices, bool studentOnly) {
  return showsOwnershipPicker(choices) || !studentOnly;
}

std::vector<std::string> ownershipRows(const std::vector<std::string>& choices, const std::string& current) {
  std::vector<std::string> rows = choices;
  if (std::find(rows.begin(), rows.end(), current) == rows.end()) rows.push_back(current);
  return rows;
}

std::vector<std::string> settingsToolRows(const std::vector<std::string>& offered,
                                          const std::map<std::string, std::string>& tools) {
  std::vector<std::string> rows = offered;
  // The map is ordered: its extra keys come out ascending.
  for (const auto& [id, state] : tools)
    if (std::find(offered.begin(), offered.end(), id) == offered.end()) rows.push_back(id);
  return rows;
}

std::vector<PickerRow> chatModelRows(const std::vector<PickerRow>& models, const std::string& current) {
  std::vector<PickerRow> rows = models;
  // An empty current value gets a row too if no model has it, unlike in imageModelRows.
  if (std::none_of(models.begin(), models.end(), [&](const PickerRow& m) { return m.value == current; }))
    rows.push_back({current, current});
  return rows;
}

std::vector<PickerRow> imageModelRows(const std::string& defaultLabel, const std::vector<PickerRow>& models,
                                      const std::string& current) {
  // The empty value stands for the default and has its row at the top, so an empty current value
  // needs no extra one.
  std::vector<PickerRow> rows{{"", defaultLabel}};
  rows.insert(rows.end(), models.begin(), models.end());
  if (!current.empty() && std::none_of(models.begin(), models.end(), [&](const PickerRow& m) { return m.value == current; }))
    rows.push_back({current, current});
  return rows;
}

std::string serverAddress(const JSONObject& server) {
  // An empty "url" text still wins over "command".
  if (const JSONValue* url = server.find("url"); url != nullptr && url->isString()) return *url->stringValue();
  if (const JSONValue* command = server.find("command"); command != nullptr && command->isString())
    return *command->stringValue();
  return {};
}

}  // namespace corvane::workflows
