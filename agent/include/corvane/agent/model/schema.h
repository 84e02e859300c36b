#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::agent {

// Builders of the JSON schemas with which tools describe their arguments.
struct Schema {
  Schema() = delete;

  // "required" only when not empty; "additionalProperties": false only when
  // the flag is false. Our tools pass false.
  static core::JSONValue object(core::JSONObject properties, std::vector<std::string> required = {},
                                bool additionalProperties = false);
  // "enum" whenever a list is given, an empty one too.
  static core::JSONValue string(std::string description,
                                std::optional<std::vector<std::string>> allowed = std::nullopt);
  static core::JSONValue integer(std::string description,
                                 std::optional<std::int64_t> minimum = std::nullopt,
                                 std::optional<std::int64_t> maximum = std::nullopt);
  static core::JSONValue number(std::string description);
  static core::JSONValue boolean(std::string description);
  static core::JSONValue array(core::JSONValue items, std::string description,
                               std::optional<std::int64_t> maxItems = std::nullopt);
  // {"type": "object", "additionalProperties": true}: the schema of a
  // catalogue tool that names no parameters. Built once, shared.
  static const core::JSONValue& anyObject();
};

}  // namespace corvane::agent
