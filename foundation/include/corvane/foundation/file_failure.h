#pragma once

#include <exception>
#include <optional>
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

// The key of the fixed user text a caught error stands for, tested in this
// order:
//   - a network error of the HTTP client (any case): "COMMON.NO_CONNECTION";
//   - a backend or callable error that is unavailable or past its deadline:
//     "COMMON.NO_CONNECTION";
//   - a callable that nothing serves here (unimplemented): "ERRORS.NOT_SERVED";
//   - any other backend or callable error: "CHAT.GENERIC_ERROR" (the
//     server's own message is never shown);
//   - a FileFailure: the key of its case;
//   - a cloud file processing error: its own key.
// None for the other errors of this codebase (corvane::Error), whose
// message is already meant for users; an error from outside it (the
// standard library's, a file system error) is "CHAT.GENERIC_ERROR".
std::optional<std::string_view> errorMessageKey(const std::exception& error) noexcept;

// The one line a screen shows for a caught error: the text of
// errorMessageKey() in the interface language (L10n::localized), else the
// error's own message. Never throws, never empty.
std::string nativeErrorMessage(const std::exception& error);
// The same for the error being handled (call inside a catch block); the
// generic text when it is not a std::exception.
std::string nativeErrorMessage(std::exception_ptr error);

// What a screen says when an operation fails: `head` (the operation's own
// "... failed." text) followed by nativeErrorMessage(error), or `head`
// alone when the error's line says the same. Never a backend's raw text.
std::string nativeFailureLine(const std::string& head, const std::exception& error);

}  // namespace corvane::foundation
