#pragma once

#include <string>

#include "corvane/core/error.h"

namespace corvane::agent {

enum class LocalStoreErrorCode {
  invalid,   // "invalid": an id does not match its pattern
  tooLarge,  // "too large": the record's JSON text is over its limit
  notFound,  // "not_found": no such message for the account
};

// A refused offline chat, message or session operation; message() is the
// fixed text of its code. Nothing was written when it is thrown.
class LocalStoreError : public TypedError<LocalStoreErrorCode> {
 public:
  explicit LocalStoreError(LocalStoreErrorCode code) : TypedError(code, text(code)) {}
  std::string message() const { return what(); }

  static std::string text(LocalStoreErrorCode code) {
    switch (code) {
      case LocalStoreErrorCode::invalid: return "invalid";
      case LocalStoreErrorCode::tooLarge: return "too large";
      case LocalStoreErrorCode::notFound: return "not_found";
    }
    return "invalid";
  }
};

}  // namespace corvane::agent
