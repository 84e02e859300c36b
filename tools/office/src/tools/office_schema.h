/*
 * Declares functions that return JSON Schema pieces by value, so a schema can be written as one
 * nested expression, such as array(string(), "names", 1, 5) for a list of one to five texts. An
 * argument left at nullopt puts no keyword in the result.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

// The builders of the office tools' parameter schemas. Every object with
// named properties refuses members it does not name.
namespace corvane::office::schema {

// Names in required have to be spelled as in properties, since the two are not compared here.
core::JSONValue object(core::JSONObject properties, std::vector<std::string> required = {},
                       std::optional<std::string> description = std::nullopt);
core::JSONValue string(std::optional<std::string> description = std::nullopt,
                       std::optional<std::int64_t> minLength = std::nullopt,
                       std::optional<std::int64_t> maxLength = std::nullopt,
                       std::optional<std::vector<std::string>> allowed = std::nullopt);
// JSON Schema limits are inclusive: integer("n", 1, 3) allows 1, 2 and 3.
core::JSONValue integer(std::optional<std::string> description = std::nullopt,
                        std::optional<std::int64_t> minimum = std::nullopt,
                        std::optional<std::int64_t> maximum = std::nullopt,
                        std::optional<std::int64_t> defaultValue = std::nullopt);
core::JSONValue array(core::JSONValue items, std::optional<std::string> description = std::nullopt,
                      std::optional<std::int64_t> minItems = std::nullopt,
                      std::optional<std::int64_t> maxItems = std::nullopt);
core::JSONValue anyOf(std::vector<core::JSONValue> alternatives, std::optional<std::string> description = std::nullopt);
// {"type": <name>}
core::JSONValue plain(const char* type);

}  // namespace corvane::office::schema
