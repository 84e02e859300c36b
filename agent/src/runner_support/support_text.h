#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

// Text helpers of the runner's parts that need ICU: regular expressions in
// ICU syntax, case mapping and diacritic folding.
namespace corvane::agent::detail {

// Every match of `pattern` replaced by `replacement` (literal text).
std::string regexReplaceAll(std::string_view text, std::string_view pattern,
                            std::string_view replacement, bool caseInsensitive = false);
// True when `pattern` matches somewhere in `text` (use ^ to anchor).
bool regexFind(std::string_view text, std::string_view pattern, bool caseInsensitive = false);
// The groups of a whole-text match (group 0 first; an unmatched group is
// nullopt-like: empty and flagged false), or empty when it does not match.
struct RegexGroups {
  bool matched = false;
  std::vector<std::string> groups;
  std::vector<bool> present;
};
RegexGroups regexMatchWhole(std::string_view text, std::string_view pattern,
                            bool caseInsensitive = false, bool dotAllMultiline = false);

std::string lowercased(std::string_view text);
// Lower-cased with combining marks removed (é -> e).
std::string foldedLower(std::string_view text);

// Splits at every run of white space and line breaks; no empty pieces.
std::vector<std::string> splitWhitespace(std::string_view text);
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);
void replaceAll(std::string& text, std::string_view from, std::string_view to);

}  // namespace corvane::agent::detail
