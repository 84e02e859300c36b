/*
 * Gives the label keys of known settings, a starting value for each type and a test for key names.
 * The three functions do not depend on one another, and the only state is a constant label table.
 */
#include "admin/values/configuration_fields.h"

namespace corvane::app::admin {

// The table is built on the first call and lives until the program ends, so the reference can be
// kept. Its transparent comparison lets find take a string_view without making a string. Two keys
// share the step prompt label, so a label does not lead back to one key.
const std::map<std::string, std::string, std::less<>>& configurationFieldLabelKeys() {
  static const std::map<std::string, std::string, std::less<>> labels{
      {"correctAnswer", "NATIVE.SURVEY_AUTHOR.CORRECT_ANSWER"},
      {"systemPrompt", "SHARED.WORKFLOW.STEP_PROMPT"},
      {"prompt", "SHARED.WORKFLOW.STEP_PROMPT"},
      {"wachtOpInput", "SHARED.WORKFLOW.WAIT_FOR_INPUT"},
      {"question", "SHARED.WORKFLOW.APPROVAL_QUESTION"},
      {"condition", "SHARED.WORKFLOW.CONDITION_EXPR_LABEL"},
      {"eindBericht", "SHARED.WORKFLOW.FORM_LAST_MESSAGE"},
      {"returnRoute", "SHARED.WORKFLOW.RETURN_ROUTE_LABEL"},
      {"returnLabel", "SHARED.WORKFLOW.RETURN_LABEL_LABEL"},
      {"promptSuggestie", "SHARED.WORKFLOW.USER_QUESTION"},
      {"maxIterations", "SHARED.WORKFLOW.MAX_ITERATIONS"},
      {"itemsSource", "SHARED.WORKFLOW.SUBAGENT_ITEMS_SOURCE"},
      {"itemLabelField", "SHARED.WORKFLOW.SUBAGENT_LABEL_FIELD"},
      {"maxParallel", "SHARED.WORKFLOW.SUBAGENT_MAX_PARALLEL"},
      {"resultMemoryKey", "SHARED.WORKFLOW.SUBAGENT_RESULT_MEMORY_KEY"},
      {"toolSettings", "SHARED.WORKFLOW.TOOLS_LABEL"},
      {"outputType", "SHARED.WORKFLOW.OUTPUT_CONTRACT_LABEL"},
      {"outputSchema", "SHARED.WORKFLOW.OUTPUT_CONTRACT_SCHEMA_HINT"},
      {"intakeForm", "SHARED.WORKFLOW.INTAKE_FORM_DESIGNER"},
  };
  return labels;
}

core::JSONValue defaultConfigurationValue(std::string_view type) {
  if (type == "boolean") return false;
  if (type == "number") return 0;
  if (type == "object") return core::JSONValue::object();
  if (type == "array") return core::JSONValue::array();
  return "";
}

bool isValidConfigurationKey(std::string_view key) {
  if (key.empty() || key.size() > 100) return false;
  // These names need their own test because they all pass the character rules below, where an
  // underscore counts as a letter.
  if (key == "__proto__" || key == "constructor" || key == "prototype") return false;
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  // Digits and hyphens are allowed only after the first character: "step-2" passes, "2-step" does
  // not.
  if (!letter(key[0])) return false;
  for (const char c : key.substr(1))
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '-') return false;
  return true;
}

}  // namespace corvane::app::admin
