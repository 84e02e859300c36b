#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/agent/model/decode_error.h"
#include "corvane/core/json_value.h"

namespace corvane::agent::detail {

// Strict reading of one record's JSON object. Every failure names the record
// and the key, so a bad stored record says exactly what is wrong with it.
class RecordReader {
 public:
  // Throws DecodeError(notAnObject) unless `value` is an object.
  RecordReader(const core::JSONValue& value, std::string_view record);

  // Required members: missing or null throw missingKey, the wrong JSON type
  // wrongType.
  const core::JSONValue& value(std::string_view key) const;  // any value, null included
  std::string string(std::string_view key) const;
  std::int64_t integer(std::string_view key) const;  // integral numbers in range only
  bool boolean(std::string_view key) const;
  std::vector<std::string> stringList(std::string_view key) const;
  const core::JSONValue::Array& array(std::string_view key) const;

  // Optional members: missing or null give nothing; the wrong type throws.
  std::optional<std::string> optionalString(std::string_view key) const;
  std::optional<std::int64_t> optionalInteger(std::string_view key) const;
  const core::JSONValue* optionalValue(std::string_view key) const;

  [[noreturn]] void fail(DecodeErrorCode code, std::string_view key, std::string_view why) const;

 private:
  const core::JSONValue& present(std::string_view key) const;

  const core::JSONObject* object_;
  std::string record_;
};

// The integer a JSON number holds exactly, when it lies in the signed 64-bit
// range; nothing for fractions, non-numbers and out-of-range values.
std::optional<std::int64_t> exactInteger(const core::JSONValue& value) noexcept;

}  // namespace corvane::agent::detail
