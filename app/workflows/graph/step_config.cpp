/*
 * Turns a step's stored JSON config into the flat fields of its sheet, and on save builds a fresh
 * config from those fields. `readStepConfig` fills in defaults for absent keys. `updatedStep`
 * starts from an empty object, copies the keys that `managedStepKeys` does not list, then writes
 * the listed ones again by step type, so a listed key that no later statement writes is gone from
 * the saved step. `keptBranchOrigins` filters blank branches with the same test as the save, so
 * its positions line up with the saved branches unless all of them are blank.
 */
#include "workflows/graph/step_config.h"

#include <algorithm>

namespace corvane::workflows {

using core::JSONObject;
using core::JSONValue;

namespace {

bool isAgentType(std::string_view type) {
  return type == graph::kLlm || type == graph::kSubagent || type == graph::kEvaluate;
}
// A subagent is an agent type but not one of these, so `updatedStep` passes no output type to
// `writeOutputKeys` for it.
bool isContractType(std::string_view type) { return type == graph::kLlm || type == graph::kEvaluate; }
// An evaluate step is left out, so a save copies its four switch keys as stored instead of
// recomputing them.
bool takesSwitches(std::string_view type) { return type == graph::kLlm || type == graph::kSubagent; }

// A text member; `fallback` when it is absent or anything else.
std::string storedText(const JSONObject& config, std::string_view key, std::string fallback = {}) {
  const JSONValue* value = config.find(key);
  // A stored empty string is still text and is returned as it is; the fallback covers only an
  // absent key or another JSON type.
  return value != nullptr && value->isString() ? *value->stringValue() : std::move(fallback);
}

std::optional<long long> storedInteger(const JSONObject& config, std::string_view key) {
  const JSONValue* value = config.find(key);
  if (value == nullptr) return std::nullopt;
  if (auto n = value->intValue()) return static_cast<long long>(*n);
  return std::nullopt;
}

// An empty text leaves the key out, so clearing a field in the sheet removes its key from the
// saved config.
void putText(JSONObject& config, std::string key, const std::string& text) {
  if (!text.empty()) config.set(std::move(key), text);
}

bool isBlank(const std::string& text) { return graph::trimmedWhitespace(text).empty(); }

}  // namespace

std::string stepSystemPrompt(const JSONObject& config) {
  std::string prompt = storedText(config, "systemPrompt");
  // An empty "systemPrompt" counts as absent, so the legacy prompt shows through it.
  return prompt.empty() ? storedText(config, "prompt") : prompt;
}

// A new sheet key must be listed here and written in `updatedStep`. Left off the list, its old
// value is copied along even after the sheet cleared it; listed but not written, it is lost on the
// next save.
const std::vector<std::string_view>& managedStepKeys() {
  static const std::vector<std::string_view> keys = {
      "promptSuggestie", "systemPrompt",  "prompt",         "question",       "eindBericht",
      "returnRoute",     "returnLabel",   "wachtOpInput",   "itemsSource",    "itemLabelField",
      "maxParallel",     "resultMemoryKey", "maxIterations", "intakeForm",    "outputType",
      "outputSchema",    "outputContract", "branches",      "toolSettings",   "disabledMcpServers",
      "disabledBestandsNamen", "disabledAfbeeldingNamen"};
  return keys;
}

const JSONValue* storedIntakeForm(const JSONObject& config) {
  const JSONValue* form = config.find("intakeForm");
  return form != nullptr && form->isObject() ? form : nullptr;
}

// Fields are loaded whatever the step's type, even those it does not own; `updatedStep` decides by
// type which of them count.
StepSheetFields readStepConfig(const WorkflowStep& step, const StepResources& workflow) {
  const JSONObject& c = step.config;
  StepSheetFields f;
  f.label = step.label;
  f.explanation = step.description;
  f.systemPrompt = stepSystemPrompt(c);
  f.question = storedText(c, "question");
  f.endMessage = storedText(c, "eindBericht");
  f.returnRoute = storedText(c, "returnRoute");
  f.returnLabel = storedText(c, "returnLabel");
  const JSONValue* wait = c.find("wachtOpInput");
  f.waitForInput = wait != nullptr && wait->boolValue().value_or(false);
  f.itemsSource = storedText(c, "itemsSource", "state.leerlingbestanden_json");
  f.itemLabelField = storedText(c, "itemLabelField", "naam");
  // Not clamped here: a stored 20 shows as 20 and becomes 12 on save.
  f.maxParallel = storedInteger(c, "maxParallel").value_or(4);
  f.resultMemoryKey = storedText(c, "resultMemoryKey", "subagent_resultaten");
  f.maxIterations = storedInteger(c, "maxIterations");
  // The default reaches the config on the next save. A stored -1 is not replaced here, but the
  // save drops it, and the read after that gives 3.
  if (!f.maxIterations && step.type == graph::kEvaluate) f.maxIterations = 3;
  // The output type: the contract's, else the stored one, else the type's own.
  f.outputType = step.type == graph::kEvaluate ? "structured_json" : "message";
  if (const JSONValue* type = c.find("outputType"); type != nullptr && type->isString()) f.outputType = *type->stringValue();
  if (const JSONValue* contract = c.find("outputContract"); contract != nullptr && contract->isObject())
    if (auto type = contract->string("type")) f.outputType = *type;
  f.schema = schemaFields(c.find("outputSchema"));
  f.branches = graph::conditionBranches(step);
  // Positions start as 0, 1, 2 and so on, one for each loaded branch.
  for (std::size_t i = 0; i < f.branches.size(); ++i) f.branchOrigins.emplace_back(static_cast<int>(i));
  f.switches = StepSwitches::read(c, workflow);
  if (const JSONValue* form = storedIntakeForm(c)) f.intakeForm = *form;
  return f;
}

WorkflowStep updatedStep(const WorkflowStep& stored, const StepSheetFields& f, const StepResources& workflow) {
  const std::string& t = stored.type;
  const JSONObject& o = stored.config;
  JSONObject c;
  for (const auto& [key, value] : o)
    if (std::find(managedStepKeys().begin(), managedStepKeys().end(), key) == managedStepKeys().end()) c.set(key, value);

  // No sheet field holds this key, so it comes from the stored config for each type.
  putText(c, "promptSuggestie", storedText(o, "promptSuggestie"));
  // "prompt" is never written: a legacy prompt moves here.
  putText(c, "systemPrompt", isAgentType(t) ? f.systemPrompt : stepSystemPrompt(o));
  putText(c, "question", t == graph::kApproval ? f.question : storedText(o, "question"));
  putText(c, "eindBericht", t == graph::kEnd ? f.endMessage : storedText(o, "eindBericht"));
  // Only an end step writes these two; a step of another type that still holds them loses both,
  // since they are managed keys.
  if (t == graph::kEnd) {
    putText(c, "returnRoute", graph::trimmedHorizontalSpace(f.returnRoute));
    putText(c, "returnLabel", graph::trimmedHorizontalSpace(f.returnLabel));
  }
  // Waiting is stored as true only.
  const JSONValue* storedWait = o.find("wachtOpInput");
  if (t == graph::kLlm ? f.waitForInput : storedWait != nullptr && storedWait->boolValue() == std::optional(true))
    c.set("wachtOpInput", true);
  // Other types lose these four keys. An emptied source or label field gets its default back, and
  // the parallel count is held to 1 to 12, so 0 becomes 1.
  if (t == graph::kSubagent) {
    c.set("itemsSource", f.itemsSource.empty() ? "state.leerlingbestanden_json" : f.itemsSource);
    c.set("itemLabelField", f.itemLabelField.empty() ? "naam" : f.itemLabelField);
    c.set("maxParallel", std::clamp(f.maxParallel, 1LL, 12LL));
    putText(c, "resultMemoryKey", f.resultMemoryKey);
  }
  const std::optional<long long> rounds = t == graph::kEvaluate ? f.maxIterations : storedInteger(o, "maxIterations");
  if (rounds && *rounds >= 0) c.set("maxIterations", *rounds);
  const JSONValue* storedForm = o.find("intakeForm");
  // When a start step's stored form is an object and the sheet has none, neither branch runs, and
  // that is how removing a form takes effect.
  if (t == graph::kStart && f.intakeForm) {
    c.set("intakeForm", *f.intakeForm);
  } else if (storedForm != nullptr && (t != graph::kStart || !storedForm->isObject())) {
    // A stored form the sheet cannot read (an older or hand-edited record)
    // never showed in it, so the sheet had no way to remove it: it stays as
    // stored until a designed form replaces it.
    c.set("intakeForm", *storedForm);
  }

  // The answer: an evaluate step edits its schema, an agent step carries
  // its stored one while it answers in structured form, any other step
  // keeps what it has.
  const JSONValue* storedSchema = o.find("outputSchema");
  // A stored schema that is not an object counts as empty.
  const JSONObject before = storedSchema != nullptr && storedSchema->isObject() ? *storedSchema->objectValue() : JSONObject{};
  JSONObject schema;
  if (t == graph::kEvaluate) schema = f.outputType == "structured_json" ? schemaObject(f.schema) : JSONObject{};
  else if (t == graph::kLlm) schema = f.outputType == "structured_json" ? before : JSONObject{};
  else schema = before;
  writeOutputKeys(c, o, schema, isContractType(t) ? std::optional(f.outputType) : std::nullopt);

  // The branches that say something, each as its condition only.
  JSONValue::Array branches;
  // Each branch is rebuilt with "condition" as its sole member. Trimming serves the blank test
  // only; the text itself is written as typed.
  for (const std::string& text : t == graph::kCondition ? f.branches : graph::conditionBranches(stored))
    if (!isBlank(text)) branches.push_back(JSONValue::object({{"condition", text}}));
  if (!branches.empty()) c.set("branches", JSONValue(std::move(branches)));

  if (takesSwitches(t)) {
    f.switches.write(c, o, workflow);
  } else {
    for (const char* key : {"toolSettings", "disabledMcpServers", "disabledBestandsNamen", "disabledAfbeeldingNamen"})
      if (const JSONValue* value = o.find(key)) c.set(key, *value);
  }

  // Copying the stored step first keeps its members other than label, description and config.
  WorkflowStep out = stored;
  out.label = f.label;
  out.description = f.explanation;
  out.config = std::move(c);
  return out;
}

std::optional<std::vector<std::optional<int>>> keptBranchOrigins(const WorkflowStep& stored,
                                                                 const StepSheetFields& f) {
  if (stored.type != graph::kCondition) return std::nullopt;
  std::vector<std::optional<int>> kept;
  // Branches "a", " ", "b" with origins 0, 1, none give 0, none. A branch beyond the end of
  // `branchOrigins` counts as new.
  for (std::size_t i = 0; i < f.branches.size(); ++i)
    if (!isBlank(f.branches[i])) kept.push_back(i < f.branchOrigins.size() ? f.branchOrigins[i] : std::nullopt);
  // A condition step therefore never yields an empty list, even when each branch is blank.
  if (kept.empty()) kept.push_back(f.branchOrigins.empty() ? std::nullopt : f.branchOrigins.front());
  return kept;
}

}  // namespace corvane::workflows
