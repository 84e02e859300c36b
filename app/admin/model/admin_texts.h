#pragma once

#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "corvane/foundation/translation_catalogs.h"

// The administration's own string table ("Admin") and the one line a
// screen shows for a failed administration operation.
namespace corvane::app::admin {

// The languages the table holds; any other language reads Dutch.
std::span<const std::string_view> adminTextLanguages() noexcept;
// Every key of the table; each is present in every language.
std::span<const std::string_view> adminTextKeys() noexcept;
// The text of `key` in `language` ("en", "en_GB", ...) with every
// "{{name}}" of `params` filled in; the key itself when the table lacks it.
std::string adminText(std::string_view key, std::string_view language, const foundation::TextParams& params = {});
// The text as stored, none when the language or key is missing.
const std::string_view* storedAdminText(std::string_view language, std::string_view key) noexcept;

// The user message of an error in `language`: an AdminFailure's text; a
// callable's own message for invalid-argument, permission-denied and
// failed-precondition; the access guard's refusal, the unavailable failure,
// a lost connection and other backend failures by their keys; another error
// of this codebase by its message; anything else the generic text.
std::string callableErrorMessage(const std::exception& error, std::string_view language);
std::string callableErrorMessage(std::exception_ptr error, std::string_view language);

}  // namespace corvane::app::admin
