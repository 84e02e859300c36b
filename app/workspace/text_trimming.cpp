/*
 * Trims Unicode white space from both ends of UTF-8 text by decoding it to UTF-16 and moving two
 * indexes inwards.
 */
#include "workspace/text_trimming.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace corvane::workspace {

namespace {

bool isSpace(UChar32 c) { return u_isUWhiteSpace(c) != 0; }

}  // namespace

std::string trimmedText(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  int32_t begin = 0;
  int32_t end = u.length();
  while (begin < end && isSpace(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
  while (end > begin) {
    // end is exclusive, so the test looks at the code point before it; moveIndex32 keeps a
    // surrogate pair whole.
    const int32_t before = u.moveIndex32(end, -1);
    if (!isSpace(u.char32At(before))) break;
    end = before;
  }
  std::string out;
  u.tempSubStringBetween(begin, end).toUTF8String(out);
  return out;
}

}  // namespace corvane::workspace
