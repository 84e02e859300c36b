/*
 * Counts the characters a reader would see by letting ICU walk the cluster boundaries, and falls
 * back to counting UTF-8 lead bytes when ICU cannot be set up.
 */
#include "tools/grapheme_count.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace corvane::files::detail {

std::size_t graphemeCount(std::string_view text) {
  if (text.empty()) return 0;
  UErrorCode status = U_ZERO_ERROR;
  // The root locale keeps the count independent of the user's language settings.
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_FAILURE(status) || !breaks) {
    if (utext != nullptr) utext_close(utext);
    // Without ICU's data every byte that starts a scalar counts.
    std::size_t count = 0;
    for (char c : text)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
  }
  breaks->setText(utext, status);
  std::size_t count = 0;
  // The walk starts at boundary 0, so each further boundary ends exactly one cluster.
  breaks->first();
  while (breaks->next() != icu::BreakIterator::DONE) ++count;
  utext_close(utext);
  return count;
}

}  // namespace corvane::files::detail
