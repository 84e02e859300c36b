/*
 * Turns colour text into RGB values and back, and derives matching colours from them.
 * normalizedDocumentColor accepts loose input such as names, short hex and a leading #, and gives
 * six upper-case digits or nothing. The other functions expect bare hex digits and fall back to a
 * fixed blue where they cannot read them. readableTextColor and lightTint build on rgbFromHex, so
 * they share that fallback.
 */
#include "corvane/office/writers/document_style.h"
#include "ascii_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace corvane::office {
namespace {

// Keys must be lower case, because the lookup text is lowered first. Dutch and English names for
// one colour share a value.
const std::map<std::string, std::string, std::less<>>& namedColors() {
  static const std::map<std::string, std::string, std::less<>> table = {
      {"blauw", "1565C0"},       {"blue", "1565C0"},        {"donkerblauw", "1F3A5F"}, {"navy", "1F3A5F"},
      {"dark blue", "1F3A5F"},   {"lichtblauw", "64B5F6"},  {"light blue", "64B5F6"},  {"oranje", "F57C00"},
      {"orange", "F57C00"},      {"groen", "2E7D32"},       {"green", "2E7D32"},       {"donkergroen", "1B5E20"},
      {"dark green", "1B5E20"},  {"lichtgroen", "81C784"},  {"rood", "C62828"},        {"red", "C62828"},
      {"paars", "6A1B9A"},       {"purple", "6A1B9A"},      {"geel", "F9A825"},        {"yellow", "F9A825"},
      {"roze", "AD1457"},        {"pink", "AD1457"},        {"turquoise", "00897B"},   {"turkoois", "00897B"},
      {"blauwgroen", "00897B"},  {"teal", "00897B"},        {"grijs", "546E7A"},       {"gray", "546E7A"},
      {"grey", "546E7A"},        {"zwart", "212121"},       {"black", "212121"},       {"bruin", "6D4C41"},
      {"brown", "6D4C41"},       {"bordeaux", "7B1F3A"},    {"goud", "B8860B"},        {"gold", "B8860B"},
  };
  return table;
}

using ascii::isHexDigit;

std::string upperASCII(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Six digits in either case and no leading #, which callers must have removed.
bool isHexColor(std::string_view text) {
  if (text.size() != 6) return false;
  for (const char c : text)
    if (!isHexDigit(c)) return false;
  return true;
}

std::optional<std::string> normalizedDocumentColor(std::optional<std::string_view> color) {
  if (!color || color->empty()) return std::nullopt;
  // Spaces and tabs only; a line break is part of the text and spoils it.
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(*color);
  int32_t begin = 0;
  int32_t end = u.length();
  // U_SPACE_SEPARATOR also covers the no-break space and other Unicode blanks.
  auto blank = [](UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; };
  while (begin < end && blank(u.char32At(begin))) begin = u.moveIndex32(begin, 1);
  while (end > begin && blank(u.char32At(u.moveIndex32(end, -1)))) end = u.moveIndex32(end, -1);
  icu::UnicodeString trimmed = u.tempSubStringBetween(begin, end);
  trimmed.toLower(icu::Locale::getRoot());
  std::string text;
  trimmed.toUTF8String(text);
  // Happens before the name lookup too, so #red finds the same colour as red.
  if (!text.empty() && text.front() == '#') text.erase(0, 1);
  auto allHex = [&] {
    for (const char c : text)
      if (!(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'))) return false;
    return true;
  };
  if (text.size() == 6 && allHex()) return upperASCII(text);
  // Doubles each digit of the short form: 1af becomes 11AAFF.
  if (text.size() == 3 && allHex()) return upperASCII(std::string{text[0], text[0], text[1], text[1], text[2], text[2]});
  const auto& table = namedColors();
  if (const auto it = table.find(text); it != table.end()) return it->second;
  return std::nullopt;
}

// Reads the text as a signed hexadecimal number and takes the lowest 24 bits. Empty, malformed or
// too large text keeps the default set here. Length is not checked, so FF reads as 0000FF, pure
// blue.
RGB rgbFromHex(std::string_view hex) {
  std::int64_t value = 0x1565C0;
  if (!hex.empty()) {
    std::string_view digits = hex;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
      negative = digits.front() == '-';
      digits.remove_prefix(1);
    }
    bool ok = !digits.empty();
    // Magnitudes up to 2^63 (the negative end of the range).
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
    for (const char c : digits) {
      if (!isHexDigit(c)) {
        ok = false;
        break;
      }
      const auto digit = static_cast<std::uint64_t>(std::isdigit(static_cast<unsigned char>(c))
                                                        ? c - '0'
                                                        : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10);
      // Tests before multiplying, so magnitude * 16 + digit cannot pass the limit or wrap around.
      if (magnitude > (limit - digit) / 16) {
        ok = false;
        break;
      }
      magnitude = magnitude * 16 + digit;
    }
    if (ok) {
      // Negates in unsigned arithmetic, which also works for 2^63, a magnitude that has no
      // positive signed counterpart. Text -1 sets every bit and gives white.
      value = negative ? static_cast<std::int64_t>(~magnitude + 1) : static_cast<std::int64_t>(magnitude);
    }
  }
  const auto bits = static_cast<std::uint64_t>(value);
  return RGB{static_cast<double>((bits >> 16) & 0xFF), static_cast<double>((bits >> 8) & 0xFF),
             static_cast<double>(bits & 0xFF)};
}

// Rounds each channel and limits it to 0-255, so 254.6 prints as FF and -3 as 00. NaN and infinity
// become 0 before the cast, which is undefined for them.
std::string hexFromRGB(double red, double green, double blue) {
  auto channel = [](double c) {
    const double r = std::round(c);
    if (!std::isfinite(r)) return 0;
    return static_cast<int>(std::clamp(r, 0.0, 255.0));
  };
  char out[8];
  std::snprintf(out, sizeof out, "%02X%02X%02X", channel(red), channel(green), channel(blue));
  return out;
}

std::string readableTextColor(std::string_view background) {
  const RGB rgb = rgbFromHex(isHexColor(background) ? background : std::string_view("1565C0"));
  auto linear = [](double c) {
    const double s = c / 255;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  // Relative luminance: channels are made linear first and then weighted by how bright the eye
  // sees them.
  const double l = 0.2126 * linear(rgb.red) + 0.7152 * linear(rgb.green) + 0.0722 * linear(rgb.blue);
  // Contrast ratios of white and of dark text on this background. On white l is 1, giving 1
  // against about 16.3, so dark text wins; on black it is 21 against about 0.8 and white wins. A
  // tie goes to white.
  const double white = 1.05 / (l + 0.05);
  const double dark = (l + 0.05) / 0.0644;
  return dark > white ? "1F2937" : "FFFFFF";
}

std::string lightTint(std::string_view color, double fraction) {
  const RGB c = rgbFromHex(color);
  // fraction is the share of the colour, the rest is white: 1 keeps the colour and 0 gives white.
  // With 0.12, 1565C0 becomes E3EDF7.
  auto mix = [&](double v) { return fraction * v + 255 * (1 - fraction); };
  return hexFromRGB(mix(c.red), mix(c.green), mix(c.blue));
}

}  // namespace corvane::office
