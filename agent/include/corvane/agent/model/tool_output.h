#pragma once

#include <string>
#include <string_view>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// The result of one tool call: what goes back to the model, whether the call
// failed, and whether the run ends after it.
struct ToolOutput {
  core::JSONValue content{};  // a string, or an array of content parts
  bool isError = false;
  bool endsRun = false;

  static ToolOutput text(std::string text, bool isError = false, bool endsRun = false);
  static ToolOutput contentParts(core::JSONValue::Array parts, bool isError = false);
  // "Error: " + the first 2000 user-perceived characters of `message`.
  static ToolOutput error(std::string_view message);

  // The "Error: " text alone, for the runner's own error outputs (a tool
  // that threw, an unknown tool, arguments that were not JSON).
  static std::string errorText(std::string_view message);

  friend bool operator==(const ToolOutput&, const ToolOutput&) = default;
};

}  // namespace corvane::agent
