/*
 * Turns prompts, model answers and stored file names into chat titles, and chat texts into a list
 * of words for searching. Text is converted from UTF-8 to ICU strings for the work and back for
 * the result. Cleaning and normalizing are chains of regex replacements whose order matters,
 * because an early step can remove characters a later pattern looks for. Lengths are counted
 * through one shared list of character boundaries. When an ICU call fails, the helpers go on with
 * the text they had or with a simpler split.
 */
#include "chatrun/chat_title_text.h"

#include <memory>
#include <set>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "corvane/core/icu_strings.h"

namespace corvane::chatrun {
namespace {

// Every match of `pattern` replaced by `with`. The patterns are fixed
// texts of this file, so a compile failure is a programming error that
// leaves the text as it was.
icu::UnicodeString replaced(const icu::UnicodeString& text, const char* pattern, const char* with,
                            uint32_t flags = 0) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(
      new icu::RegexMatcher(icu::UnicodeString::fromUTF8(pattern), text, flags, status));
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = matcher->replaceAll(icu::UnicodeString::fromUTF8(with), status);
  return U_FAILURE(status) ? text : out;
}

bool isBlank(UChar c) { return c == u' ' || c == u'\t'; }

icu::UnicodeString trimmedBlanks(const icu::UnicodeString& text) {
  int32_t begin = 0;
  int32_t end = text.length();
  while (begin < end && isBlank(text.charAt(begin))) ++begin;
  while (end > begin && isBlank(text.charAt(end - 1))) --end;
  return icu::UnicodeString(text, begin, end - begin);
}

icu::UnicodeString collapsedWhitespace(const icu::UnicodeString& text) {
  return trimmedBlanks(replaced(text, "\\s+", " "));
}

// Offsets (UTF-16 units) of the character boundaries of a text.
std::vector<int32_t> characterBoundaries(const icu::UnicodeString& text) {
  std::vector<int32_t> bounds;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    // Without a break iterator each code point counts as a character. moveIndex32 stays at the end
    // once it gets there, so the break is what ends this loop.
    for (int32_t i = 0; i <= text.length(); i = text.moveIndex32(i, 1)) {
      bounds.push_back(i);
      if (i == text.length()) break;
    }
    return bounds;
  }
  it->setText(text);
  // Both 0 and the text length are included, so n characters give n + 1 offsets and an empty text
  // gives the single offset 0.
  for (int32_t p = it->first(); p != icu::BreakIterator::DONE; p = it->next()) bounds.push_back(p);
  return bounds;
}

icu::UnicodeString truncated(const icu::UnicodeString& text, std::size_t limit) {
  const std::vector<int32_t> bounds = characterBoundaries(text);
  const std::size_t count = bounds.empty() ? 0 : bounds.size() - 1;
  if (count <= limit) return text;
  // One character beyond the limit is included, so a space directly after the last allowed
  // character is found and the word before it stays whole. More than `limit` characters means that
  // bounds[limit + 1] exists.
  const icu::UnicodeString head(text, 0, bounds[limit + 1]);
  icu::UnicodeString result;
  const int32_t space = head.lastIndexOf(u' ');
  std::size_t charsBefore = 0;
  if (space >= 0) {
    while (charsBefore < bounds.size() && bounds[charsBefore] < space) ++charsBefore;
  }
  // With limit 30, a last space after 15 characters cuts there; one after 14 would lose too much,
  // so the text is cut at 30 characters, inside a word if need be.
  if (space >= 0 && charsBefore >= limit / 2) {
    result = icu::UnicodeString(head, 0, space);
  } else {
    result = icu::UnicodeString(text, 0, bounds[limit]);
  }
  return trimmedBlanks(result);
}

icu::UnicodeString readableStoredFileNameU(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  icu::RegexMatcher matcher(
      icu::UnicodeString::fromUTF8(
          "^[0-9a-f]{8}-[0-9a-f]{4}-[1-5][0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}_(.+)$"),
      text, UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL, status);
  if (U_FAILURE(status) || !matcher.matches(status) || U_FAILURE(status)) return text;
  icu::UnicodeString name = matcher.group(1, status);
  if (U_FAILURE(status)) return text;
  name = replaced(name, "\\.[a-z0-9]{1,10}$", "", UREGEX_CASE_INSENSITIVE);
  name = replaced(name, "[_-]+", " ");
  name = collapsedWhitespace(name);
  // A name that was nothing but an extension or separators ends up empty here; the stored name is
  // then kept whole.
  if (name.isEmpty()) return text;
  const std::vector<int32_t> bounds = characterBoundaries(name);
  const int32_t firstEnd = bounds.size() > 1 ? bounds[1] : name.length();
  icu::UnicodeString first(name, 0, firstEnd);
  first.toUpper(icu::Locale::getRoot());
  return first + icu::UnicodeString(name, firstEnd);
}

icu::UnicodeString cleanTitleTextU(const icu::UnicodeString& text) {
  icu::UnicodeString t =
      replaced(text, "^\\s*[\"'\\u201C\\u201D\\u2018\\u2019]+|[\"'\\u201C\\u201D\\u2018\\u2019]+\\s*$", "");
  t = trimmedBlanks(t);
  // This has to run before the markdown marks go: the pattern needs the underscore after the UUID,
  // which the next step would turn into a space. Quotes and blanks go first because the pattern is
  // anchored at the start.
  t = readableStoredFileNameU(t);
  t = replaced(t, "[`*_#>{}\\[\\]]", " ");
  return collapsedWhitespace(t);
}

}  // namespace

std::string cleanTitleText(std::string_view text) { return core::utf8String(cleanTitleTextU(core::icuString(text))); }

std::string readableStoredFileName(std::string_view text) {
  return core::utf8String(readableStoredFileNameU(core::icuString(text)));
}

std::string truncateAtWordBoundary(std::string_view text, std::size_t limit) {
  return core::utf8String(truncated(core::icuString(text), limit));
}

std::string firstCharacters(std::string_view text, std::size_t count) {
  const icu::UnicodeString u = core::icuString(text);
  const std::vector<int32_t> bounds = characterBoundaries(u);
  if (bounds.size() <= count + 1) return std::string(text);
  return core::utf8String(icu::UnicodeString(u, 0, bounds[count]));
}

std::string promptTitle(std::string_view prompt) {
  icu::UnicodeString y = cleanTitleTextU(core::icuString(prompt));
  y = replaced(y, "https?://\\S+", " ", UREGEX_CASE_INSENSITIVE);
  y = collapsedWhitespace(y);
  y = truncated(y, kTitleLimit);
  return y.isEmpty() ? std::string(kFallbackTitle) : core::utf8String(y);
}

std::string normalizedSearchText(std::string_view text) {
  icu::UnicodeString t = core::icuString(text);
  t.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  if (U_SUCCESS(status)) {
    // Decomposition splits "é" into "e" and U+0301, so the loop below can drop the accent alone.
    // "Café-menu 3B" ends as "cafe menu 3b".
    icu::UnicodeString decomposed = nfd->normalize(t, status);
    if (U_SUCCESS(status)) t = decomposed;
  }
  icu::UnicodeString kept;
  for (int32_t i = 0; i < t.length(); i = t.moveIndex32(i, 1)) {
    const UChar32 c = t.char32At(i);
    if (c >= 0x300 && c <= 0x36F) continue;
    kept.append(c);
  }
  kept = replaced(kept, "[`*_#\\[\\](){}>~|]", " ");
  // The scheme goes while "://" is still there to recognize it; after the letter and number pass
  // "https" would remain as a search word.
  kept = replaced(kept, "https?://", " ");
  icu::UnicodeString words;
  for (int32_t i = 0; i < kept.length(); i = kept.moveIndex32(i, 1)) {
    const UChar32 c = kept.char32At(i);
    const int32_t mask = U_GET_GC_MASK(c);
    if ((mask & (U_GC_L_MASK | U_GC_N_MASK)) != 0) {
      words.append(c);
    } else {
      words.append(u' ');
    }
  }
  return core::utf8String(collapsedWhitespace(words));
}

std::string chatSearchText(const std::optional<std::string>& previous, std::string_view title,
                           std::string_view prompt, std::string_view answer) {
  const std::string_view texts[] = {previous ? std::string_view(*previous) : std::string_view(), title, prompt,
                                    answer};
  std::set<std::string> taken;
  std::string out;
  std::size_t count = 0;
  // Earlier texts take precedence: once the list holds kSearchWordLimit words, new words from the
  // title, prompt or answer are no longer added.
  for (std::string_view text : texts) {
    const std::string normal = normalizedSearchText(text);
    std::size_t pos = 0;
    while (pos <= normal.size()) {
      if (count >= kSearchWordLimit) return out;
      std::size_t end = normal.find(' ', pos);
      if (end == std::string::npos) end = normal.size();
      std::string word = normal.substr(pos, end - pos);
      // Moved on before the checks below, so each `continue` goes to the next word. An empty text
      // gives one empty word and then stops, as pos 1 is past size 0.
      pos = end + 1;
      if (word.empty()) continue;
      if (characterBoundaries(core::icuString(word)).size() < 3) continue;  // fewer than 2 characters
      if (!taken.insert(word).second) continue;
      if (!out.empty()) out += ' ';
      out += word;
      ++count;
    }
  }
  return out;
}

}  // namespace corvane::chatrun
