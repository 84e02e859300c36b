#pragma once

#include <string_view>

namespace corvane::core {

// Whether a field or variable name names a secret: the one rule of the code
// base for what is left out of an export, a report or a child's inherited
// environment. Its words count (camelCase, snake_case, kebab-case and
// UPPER_CASE are split): anything with token, secret, password, passwd,
// passphrase, passcode, credential, cookie, authorization or bearer in it;
// the words auth, oauth, pwd, pass, pin, pat, otp and jwt; a session id;
// and a key named for what it opens (apiKey, accessKey, privateKey,
// OPENAI_KEY), not for what it orders or names (sortKey, publicKey,
// messageKey).
bool isSecretName(std::string_view name);

// What stands where a secret was taken out of a text.
inline constexpr std::string_view kHiddenSecret = "[hidden]";

}  // namespace corvane::core
