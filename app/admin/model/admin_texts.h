#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "corvane/foundation/translation_catalogs.h"

// The administration's texts and the one line a screen shows for a failed
// administration operation.
namespace corvane::app::admin {

// The text of `key` in `language` ("en", "en_GB", ...) with every
// "{{name}}" of `params` filled in. The one lookup of the administration:
// the language's "Admin" table (bundled with the administration area in each
// shipped language: Dutch, English, German and French), the application's
// catalogue of the language, the Dutch "Admin" table, then the catalogues'
// own fallback (Dutch, English, the key).
std::string adminText(std::string_view key, std::string_view language, const foundation::TextParams& params = {});

// The user message of an error in `language`: an AdminFailure's text; a
// callable's own message for invalid-argument, permission-denied and
// failed-precondition; the access guard's refusal, the unavailable failure,
// a lost connection and other backend failures by their keys; another error
// of this codebase by its message; anything else the generic text.
std::string callableErrorMessage(const std::exception& error, std::string_view language);
std::string callableErrorMessage(std::exception_ptr error, std::string_view language);

}  // namespace corvane::app::admin
