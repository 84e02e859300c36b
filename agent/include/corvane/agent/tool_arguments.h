#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

// Readers with which tool bodies take their arguments out of the object the
// model sent. When the arguments are not an object every member is absent.
// Only requiredStringArgument throws.
namespace corvane::agent {

// The text of a string member (the empty text too); otherwise throws
// ToolFailure "Missing required argument '<name>' (a string)."
std::string requiredStringArgument(std::string_view name, const core::JSONValue& arguments);
// A string's text, or a number written as text (3, -2, 2.5, 1e-05).
std::optional<std::string> stringArgument(std::string_view name, const core::JSONValue& arguments);
// A number truncated toward zero, or a string spelling a decimal integer
// (surrounding spaces allowed, line breaks not).
std::optional<std::int64_t> intArgument(std::string_view name, const core::JSONValue& arguments);
// A bool, or the texts "true" / "false" in any case.
std::optional<bool> boolArgument(std::string_view name, const core::JSONValue& arguments);
// One string as a one-element list, or the string elements (and the "text"
// members of part objects) of an array; empty otherwise.
std::vector<std::string> stringListArgument(std::string_view name, const core::JSONValue& arguments);

}  // namespace corvane::agent
