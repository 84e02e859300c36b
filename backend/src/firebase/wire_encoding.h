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
// One segment of a URL path as Google's own clients write it: RFC 3986's
// path characters (unreserved, sub-delims, ":" and "@") stay as they are, so
// "(default)" is sent literally; "/", "?", "#", "%", spaces, controls and
// non-ASCII bytes are escaped.
std::string percentEncodePathSegment(std::string_view text);

}  // namespace corvane::backend::firebase
