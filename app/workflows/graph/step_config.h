#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"
#include "workflows/graph/output_schema.h"
#include "workflows/graph/step_switches.h"
#include "workflows/graph/workflow_graph.h"

// The codec between a step's stored config and the fields of its sheet:
// per step type which keys of the config the sheet owns, their defaults
// when absent, the legacy key read in place of one, the normalisation on
// save, and what becomes of a key the step's type does not own. Plain
// values; nothing here fails: a key of the wrong JSON type reads as absent.
namespace corvane::workflows {

// The fields of a step's sheet, filled by `readStepConfig`.
struct StepSheetFields {
  std::string label;
  std::string explanation;
  std::string systemPrompt;  // "systemPrompt", else the legacy "prompt"
  std::string question;
  std::string endMessage;  // "eindBericht"
  std::string returnRoute;
  std::string returnLabel;
  bool waitForInput = false;  // "wachtOpInput"
  std::string itemsSource = "state.leerlingbestanden_json";
  std::string itemLabelField = "naam";
  long long maxParallel = 4;
  std::string resultMemoryKey = "subagent_resultaten";
  std::optional<long long> maxIterations;  // 3 for an evaluate step
  std::string outputType = "message";
  std::vector<SchemaField> schema;  // ascending key order
  std::vector<std::string> branches;
  // Per branch its position when the sheet was loaded; none for a new one.
  std::vector<std::optional<int>> branchOrigins;
  StepSwitches switches;
  // An object, or none; a stored value of another kind reads as none and a
  // save keeps it as stored unless a form is set here.
  std::optional<core::JSONValue> intakeForm;
};

// The managed keys of a step's config: a save removes them all and writes
// them again by the step's type; every other key is kept as stored.
const std::vector<std::string_view>& managedStepKeys();

// A start step's stored intake form: "intakeForm" when it is an object;
// null for none or a value that cannot be read as a form. The step list
// and the step's sheet both call a step configured by this.
const core::JSONValue* storedIntakeForm(const core::JSONObject& config);

// A step's system prompt: "systemPrompt", else the legacy "prompt".
std::string stepSystemPrompt(const core::JSONObject& config);

// The sheet's fields as the stored step has them, with the workflow's
// tools, servers, files and images for the step's switches.
StepSheetFields readStepConfig(const WorkflowStep& step, const StepResources& workflow);

// The stored step rebuilt from the fields: only its label, description and
// config are new. A legacy "prompt" moves to "systemPrompt"; each type
// writes the keys it owns and carries the others over in their stored
// form, or drops them where they mean nothing to it.
WorkflowStep updatedStep(const WorkflowStep& stored, const StepSheetFields& fields, const StepResources& workflow);

// For a condition step, where each branch kept by a save came from (blank
// branches are not kept; with none kept, the first origin); none for any
// other type.
std::optional<std::vector<std::optional<int>>> keptBranchOrigins(const WorkflowStep& stored,
                                                                 const StepSheetFields& fields);

}  // namespace corvane::workflows
