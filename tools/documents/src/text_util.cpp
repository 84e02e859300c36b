/*
 * Decodes, measures, trims and rewrites UTF-8 text held in std::string and std::string_view.
 * nextScalar is the base: lossyUTF8, trimWith, collapseWhite and prefixScalars walk the text
 * through it, passing a byte position that it moves forward. Malformed input never raises an
 * error; it decodes as U+FFFD, one byte at a time, so these loops make progress on any bytes. The
 * functions keep no state between calls. The trimming functions return views into the caller's
 * text, while the rewriting ones return new strings.
 */
#include "text_util.h"

#include <algorithm>
#include <cctype>

namespace corvane::documents::text {

// The caller must pass pos < s.size(), since the first byte is read without a check. For E2 82 AC
// the lead gives 2, the next byte makes it 0x82 and the last 0x20AC, and pos moves by 3.
char32_t nextScalar(std::string_view s, std::size_t& pos) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // C0 and C1 could only start overlong two-byte forms, and leads above F4 only values beyond
  // U+10FFFF, so both fall to the last branch.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
    value = b0 & 0x1F;
    minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    value = b0 & 0x0F;
    minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    value = b0 & 0x07;
    minimum = 0x10000;
  } else {
    ++pos;
    return 0xFFFD;
  }
  if (pos + static_cast<std::size_t>(length) > s.size()) {
    ++pos;
    return 0xFFFD;
  }
  for (int i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + static_cast<std::size_t>(i));
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return 0xFFFD;
    }
    value = (value << 6) | (b & 0x3F);
  }
  // The minimum rejects overlong forms that the lead byte alone does not reveal: E0 80 80 decodes
  // to 0, below 0x800. Surrogates are refused as well.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return 0xFFFD;
  }
  pos += static_cast<std::size_t>(length);
  return value;
}

void appendUTF8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    // Surrogates have no valid UTF-8 form. The replacement also lies in the three-byte range, so
    // this branch can go on to encode it.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    appendUTF8(out, 0xFFFD);
  }
}

std::string lossyUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    // Runs of ASCII copy straight through.
    const std::size_t start = pos;
    while (pos < bytes.size() && static_cast<unsigned char>(bytes[pos]) < 0x80) ++pos;
    out.append(bytes.substr(start, pos - start));
    if (pos >= bytes.size()) break;
    const std::size_t before = pos;
    const char32_t c = nextScalar(bytes, pos);
    // A replacement character really present in the input takes three bytes, so an advance of one
    // byte is what marks a decoding failure. The real one is copied like other valid text.
    if (c == 0xFFFD && pos == before + 1) {
      appendUTF8(out, 0xFFFD);
    } else {
      out.append(bytes.substr(before, pos - before));
    }
  }
  return out;
}

// Latin-1 byte values equal their code points, so E9 becomes U+00E9, written as C3 A9. Bytes from
// 0x80 up take two bytes, and the result can outgrow the reserved size.
std::string latin1ToUTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) appendUTF8(out, b);
  return out;
}

// Counts the bytes that are not continuation bytes, without validating: C3 A9 counts as one.
std::size_t scalarCount(std::string_view text) noexcept {
  std::size_t n = 0;
  for (unsigned char b : text)
    if ((b & 0xC0) != 0x80) ++n;
  return n;
}

bool isBlank(char32_t c) noexcept {
  switch (c) {
    case 0x09:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool isWhite(char32_t c) noexcept {
  return isBlank(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

namespace {

template <class Pred>
std::string_view trimWith(std::string_view text, Pred pred) noexcept {
  std::size_t begin = 0;
  // Text that is wholly matched leaves begin at the end, so the backward loop does not run and the
  // result is empty.
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!pred(nextScalar(text, next))) break;
    begin = next;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last scalar.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t probe = start;
    if (!pred(nextScalar(text, probe))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace

std::string_view trimWhite(std::string_view text) noexcept { return trimWith(text, isWhite); }
std::string_view trimBlanks(std::string_view text) noexcept { return trimWith(text, isBlank); }

std::string collapseWhite(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  bool inRun = false;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const char32_t c = nextScalar(text, pos);
    // \s of the regular expressions: tab, LF, FF, CR and the Unicode
    // separators (Zs, Zl, Zp).
    const bool white = c == 0x09 || c == 0x0A || c == 0x0C || c == 0x0D || isBlank(c) || c == 0x2028 || c == 0x2029;
    // A run at the start or end also becomes one space; trimming is left to the caller.
    if (white) {
      if (!inRun) out.push_back(' ');
      inRun = true;
    } else {
      out.append(text.substr(start, pos - start));
      inRun = false;
    }
  }
  return out;
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match at pos without moving it, and the loop would not end.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search resumes after the match, so inserted text is not searched again. Replacing "aa"
    // by "b" in "aaa" gives "ba".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string toLowerASCII(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) noexcept {
  return text.substr(0, prefix.size()) == prefix;
}
bool endsWith(std::string_view text, std::string_view suffix) noexcept {
  // The size test must come first, because the unsigned subtraction would wrap for a suffix longer
  // than the text.
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string prefixScalars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count && pos < text.size(); ++i) nextScalar(text, pos);
  return std::string(text.substr(0, pos));
}

std::optional<long> decimal(std::string_view s, std::size_t maxDigits) {
  if (s.empty()) return std::nullopt;
  std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  // A lone sign has no digits and is refused. Leading zeros count towards maxDigits.
  if (i == s.size() || s.size() - i > maxDigits) return std::nullopt;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return s[0] == '-' ? -v : v;
}

}  // namespace corvane::documents::text
