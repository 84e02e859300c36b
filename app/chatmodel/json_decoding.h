#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "corvane/core/json_value.h"

// Strict readers for JSON resources and JSON texts: a missing required key
// or a value of another type throws agent::DecodeError naming the record
// and the key. Null counts as missing.
namespace corvane::chatmodel::strict {

const core::JSONValue& object(const core::JSONValue& value, const char* record);
std::string text(const core::JSONValue& object, const char* record, const char* key);
std::optional<std::string> optionalText(const core::JSONValue& object, const char* record, const char* key);
std::vector<std::string> textList(const core::JSONValue& object, const char* record, const char* key);
std::optional<std::vector<std::string>> optionalTextList(const core::JSONValue& object, const char* record,
                                                         const char* key);
const core::JSONValue::Array& list(const core::JSONValue& object, const char* record, const char* key);
const core::JSONValue& member(const core::JSONValue& object, const char* record, const char* key);
// A whole number (no fraction) that fits in 64 bits.
std::int64_t integer(const core::JSONValue& object, const char* record, const char* key);
std::optional<std::int64_t> optionalInteger(const core::JSONValue& object, const char* record, const char* key);

}  // namespace corvane::chatmodel::strict
