#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::app::session {

// Unicode text rules the sign-in screens apply (ICU underneath).
std::string lowerCased(std::string_view text);  // full lower-casing, locale-neutral
std::string upperCased(std::string_view text);
std::size_t graphemeCount(std::string_view text);
std::string firstGrapheme(std::string_view text);
// Whitespace and line breaks trimmed at both ends.
std::string trimmedWhitespace(std::string_view text);
// Blanks and tabs only, not line breaks.
std::string trimmedBlanks(std::string_view text);
// Whether the list holds the text exactly (role names, claims).
inline bool containsText(const std::vector<std::string>& list, std::string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

}  // namespace corvane::app::session
