#pragma once

#include <string>
#include <string_view>

#include "corvane/core/error.h"

namespace corvane::foundation {

// Why a file could not be taken in.
enum class FileFailureCode {
  invalidName,
  unavailable,
  tooLarge,
  processing,
};

// The translation key of the user message of each case ("FILE.INVALID_NAME",
// ...).
std::string_view fileFailureMessageKey(FileFailureCode code) noexcept;

// A file problem. what() is a developer text; screens show the translated
// text of fileFailureMessageKey(code()).
class FileFailure : public TypedError<FileFailureCode> {
 public:
  using TypedError::TypedError;
};

}  // namespace corvane::foundation
