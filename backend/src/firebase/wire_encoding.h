#pragma once

#include <optional>
#include <string>
#include <string_view>

// Small codecs shared by the Firebase wire formats: base64 (standard and
// URL-safe) and percent-encoding.
namespace corvane::backend::firebase {

std::string base64Encode(std::string_view bytes);
// Accepts the standard or the URL-safe alphabet (one per text), with or
// without padding; otherwise as strict as core::base64Decode.
std::optional<std::string> base64Decode(std::string_view text);

// Every byte outside the URL-unreserved set percent-encoded ("/" too).
std::string percentEncode(std::string_view text);

}  // namespace corvane::backend::firebase
