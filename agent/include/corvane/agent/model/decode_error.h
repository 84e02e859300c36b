#pragma once

#include <string>

#include "corvane/core/error.h"

namespace corvane::agent {

// Why a stored or received JSON form could not be read as one of the agent's
// records.
enum class DecodeErrorCode {
  notAnObject,   // the value is not a JSON object where a record was expected
  missingKey,    // a required key is absent (or null where null is not allowed)
  wrongType,     // a key holds a value of the wrong JSON type
  invalidValue,  // the type is right but the value is not one the record allows
};

// A strict decoding failure. `record` names the record type and `key` the
// member that failed (empty when the value as a whole is wrong), so the
// message tells which field of which record was at fault.
class DecodeError : public TypedError<DecodeErrorCode> {
 public:
  DecodeError(DecodeErrorCode code, std::string record, std::string key,
              const std::string& message)
      : TypedError(code, message), record_(std::move(record)), key_(std::move(key)) {}

  const std::string& record() const noexcept { return record_; }
  const std::string& key() const noexcept { return key_; }

 private:
  std::string record_;
  std::string key_;
};

}  // namespace corvane::agent
