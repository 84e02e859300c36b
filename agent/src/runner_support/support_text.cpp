/*
 * Text helpers built on ICU: regular expressions, lowercasing, accent folding and splitting on
 * Unicode white space, plus plain joining and replacing. The regex and case functions convert
 * UTF-8 to ICU's UTF-16 strings, work there and convert back. ICU errors are not passed on: a
 * replacement returns its input, a search reports no match, and folding falls back to lowercase.
 */
#include "support_text.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <memory>

#include "corvane/core/icu_strings.h"

namespace corvane::agent::detail {

namespace {

// The matcher refers to the input instead of copying it, so the caller's string must outlive it;
// that is why callers hold it in a named local. A pattern that does not compile gives null.
std::unique_ptr<icu::RegexMatcher> matcher(std::string_view pattern, const icu::UnicodeString& input,
                                           uint32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  auto m = std::make_unique<icu::RegexMatcher>(core::icuString(pattern), input, flags, status);
  if (U_FAILURE(status)) return nullptr;
  return m;
}

}  // namespace

std::string regexReplaceAll(std::string_view text, std::string_view pattern,
                            std::string_view replacement, bool caseInsensitive) {
  const icu::UnicodeString input = core::icuString(text);
  auto m = matcher(pattern, input, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0);
  if (!m) return std::string(text);
  // Replacement texts are literal: "$" and "\\" lose their special meaning.
  std::string quoted;
  for (char ch : replacement) {
    // A replacement of "$1" is passed on as "\$1" and so inserted as those two characters, not as
    // group 1.
    if (ch == '$' || ch == '\\') quoted.push_back('\\');
    quoted.push_back(ch);
  }
  const icu::UnicodeString literal = core::icuString(quoted);
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString out = m->replaceAll(literal, status);
  if (U_FAILURE(status)) return std::string(text);
  return core::utf8String(out);
}

// Looks for the pattern anywhere in the text, unlike regexMatchWhole, which needs it to cover the
// whole text.
bool regexFind(std::string_view text, std::string_view pattern, bool caseInsensitive) {
  const icu::UnicodeString input = core::icuString(text);
  auto m = matcher(pattern, input, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0);
  if (!m) return false;
  UErrorCode status = U_ZERO_ERROR;
  const bool found = m->find(status);
  return U_SUCCESS(status) && found;
}

// On a match, groups and present run in parallel, with the whole match at index 0. For the pattern
// (a)|(b) on "b", group 1 is empty and not present, while group 2 is "b" and present.
RegexGroups regexMatchWhole(std::string_view text, std::string_view pattern, bool caseInsensitive,
                            bool dotAllMultiline) {
  RegexGroups result;
  const icu::UnicodeString input = core::icuString(text);
  uint32_t flags = caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
  if (dotAllMultiline) flags |= UREGEX_DOTALL;
  auto m = matcher(pattern, input, flags);
  if (!m) return result;
  UErrorCode status = U_ZERO_ERROR;
  if (!m->matches(status) || U_FAILURE(status)) return result;
  result.matched = true;
  for (int32_t g = 0; g <= m->groupCount(); ++g) {
    // ICU calls do nothing when handed a failed status, so it is reset for each group to keep one
    // failure from spoiling the next.
    status = U_ZERO_ERROR;
    const int32_t start = m->start(g, status);
    // A start of -1 means the group took no part in the match, which present tells apart from a
    // group that matched empty text.
    if (U_FAILURE(status) || start < 0) {
      result.groups.emplace_back();
      result.present.push_back(false);
      continue;
    }
    status = U_ZERO_ERROR;
    result.groups.push_back(core::utf8String(m->group(g, status)));
    result.present.push_back(true);
  }
  return result;
}

std::string lowercased(std::string_view text) {
  icu::UnicodeString u = core::icuString(text);
  // The root locale keeps the result the same on every machine; under a Turkish locale "I" would
  // become a dotless i.
  u.toLower(icu::Locale::getRoot());
  return core::utf8String(u);
}

// Decomposes the lowercased text and drops the combining marks: "É" becomes "é", then "e" plus an
// accent, then "e". Letters without a decomposition, such as "ø", stay as they are.
std::string foldedLower(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString u = core::icuString(text);
  u.toLower(icu::Locale::getRoot());
  if (U_FAILURE(status) || nfd == nullptr) return core::utf8String(u);
  const icu::UnicodeString decomposed = nfd->normalize(u, status);
  if (U_FAILURE(status)) return core::utf8String(u);
  icu::UnicodeString out;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) out.append(c);
    // A code point outside the basic plane takes two UTF-16 units, so the step depends on c.
    i += U16_LENGTH(c);
  }
  return core::utf8String(out);
}

// Runs of white space make one break and the ends give no empty pieces: " a  b " yields "a" and
// "b".
std::vector<std::string> splitWhitespace(std::string_view text) {
  std::vector<std::string> pieces;
  std::string current;
  std::size_t i = 0;
  while (i < text.size()) {
    UChar32 c = 0;
    const std::size_t start = i;
    int32_t index = static_cast<int32_t>(i);
    U8_NEXT(text.data(), index, static_cast<int32_t>(text.size()), c);
    i = static_cast<std::size_t>(index);
    // U8_NEXT gives a negative c for malformed bytes; they count as text and are copied unchanged
    // into the piece.
    const bool space = c >= 0 && (u_isUWhiteSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029);
    if (space) {
      if (!current.empty()) pieces.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      current.clear();
    } else {
      current.append(text.substr(start, i - start));
    }
  }
  if (!current.empty()) pieces.push_back(std::move(current));
  return pieces;
}

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(pieces[i]);
  }
  return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty search text is found at any position, so the loop would not end.
  if (from.empty()) return;
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    // Continues after the inserted text, so replacing "a" by "aa" ends instead of matching its own
    // output.
    pos += to.size();
  }
}

}  // namespace corvane::agent::detail
