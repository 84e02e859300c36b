#pragma once

#include <cstring>

namespace corvane::rendering {

// The characters a backslash escapes in Markdown.
inline bool isAsciiPunctuation(char c) {
  return c != '\0' && std::strchr("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", c) != nullptr;
}

}  // namespace corvane::rendering
