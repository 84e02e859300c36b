#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::office {

// Rewrites near-miss argument shapes of the office tools (the object sent as
// JSON text, other key names, a path without "/" or extension) into the
// shape their readers expect. Never fails: what it cannot repair it leaves,
// and the tool's reader answers with shapeError().
class OfficeToolArguments {
 public:
  static core::JSONValue repair(std::string_view toolName, core::JSONValue arguments);
  // The reply to arguments that still do not fit: at most five problems and
  // an example call of the tool.
  static std::string shapeError(std::string_view toolName, const std::vector<std::string>& problems);

  // Moves a path alias to `key`, trims it, puts "/" in front and, when
  // `extension` is given and the path has none, appends it.
  static void normalizePath(core::JSONValue::Object& arguments, std::string_view key,
                            std::optional<std::string_view> extension);
  // A number written as text ("7,5", " 12 ", "-0.25"), not one that could be
  // a thousands separator ("1,000") or another spelling ("7.50", "007").
  static bool isNumberText(std::string_view text);
  // "a, b;;c" becomes ["a","b","c"]; any other value comes back unchanged.
  static core::JSONValue splitTextList(const core::JSONValue& value);
  // Trims tabs and space separators (not line breaks) at both ends.
  static std::string trimmed(std::string_view text);
};

}  // namespace corvane::office
