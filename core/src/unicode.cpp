/*
 * Compares, counts, cuts and encodes UTF-8 text by character rather than by byte. Equivalence,
 * hashing and toNFC share one normalising step that reports whether it wrote a new form, so text
 * already in NFC is used as it stands. Counting and cutting go through UTF-16 and ICU's character
 * breaks, except for ASCII without CR LF. When ICU has no data, the functions fall back to the
 * bytes or to code points.
 */
#include "corvane/core/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>
#include <unicode/stringpiece.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>

#include "corvane/core/icu_strings.h"

#include "utf8_scan.h"

namespace corvane::core {
namespace {

const icu::Normalizer2* nfcNormalizer() noexcept {
  // Looked up once; a failure is kept too, so null is then the answer for the rest of the run.
  static const icu::Normalizer2* const instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return instance;
}

bool isASCII(std::string_view text) noexcept {
  const char* end = text.data() + text.size();
  return detail::findNonASCII(text.data(), end) == end;
}

// Writes the NFC form of `text` into `out` and returns true, or returns false
// when `text` is already in NFC (or cannot be normalised: invalid UTF-8, no
// ICU data), in which case `text` itself is its canonical form.
bool normalizeInto(std::string_view text, std::string& out) {
  // ICU takes 32-bit lengths, so longer text is left as it is instead of being cut by the cast
  // below.
  if (isASCII(text) || text.size() > static_cast<std::size_t>(INT32_MAX) || !isValidUTF8(text)) {
    return false;
  }
  const icu::Normalizer2* n = nfcNormalizer();
  if (n == nullptr) return false;
  const icu::StringPiece piece(text.data(), static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  if (n->isNormalizedUTF8(piece, status) && U_SUCCESS(status)) return false;
  // ICU calls do nothing when handed a status that already holds a failure, so a failed check must
  // not carry into the normalising call.
  status = U_ZERO_ERROR;
  out.clear();
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(text.size()));
  n->normalizeUTF8(0, piece, sink, nullptr, status);
  return U_SUCCESS(status);
}

// A character break iterator over `text`, or none when ICU has no break
// data (then code points stand in for characters).
std::unique_ptr<icu::BreakIterator> graphemeBreaks(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !it) return nullptr;
  it->setText(text);
  return it;
}

}  // namespace

namespace {
// In ASCII every byte is one character, but for CR LF.
bool isPlainASCII(std::string_view text) noexcept { return isASCII(text) && text.find("\r\n") == std::string_view::npos; }
}  // namespace

// An "e" followed by U+0301 counts as 1 here, but as 2 when ICU has no break data.
std::size_t graphemeCount(std::string_view text) {
  if (isPlainASCII(text)) return text.size();
  const icu::UnicodeString value = icuString(text);
  auto it = graphemeBreaks(value);
  if (!it) return static_cast<std::size_t>(value.countChar32());
  std::size_t count = 0;
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++count;
  return count;
}

std::string firstGraphemes(std::string_view text, std::size_t count) {
  if (isPlainASCII(text)) return std::string(text.substr(0, count));
  const icu::UnicodeString value = icuString(text);
  auto it = graphemeBreaks(value);
  std::int32_t end = 0;
  if (!it) {
    // moveIndex32 steps over whole code points, so a surrogate pair is not split, and it stops at
    // the end of the text.
    end = value.moveIndex32(0, static_cast<std::int32_t>(std::min<std::size_t>(count, INT32_MAX)));
  } else {
    end = it->first();
    for (std::size_t i = 0; i < count; ++i) {
      const std::int32_t next = it->next();
      // Past the last break the end stays put, so too large a count yields the whole text.
      if (next == icu::BreakIterator::DONE) break;
      end = next;
    }
  }
  if (end >= value.length()) return std::string(text);
  return utf8String(value.tempSubString(0, end));
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const bool asciiA = isASCII(a);
  const bool asciiB = isASCII(b);
  // Two different ASCII texts are never equivalent; but one non-ASCII side
  // may still normalise to ASCII (U+212A KELVIN SIGN is "K").
  if (asciiA && asciiB) return false;
  std::string normA, normB;
  const std::string_view ca = (!asciiA && normalizeInto(a, normA)) ? std::string_view(normA) : a;
  const std::string_view cb = (!asciiB && normalizeInto(b, normB)) ? std::string_view(normB) : b;
  return ca == cb;
}

// Must normalise just as canonicallyEquivalent does, or equivalent keys would get different
// hashes.
std::size_t canonicalHash(std::string_view text) noexcept {
  std::string normalized;
  if (normalizeInto(text, normalized)) return std::hash<std::string_view>{}(normalized);
  return std::hash<std::string_view>{}(text);
}

std::string toNFC(std::string_view text) {
  std::string normalized;
  if (normalizeInto(text, normalized)) return normalized;
  return std::string(text);
}

bool isValidUTF8(std::string_view text) noexcept {
  const char* p = text.data();
  const char* end = p + text.size();
  while (true) {
    p = detail::findNonASCII(p, end);
    if (p == end) return true;
    const std::size_t n = detail::utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                                     static_cast<std::size_t>(end - p));
    if (n == 0) return false;
    p += n;
  }
}

// The caller must pass a valid code point, as none is refused here. U+20AC takes three bytes: 0xE0
// | 2, 0x80 | 2 and 0x80 | 0x2C, giving E2 82 AC.
void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace corvane::core
