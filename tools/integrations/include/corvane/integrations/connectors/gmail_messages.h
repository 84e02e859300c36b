#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::integrations::gmail {

// What the model sees of one Gmail message: sender, subject, date, readable
// body and attachment names instead of Gmail's MIME tree.
core::JSONValue messageSummary(const core::JSONValue& message);
// `name` is lower-case; the first header of that name, any case.
std::string headerValue(std::string_view name, const core::JSONValue* headers);
// A part's own plain text, else its children's, else its own HTML as text.
std::string bodyText(const core::JSONValue* part);
// File names of the whole part tree, in pre-order.
std::vector<std::string> attachmentNames(const core::JSONValue* part);
// URL-safe Base64 with or without padding; the empty text when invalid.
std::string base64URLDecoded(std::string_view text);
std::string htmlToText(std::string_view html);

}  // namespace corvane::integrations::gmail
