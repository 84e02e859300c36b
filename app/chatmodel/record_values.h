#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/document_value.h"
#include "corvane/core/json_value.h"

// Readers of loosely typed record fields. A record is read leniently: a value
// of another type than expected counts as missing, and a list counts only
// when every element has the expected type.
namespace corvane::chatmodel::record {

using backend::DocumentData;
using backend::DocumentValue;

const DocumentValue* field(const DocumentData& data, std::string_view key) noexcept;

std::optional<std::string> text(const DocumentValue* value);
std::optional<std::string> text(const DocumentData& data, std::string_view key);
// A text that is not empty.
std::optional<std::string> nonEmptyText(const DocumentData& data, std::string_view key);
std::optional<bool> flag(const DocumentData& data, std::string_view key);
// A 64-bit integer, or a double with an integral value in range.
std::optional<std::int64_t> integer(const DocumentValue* value);
std::optional<std::int64_t> integer(const DocumentData& data, std::string_view key);

const DocumentData* map(const DocumentValue* value) noexcept;
const DocumentData* map(const DocumentData& data, std::string_view key) noexcept;
const DocumentValue::Array* list(const DocumentData& data, std::string_view key) noexcept;

// A list whose elements are all texts (an empty list included).
std::optional<std::vector<std::string>> textList(const DocumentValue* value);
std::vector<std::string> textListOrEmpty(const DocumentData& data, std::string_view key);
// A list whose elements are all maps.
std::optional<std::vector<const DocumentData*>> mapList(const DocumentValue* value);
std::vector<const DocumentData*> mapListOrEmpty(const DocumentData& data, std::string_view key);

// The JSON form of any record value, the way the platform's value bridge
// converts it: a timestamp becomes its seconds since 1970; bytes, references,
// geo points and the server-time marker have none and become null.
core::JSONValue anyJSON(const DocumentValue& value);
core::JSONValue anyJSON(const DocumentData& data);
// The reverse for JSON-shaped input (objects become maps).
DocumentValue fromJSON(const core::JSONValue& value);

// Joins texts with a separator.
std::string joined(const std::vector<std::string>& parts, std::string_view separator);

}  // namespace corvane::chatmodel::record
