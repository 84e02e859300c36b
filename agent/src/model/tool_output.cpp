/*
 * Builds the results tools hand back to the model, as plain text, content parts or a prefixed
 * error.
 */
#include "corvane/agent/model/tool_output.h"

#include "corvane/agent/model/agent_texts.h"
#include "text_units.h"

namespace corvane::agent {

using core::JSONValue;

ToolOutput ToolOutput::text(std::string text, bool isError, bool endsRun) {
  return {JSONValue(std::move(text)), isError, endsRun};
}

ToolOutput ToolOutput::contentParts(JSONValue::Array parts, bool isError) {
  return {JSONValue(std::move(parts)), isError, false};
}

std::string ToolOutput::errorText(std::string_view message) {
  // The limit applies to the message alone; the prefix comes on top of it. Longer messages lose
  // their end.
  std::string out(texts::kToolErrorPrefix);
  out += detail::firstCharacters(message, texts::kToolErrorMaxCharacters);
  return out;
}

ToolOutput ToolOutput::error(std::string_view message) {
  return {JSONValue(errorText(message)), true, false};
}

}  // namespace corvane::agent
