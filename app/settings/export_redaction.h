#pragma once

#include <string>
#include <string_view>

#include "corvane/core/json_value.h"
#include "corvane/core/secret_names.h"

namespace corvane::settings {

// The one rule for secrets in the files the settings write for someone
// else to read (the diagnostics report, the support bundle, the export of
// the account's local data): what it finds never leaves the machine.

// Whether a field or variable name names a secret: core::isSecretName, the
// code base's one rule for secret names.
bool isSecretField(std::string_view name);

// The text with every secret in it replaced by kHiddenSecret: the password
// (or a lone user name) of an address ("https://user:pw@host"), a JWT, an
// access token of a known shape (GitHub, GitLab, npm, OpenAI, Anthropic,
// Stripe, AWS, Google, Slack, Hugging Face), the token after "Bearer" or
// "Basic", a private key block, and the value of a secret-named assignment
// ("OPENAI_KEY=...", "password: ...", "?access_token=...").
std::string withoutSecretText(std::string_view text);
inline constexpr std::string_view kHiddenSecret = core::kHiddenSecret;

// The value with every secret-named field removed and every text passed
// through withoutSecretText, at any depth.
core::JSONValue withoutSecrets(const core::JSONValue& value);

}  // namespace corvane::settings
