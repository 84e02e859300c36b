/*
 * Moves a workflow between its stored JSON record, the editable fields and the records that a save
 * or publish writes. Loading runs through applyRecord and applyGraph; writing starts at
 * recordFields, after which draftWrite or publishWrite adds the version number, the version lists
 * and the status, and returns the result without changing the document. The version lists, sharing
 * lists and creator are read from `record`, so it has to be refreshed after a write or the next
 * one computes the same version number. snapshot and restore carry the editable state as text,
 * without `record`. Values of an unexpected type are generally replaced by a default or leave the
 * field as it was.
 */
#include "workflows/graph/workflow_document.h"

#include <algorithm>
#include <unordered_set>

#include "corvane/core/uuid.h"
#include "workflows/graph/json_entries.h"
#include "workflows/graph/workflow_validation.h"

namespace corvane::workflows {

using core::JSONObject;
using core::JSONValue;

namespace {

// A missing key and a value that is not text both give nullopt, while a stored empty text is
// returned as such. applyPreset and applyProposal rely on this to tell "leave alone" from "make
// empty".
std::optional<std::string> textOf(const JSONObject& object, std::string_view key) {
  const JSONValue* value = object.find(key);
  if (value == nullptr || !value->isString()) return std::nullopt;
  return *value->stringValue();
}

std::optional<bool> flagOf(const JSONObject& object, std::string_view key) {
  const JSONValue* value = object.find(key);
  return value == nullptr ? std::nullopt : value->boolValue();
}

// All or nothing: ["a", 3] gives nullopt and not ["a"], so a list is never taken over in part.
// Null is accepted so that the result of find can be passed straight in.
std::optional<std::vector<std::string>> textsOf(const JSONValue* value) {
  if (value == nullptr || !value->isArray()) return std::nullopt;
  std::vector<std::string> out;
  for (const JSONValue& e : *value->arrayValue()) {
    if (!e.isString()) return std::nullopt;
    out.push_back(*e.stringValue());
  }
  return out;
}

// Follows the same all-or-nothing rule as textsOf, for lists of objects; the objects are copied
// out, so the result does not depend on the source value staying alive.
std::optional<std::vector<JSONObject>> mapsOf(const JSONValue* value) {
  if (value == nullptr || !value->isArray()) return std::nullopt;
  std::vector<JSONObject> out;
  for (const JSONValue& e : *value->arrayValue()) {
    if (!e.isObject()) return std::nullopt;
    out.push_back(*e.objectValue());
  }
  return out;
}

JSONValue listOf(const std::vector<std::string>& texts) { return JSONValue(texts); }

JSONValue listOf(const std::vector<JSONObject>& maps) {
  JSONValue::Array out;
  for (const auto& m : maps) out.emplace_back(m);
  return JSONValue(std::move(out));
}

// The map hands over its keys sorted, so the same tools are written in the same order however they
// were added, which keeps snapshots comparable.
JSONValue toolsValue(const std::map<std::string, std::string>& tools) {
  JSONObject out;
  for (const auto& [k, v] : tools) out.set(k, v);
  return JSONValue(std::move(out));
}

// Keys that applyRecord gathers into `governance`. They travel in the snapshot, but recordFields
// does not write them.
constexpr const char* kGovernanceKeys[] = {"ownership", "ownerSchoolId", "ownerTenant", "zichtbaarheid"};

}  // namespace

// The links are read first because the promotion of notes needs them. Either pointer may be null,
// as when a key is absent, and is passed on unchanged, so both readers have to accept null.
void WorkflowDocument::applyGraph(const JSONValue* nodes, const JSONValue* edges) {
  graph.links = graph::linksFromEdges(edges);
  graph.steps = graph::promotingLinkedNotes(graph::stepsFromNodes(nodes), graph.links);
}

// Sets every editable field, so nothing of a previously open workflow remains: a missing key gives
// the default, unlike in applyPreset, where it keeps the current value.
void WorkflowDocument::applyRecord(const JSONObject& stored, const TextLookup& texts) {
  record = stored;
  governance.reset();
  JSONObject owned;
  for (const char* key : kGovernanceKeys)
    if (const JSONValue* value = stored.find(key); value != nullptr && !value->isNull()) owned.set(key, *value);
  // With no governance value present the field stays nullopt instead of becoming an empty object.
  // restore makes the same choice, since snapshot writes an empty object for nullopt.
  if (!owned.empty()) governance = owned;
  tools = stringEntries(stored.find("toolSettings"));
  mcpServers = mapsOf(stored.find("mcpServers")).value_or(std::vector<JSONObject>{});
  const std::string prompt = textOf(stored, "systeemPrompt").value_or("");
  // An empty stored prompt is replaced by the default here, whereas restore keeps an empty one, so
  // a prompt the user has just cleared survives a restore.
  systemPrompt = prompt.empty() ? kDefaultSystemPrompt : prompt;
  firstPrompt = textOf(stored, "eerstePrompt").value_or("");
  files = textsOf(stored.find("bestandsNamen")).value_or(std::vector<std::string>{});
  images = textsOf(stored.find("afbeeldingNamen")).value_or(std::vector<std::string>{});
  name = textOf(stored, "naam").value_or("");
  summary = textOf(stored, "beschrijving").value_or("");
  model = textOf(stored, "model").value_or("");
  imageModel = textOf(stored, "beeldModelIdentifier").value_or("");
  canAddFiles = flagOf(stored, "kanZelfBestandenToevoegen").value_or(false);
  canAddImages = flagOf(stored, "kanZelfAfbeeldingenToevoegen").value_or(false);
  // Viewing is on unless the record turns it off, while adding is off unless the record turns it
  // on.
  canViewFiles = flagOf(stored, "kanBestandenInzien").value_or(true);
  canViewImages = flagOf(stored, "kanAfbeeldingenBekijken").value_or(true);
  sourceText = textOf(stored, "brontekst").value_or("automatisch");
  applyGraph(stored.find("nodes"), stored.find("edges"));
  // Judged from the stored lists, because the graph no longer shows what was dropped while
  // reading. It is set on each load, so the result of an earlier record does not linger;
  // applyPreset and restore leave it as it is.
  storedGraphUnreadable = !graph::readsWhole(stored.find("nodes")) || !graph::readsWhole(stored.find("edges"));
  // Links lead to the first step of an id; a later one sharing it (a record
  // edited by hand) would be hidden from the step list and go with the
  // first when that is removed, so it gets an id of its own.
  std::unordered_set<std::string> ids;
  // With ids a, b, a the third step gets a new id and links naming a still lead to the first. The
  // new id is not added to the set, so this relies on newId not repeating itself.
  for (WorkflowStep& step : graph.steps)
    if (!ids.insert(step.id).second) step.id = graph::newId();
  // The added start is not linked to anything; joining it to the first step is left to the user.
  if (std::none_of(graph.steps.begin(), graph.steps.end(), [](const WorkflowStep& s) { return s.type == graph::kStart; })) {
    WorkflowStep start;
    start.id = graph::newId();
    start.type = std::string(graph::kStart);
    start.label = texts("SHARED.WORKFLOW.NODE_START", {});
    start.x = 100;
    start.y = 200;
    graph.steps.insert(graph.steps.begin(), start);
  }
}

// Lays the preset over the current values. Summary, system prompt, first prompt, governance and
// `record` are not touched, so a caller that wants a fresh workflow starts from a new document.
void WorkflowDocument::applyPreset(const WorkflowPreset& preset, const TextLookup& texts) {
  const JSONObject definition = preset.instantiatedDefinition(texts);
  applyGraph(definition.find("nodes"), definition.find("edges"));
  // An empty server list, like empty tool settings below, keeps what is there. For files and
  // images an empty list does replace the current one.
  if (auto servers = mapsOf(definition.find("mcpServers")); servers && !servers->empty()) mcpServers = *servers;
  if (const JSONValue* settings = definition.find("toolSettings");
      settings != nullptr && settings->isObject() && !settings->objectValue()->empty())
    tools = stringEntries(settings);
  if (auto list = textsOf(definition.find("bestandsNamen"))) files = *list;
  if (auto list = textsOf(definition.find("afbeeldingNamen"))) images = *list;
  // The name comes from the preset's label in the user's language, whatever name the definition
  // holds.
  name = texts(preset.labelKey, {});
  if (auto text = textOf(definition, "model")) model = *text;
  if (auto text = textOf(definition, "beeldModelIdentifier")) imageModel = *text;
  if (auto flag = flagOf(definition, "kanZelfBestandenToevoegen")) canAddFiles = *flag;
  if (auto flag = flagOf(definition, "kanZelfAfbeeldingenToevoegen")) canAddImages = *flag;
  if (auto flag = flagOf(definition, "kanBestandenInzien")) canViewFiles = *flag;
  if (auto flag = flagOf(definition, "kanAfbeeldingenBekijken")) canViewImages = *flag;
  if (auto text = textOf(definition, "brontekst")) sourceText = *text;
}

void WorkflowDocument::resetToBlankGraph(const TextLookup& texts) {
  WorkflowStep start;
  start.id = graph::newId();
  start.type = std::string(graph::kStart);
  start.label = texts("SHARED.WORKFLOW.NODE_START", {});
  start.x = 100;
  start.y = 200;
  WorkflowStep end;
  end.id = graph::newId();
  end.type = std::string(graph::kEnd);
  end.label = texts("SHARED.WORKFLOW.NODE_END", {});
  end.x = 700;
  end.y = 200;
  graph.steps = {start, end};
  // The old links name steps that have just been replaced, so they must go together with them.
  graph.links.clear();
}

// Notes are promoted again on writing, because a note may have been linked since the graph was
// read. This works on a copy, so the open graph keeps its steps as they are.
JSONValue WorkflowDocument::encodedNodes() const {
  const auto written = graph::promotingLinkedNotes(graph.steps, graph.links);
  JSONValue::Array out;
  for (const WorkflowStep& step : written) out.push_back(step.nodeDictionary());
  return JSONValue(std::move(out));
}

JSONValue WorkflowDocument::encodedEdges() const {
  JSONValue::Array out;
  for (const WorkflowLink& link : graph.links) out.push_back(link.edgeDictionary());
  return JSONValue(std::move(out));
}

std::string WorkflowDocument::snapshot() const {
  // "info" is read back by position in restore, which also expects exactly nine entries. Adding,
  // removing or moving one means changing both methods together.
  const JSONValue state = JSONValue::object({
      {"info", JSONValue::array({name, summary, model, imageModel, canAddFiles, canAddImages, canViewFiles, canViewImages,
                                 sourceText})},
      {"toolSettings", toolsValue(tools)},
      {"mcpServers", listOf(mcpServers)},
      {"systeemPrompt", systemPrompt},
      {"eerstePrompt", firstPrompt},
      {"bestandsNamen", listOf(files)},
      {"afbeeldingNamen", listOf(images)},
      {"governance", governance ? JSONValue(*governance) : JSONValue::object()},
      {"workflow", JSONValue::object({{"nodes", encodedNodes()}, {"edges", encodedEdges()}})},
  });
  try {
    return state.jsonString();
  } catch (const core::JSONError&) {
    // A random text equals no other snapshot, so a state that cannot be written counts as changed.
    // Passed to restore it is not a JSON object and changes nothing.
    return core::randomUuid();
  }
}

// Leaves `record` alone, so version numbers and status stay those of the stored workflow. Unlike
// applyRecord it neither renames repeated ids nor adds a start: the graph comes back as the
// snapshot has it.
void WorkflowDocument::restore(const std::string& text) {
  const auto parsed = JSONValue::tryParse(text);
  // Must come before the first assignment, so that an unreadable text cannot leave the document
  // half restored.
  if (!parsed || !parsed->isObject()) return;
  const JSONObject& state = *parsed->objectValue();
  // With any other number of entries the nine fields keep their current values, while the rest of
  // the snapshot is still restored.
  if (const JSONValue* info = state.find("info"); info != nullptr && info->isArray() && info->arrayValue()->size() == 9) {
    const auto& i = *info->arrayValue();
    auto text_ = [&](std::size_t n) { return i[n].isString() ? *i[n].stringValue() : std::string(); };
    // A value that is not a flag reads as false here, also for the two viewing flags that
    // applyRecord would set to true.
    auto flag = [&](std::size_t n) { return i[n].boolValue().value_or(false); };
    name = text_(0);
    summary = text_(1);
    model = text_(2);
    imageModel = text_(3);
    canAddFiles = flag(4);
    canAddImages = flag(5);
    canViewFiles = flag(6);
    canViewImages = flag(7);
    sourceText = i[8].isString() ? *i[8].stringValue() : std::string("automatisch");
  }
  tools = stringEntries(state.find("toolSettings"));
  mcpServers = mapsOf(state.find("mcpServers")).value_or(std::vector<JSONObject>{});
  systemPrompt = textOf(state, "systeemPrompt").value_or(kDefaultSystemPrompt);
  firstPrompt = textOf(state, "eerstePrompt").value_or("");
  files = textsOf(state.find("bestandsNamen")).value_or(std::vector<std::string>{});
  images = textsOf(state.find("afbeeldingNamen")).value_or(std::vector<std::string>{});
  governance.reset();
  if (const JSONValue* owned = state.find("governance"); owned != nullptr && owned->isObject() && !owned->objectValue()->empty())
    governance = *owned->objectValue();
  const JSONValue* workflow = state.find("workflow");
  applyGraph(workflow ? workflow->member("nodes") : nullptr, workflow ? workflow->member("edges") : nullptr);
}

bool WorkflowDocument::isConvertedFromAssistant() const {
  return record && !textOf(*record, "convertedFromAssistantId").value_or("").empty();
}

// Gives nullopt before a record is loaded and when the stored value cannot be read as a whole
// number. draftWrite and publishWrite then count from 0, so the first version is 1.
std::optional<long long> WorkflowDocument::activeVersion() const {
  if (!record) return std::nullopt;
  const JSONValue* value = record->find("activeVersion");
  if (value == nullptr) return std::nullopt;
  if (auto n = value->intValue()) return static_cast<long long>(*n);
  return std::nullopt;
}

std::vector<JSONObject> WorkflowDocument::publishedVersions() const {
  if (!record) return {};
  return mapsOf(record->find("publishedVersions")).value_or(std::vector<JSONObject>{});
}

std::vector<JSONObject> WorkflowDocument::workflowVersions() const {
  if (!record) return {};
  return mapsOf(record->find("workflowVersions")).value_or(std::vector<JSONObject>{});
}

// Entries without a readable number are skipped, so the result can be shorter than
// publishedVersions() and its positions need not match.
std::vector<long long> WorkflowDocument::publishedVersionNumbers() const {
  std::vector<long long> numbers;
  for (const JSONObject& entry : publishedVersions())
    if (const JSONValue* v = entry.find("version"); v != nullptr)
      if (auto n = v->intValue()) numbers.push_back(static_cast<long long>(*n));
  return numbers;
}

// An active number alone is not enough; it must also be in the published list. Active version 3
// with published 1 and 2 gives false, and draftWrite then writes a plain draft.
bool WorkflowDocument::hasPublishedActiveVersion() const {
  const auto active = activeVersion();
  if (!active) return false;
  const auto numbers = publishedVersionNumbers();
  return std::find(numbers.begin(), numbers.end(), *active) != numbers.end();
}

// Reads back the status texts that draftWrite and publishWrite store. No record, no status or an
// unknown one all count as a draft.
std::string WorkflowDocument::statusKey() const {
  const std::string status = record ? textOf(*record, "workflowStatus").value_or("") : std::string();
  if (status == "draft_with_published") return "SHARED.WORKFLOW.DRAFT_WITH_PUBLISHED";
  if (status == "published") return "SHARED.WORKFLOW.PUBLISHED_STATUS";
  return "SHARED.WORKFLOW.DRAFT";
}

bool WorkflowDocument::isNameMissing() const { return graph::trimmedHorizontalSpace(name).empty(); }

JSONObject WorkflowDocument::recordFields(const std::string& workflowId, const std::string& uid) const {
  JSONObject fields;
  fields.set("id", workflowId);
  fields.set("type", "workflow");
  fields.set("naam", name);
  fields.set("beschrijving", summary);
  std::string chosenModel = model;
  // The model is chosen in three steps: the edited one, then the one in the stored record, then
  // kFallbackModel, so the written field is never empty.
  if (chosenModel.empty() && record) chosenModel = textOf(*record, "model").value_or("");
  fields.set("model", chosenModel.empty() ? std::string(kFallbackModel) : chosenModel);
  fields.set("systeemPrompt", systemPrompt.empty() ? std::string(kDefaultSystemPrompt) : systemPrompt);
  fields.set("eerstePrompt", firstPrompt);
  fields.set("toolSettings", toolsValue(tools));
  fields.set("mcpServers", listOf(mcpServers));
  fields.set("bestandsNamen", listOf(files));
  fields.set("afbeeldingNamen", listOf(images));
  fields.set("nodes", encodedNodes());
  fields.set("edges", encodedEdges());
  // The document has no fields for sharing, so these lists are carried over from the record
  // unchanged; a key it lacks is written as an empty list.
  for (const char* key : {"gedeeldMetMedewerkers", "gedeeldMetLeerlingen", "gedeeldMetGroepen"}) {
    const JSONValue* stored = record ? record->find(key) : nullptr;
    fields.set(key, stored != nullptr ? *stored : JSONValue::array());
  }
  // The first creator is kept when someone else saves; `uid` is used only when the record names
  // none.
  const std::string creator = record ? textOf(*record, "gemaaktDoor").value_or("") : std::string();
  fields.set("gemaaktDoor", creator.empty() ? uid : creator);
  // Adding is written as allowed only together with viewing: canAddFiles true with canViewFiles
  // false is stored as false, while the field itself keeps its value.
  fields.set("kanZelfBestandenToevoegen", canViewFiles && canAddFiles);
  fields.set("kanZelfAfbeeldingenToevoegen", canViewImages && canAddImages);
  fields.set("kanBestandenInzien", canViewFiles);
  fields.set("kanAfbeeldingenBekijken", canViewImages);
  fields.set("brontekst", sourceText == "volledig_vereist" ? "volledig_vereist" : "automatisch");
  // An empty image model is written only when the record already has the key, so that clearing a
  // choice replaces the old value and a workflow that never had one does not gain the key.
  if (!imageModel.empty() || (record && record->contains("beeldModelIdentifier")))
    fields.set("beeldModelIdentifier", imageModel);
  return fields;
}

// Copies only the listed content keys, so id, sharing, creator and status stay out of a version,
// and it makes no difference whether they were set on `fields` before the call. A key missing from
// `fields`, such as an unset image model, is left out.
JSONObject WorkflowDocument::versionEntry(const JSONObject& fields, long long version, const std::string& now,
                                          const std::string& uid) const {
  JSONObject entry;
  entry.set("version", version);
  entry.set("publishedAt", now);
  entry.set("publishedBy", uid);
  for (const char* key : {"naam", "beschrijving", "model", "beeldModelIdentifier", "systeemPrompt", "eerstePrompt",
                          "toolSettings", "mcpServers", "bestandsNamen", "afbeeldingNamen", "nodes", "edges",
                          "kanZelfBestandenToevoegen", "kanZelfAfbeeldingenToevoegen", "kanBestandenInzien",
                          "kanAfbeeldingenBekijken", "brontekst"})
    if (const JSONValue* value = fields.find(key)) entry.set(key, *value);
  return entry;
}

// Builds the new version list from the stored one: an entry with the same number is replaced and
// numbers outside `keep` are dropped. With stored versions 1, 2 and 3, a new entry 3 and keep {1,
// 2, 3}, the result is 1, 2 and the new 3.
JSONValue WorkflowDocument::mergedWorkflowVersions(const JSONObject& entry, const std::set<long long>& keep) const {
  auto numberOf = [](const JSONObject& e, long long missing) -> long long {
    const JSONValue* v = e.find("version");
    if (v == nullptr) return missing;
    if (auto n = v->intValue()) return static_cast<long long>(*n);
    return missing;
  };
  const long long version = numberOf(entry, 0);
  std::vector<JSONObject> merged;
  for (const JSONObject& stored : workflowVersions()) {
    // An entry without a readable number counts as -1 and is dropped, as long as `keep` holds no
    // negative numbers.
    const long long n = numberOf(stored, -1);
    if (n != version && keep.contains(n)) merged.push_back(stored);
  }
  merged.push_back(entry);
  // Sorted by number because the stored list may be in any order and the new entry was appended at
  // the end.
  std::stable_sort(merged.begin(), merged.end(),
                   [&](const JSONObject& a, const JSONObject& b) { return numberOf(a, 0) < numberOf(b, 0); });
  return listOf(merged);
}

WorkflowDocument::Write WorkflowDocument::draftWrite(const std::string& workflowId, const std::string& uid,
                                                     const std::string& now) const {
  Write write{recordFields(workflowId, uid), {}};
  const bool published = hasPublishedActiveVersion();
  const auto active = activeVersion();
  // The draft number is counted from the active version, which a draft save does not move. With
  // active version 2 every save writes draft 3 again and replaces the previous draft's entry
  // instead of adding one.
  const long long draft = active.value_or(0) + 1;
  const JSONObject entry = versionEntry(write.fields, draft, now, uid);
  write.fields.set("workflowStatus", published ? "draft_with_published" : "draft");
  write.fields.set("draftVersion", draft);
  if (active) write.fields.set("activeVersion", *active);
  write.fields.set("publishedVersions", listOf(publishedVersions()));
  std::set<long long> keep;
  for (long long n : publishedVersionNumbers()) keep.insert(n);
  keep.insert(draft);
  write.fields.set("workflowVersions", mergedWorkflowVersions(entry, keep));
  // A draft on top of a published active version keeps the backend status "publish"; only a
  // workflow without one goes to "review".
  write.status = published ? "publish" : "review";
  return write;
}

WorkflowDocument::Write WorkflowDocument::publishWrite(const std::string& workflowId, const std::string& uid,
                                                       const std::string& now) const {
  Write write{recordFields(workflowId, uid), "publish"};
  const auto numbers = publishedVersionNumbers();
  const long long largest = numbers.empty() ? 0 : *std::max_element(numbers.begin(), numbers.end());
  // Takes the larger of the active and the highest published number, so a published number is not
  // reused: active 2 with published 1, 2 and 5 gives 6. With active 2 and published 1 and 2 it
  // gives 3, the number draftWrite uses, so the draft's entry is replaced by the published one.
  const long long version = std::max(activeVersion().value_or(0), largest) + 1;
  std::vector<JSONObject> list = publishedVersions();
  // This list holds only number, time and user; the content of the version goes into
  // "workflowVersions" below.
  list.push_back(JSONObject{{"version", version}, {"publishedAt", now}, {"publishedBy", uid}});
  write.fields.set("workflowStatus", "published");
  write.fields.set("activeVersion", version);
  // Draft and active number are equal after a publish, as there is no newer draft.
  write.fields.set("draftVersion", version);
  write.fields.set("publishedVersions", listOf(list));
  const JSONObject entry = versionEntry(write.fields, version, now, uid);
  std::set<long long> keep(numbers.begin(), numbers.end());
  keep.insert(version);
  write.fields.set("workflowVersions", mergedWorkflowVersions(entry, keep));
  return write;
}

// Uses the same keys that applyProposal reads, so an answer in the shape of this object can be
// applied directly.
JSONObject WorkflowDocument::aiCurrentPayload() const {
  return JSONObject{{"naam", name},          {"beschrijving", summary}, {"systeemPrompt", systemPrompt},
                    {"eerstePrompt", firstPrompt}, {"nodes", encodedNodes()},  {"edges", encodedEdges()}};
}

// Reads the proposal without touching any document. A missing name or system prompt is checked as
// empty text. Validation messages arrive already as text, while the authoring checks return keys
// that still need looking up.
std::vector<std::string> WorkflowDocument::proposalIssues(const JSONObject& proposed, const TextLookup& texts) {
  const auto steps = graph::stepsFromNodes(proposed.find("nodes"));
  const auto links = graph::linksFromEdges(proposed.find("edges"));
  std::vector<std::string> issues = graph::validate(steps, links, texts).messages;
  for (const std::string& key : graph::aiAuthoringIssues(textOf(proposed, "naam").value_or(""),
                                                         textOf(proposed, "systeemPrompt").value_or(""), steps, links))
    issues.push_back(texts(key, {}));
  return issues;
}

// Texts missing from the proposal keep their current value, but the graph is replaced outright, so
// proposalIssues should have been run on the same object first.
void WorkflowDocument::applyProposal(const JSONObject& proposed) {
  if (auto text = textOf(proposed, "naam")) name = *text;
  if (auto text = textOf(proposed, "beschrijving")) summary = *text;
  if (auto text = textOf(proposed, "systeemPrompt")) systemPrompt = *text;
  if (auto text = textOf(proposed, "eerstePrompt")) firstPrompt = *text;
  applyGraph(proposed.find("nodes"), proposed.find("edges"));
}

}  // namespace corvane::workflows
