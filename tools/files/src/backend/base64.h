#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "corvane/core/bytes.h"

namespace corvane::files::detail {

// Standard alphabet with padding, no line breaks.
std::string base64Encode(core::ByteView bytes);

// Characters outside the alphabet (and "=" padding at the end) are
// ignored; a text that cannot be base64 (one character left over, padding
// followed by data) gives nothing. Padding is optional.
std::optional<core::Bytes> base64Decode(std::string_view text);

}  // namespace corvane::files::detail
