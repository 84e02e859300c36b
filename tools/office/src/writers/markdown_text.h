#pragma once

// Text helpers shared by the Markdown parsers.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/regex.h>
#include <unicode/uchar.h>

namespace corvane::office::markdown {

// A text as user-perceived characters: each cluster's bytes and its first
// code point (for the Unicode class tests).
struct Graphemes {
  std::vector<std::string> chars;
  std::vector<UChar32> first;

  explicit Graphemes(std::string_view text);
  std::size_t size() const { return chars.size(); }
  bool is(std::size_t i, char c) const { return i < chars.size() && chars[i].size() == 1 && chars[i][0] == c; }
  bool startsWith(std::size_t i, std::string_view ascii) const;
  std::optional<std::size_t> find(std::string_view ascii, std::size_t from) const;
  std::string join(std::size_t from, std::size_t to) const;
};

// A compiled ICU pattern shared read-only; matchers are made per call.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern, uint32_t flags = 0);
  // Captures of the first match in the text (absent groups as nothing), or
  // nothing when there is no match.
  std::optional<std::vector<std::optional<std::string>>> captures(std::string_view text) const;
  bool found(std::string_view text) const;
  std::string replacedAll(std::string_view text, std::string_view replacement) const;

 private:
  std::unique_ptr<icu::RegexPattern> pattern_;
};

bool isBlankChar(UChar32 c);
// Unicode white space (line breaks included).
inline bool isWhite(UChar32 c) { return u_isUWhiteSpace(c) != 0; }
// Nothing left after trimming spaces, tabs and space separators.
bool isBlank(std::string_view text);
// Trims spaces, tabs and space separators (not line feeds).
std::string trimBlanks(std::string_view text);

}  // namespace corvane::office::markdown
