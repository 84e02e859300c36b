#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::integrations {

// Text limits of the tools count UTF-16 code units, as the model side does.
std::size_t utf16Length(std::string_view text) noexcept;

// The longest prefix of at most `maxUTF16` code units that ends on a
// character (grapheme cluster) boundary; the text itself when it fits. No
// marker is added.
std::string truncatedPrefix(std::string_view text, std::size_t maxUTF16);
// The same for the end of the text.
std::string truncatedSuffix(std::string_view text, std::size_t maxUTF16);

// Trimmed of white space, line breaks and U+FEFF at both ends.
std::string trimmedText(std::string_view text);

}  // namespace corvane::integrations
