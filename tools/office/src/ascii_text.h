#pragma once

// ASCII text rules the office code shares (formats, colours, extensions).

#include <cctype>
#include <string>

namespace corvane::office::ascii {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

inline bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

inline std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace corvane::office::ascii
