/*
 * Turns a UTF-16 selection in a shown message into an annotation that carries the passage, the
 * text around it and a start position, with the texts in UTF-8. The checks come first, and a
 * selection that fails one gives nothing. Past them, the text on each side of the passage is cut
 * into graphemes: the boundaries before it yield both the prefix and the start, those after it the
 * suffix.
 */
#include "composer/annotation_candidate.h"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "composer/composer_rules.h"
#include "corvane/core/icu_strings.h"

namespace corvane::composer {
namespace {

// Grapheme boundaries of `text`, in UTF-16 offsets, first 0 and last length.
std::vector<std::int32_t> graphemeBoundaries(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::vector<std::int32_t> bounds;
  // Without an ICU iterator the boundaries fall between code points instead, so a surrogate pair
  // still stays whole.
  if (U_FAILURE(status)) {
    for (std::int32_t i = 0; i <= text.length(); i = text.moveIndex32(i, 1)) {
      bounds.push_back(i);
      // moveIndex32 stays at the end once it is there, so without this break the loop would push
      // the length forever.
      if (i == text.length()) break;
    }
    return bounds;
  }
  it->setText(text);
  for (std::int32_t at = it->first(); at != icu::BreakIterator::DONE; at = it->next()) bounds.push_back(at);
  return bounds;
}

}  // namespace

std::optional<chatmodel::ChatTextAnnotation> annotationCandidate(const PassageSelection& selection) {
  if (!selection.location) return std::nullopt;
  if (selection.length < 1 || selection.length > kMaxPassageLength) return std::nullopt;
  const auto shown = icu::UnicodeString::fromUTF8(selection.shownText);
  const std::int64_t location = *selection.location;
  if (location < 0 || location + selection.length > shown.length()) return std::nullopt;
  if (selection.rawFieldUtf16Length > kMaxFieldLength) return std::nullopt;
  // Both values fit in 32 bits, since the check above holds them within shown.length().
  const auto begin = static_cast<std::int32_t>(location);
  const auto count = static_cast<std::int32_t>(selection.length);
  const auto text = core::utf8String(icu::UnicodeString(shown, begin, count));
  if (isTextBlank(text)) return std::nullopt;

  const icu::UnicodeString before(shown, 0, begin);
  const icu::UnicodeString after(shown, begin + count);
  chatmodel::ChatTextAnnotation candidate;
  candidate.sourceMessageId = selection.sourceMessageId;
  candidate.sourceField = selection.sourceField;
  candidate.sourceContent = selection.sourceContent;
  candidate.sourceIndex = selection.sourceIndex;
  candidate.text = text;

  const auto beforeBounds = graphemeBoundaries(before);
  // There is one boundary more than there are graphemes. With 100 graphemes before the passage,
  // the prefix starts at boundary 20 and holds the last 80; with 30 it starts at 0.
  const auto beforeCount = static_cast<std::int32_t>(beforeBounds.size()) - 1;
  const auto prefixStart = beforeBounds[static_cast<std::size_t>(std::max(0, beforeCount - kContextCharacters))];
  candidate.prefix = core::utf8String(icu::UnicodeString(before, prefixStart));
  const auto afterBounds = graphemeBoundaries(after);
  const auto afterCount = static_cast<std::int32_t>(afterBounds.size()) - 1;
  candidate.suffix = core::utf8String(
      icu::UnicodeString(after, 0, afterBounds[static_cast<std::size_t>(std::min(afterCount, kContextCharacters))]));

  // Whitespace graphemes are not counted, judged by their first code point: "Hi, you " before the
  // passage gives 6.
  std::int64_t start = 0;
  for (std::size_t i = 0; i + 1 < beforeBounds.size(); ++i) {
    if (!u_hasBinaryProperty(before.char32At(beforeBounds[i]), UCHAR_WHITE_SPACE)) ++start;
  }
  candidate.start = start;
  return candidate;
}

}  // namespace corvane::composer
