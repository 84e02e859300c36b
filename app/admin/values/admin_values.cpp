/*
 * Matches search queries, formats names, school years and durations for display, and checks the
 * values typed into form fields. The functions hold no state and report bad input through their
 * result. Text is trimmed and recased by the shared Unicode helpers, while the format checks scan
 * bytes. formFieldValueIsValid ties the checks together: it picks a rule by field key first, then
 * by kind, and hands colours and web addresses to their own checks.
 */
#include "admin/values/admin_values.h"

#include <cmath>
#include <cstdio>

#include "admin/values/admin_text.h"

namespace corvane::app::admin {

bool adminQueryMatches(std::string_view query, const std::vector<std::string>& fields) {
  const std::string q = trimmedBlanks(query);
  // A blank query filters nothing, so every record matches, even one without fields.
  if (q.empty()) return true;
  for (const auto& field : fields)
    if (containsIgnoringCase(field, q)) return true;
  return false;
}

std::string adminPersonFullName(std::string_view first, std::string_view prefix, std::string_view last) {
  std::string out = trimmedBlanks(first);
  out += ' ';
  const std::string p = trimmedBlanks(prefix);
  // An empty prefix adds no space of its own: "Jan", "" and "Vries" give "Jan Vries", not two
  // spaces in between.
  if (!p.empty()) out += p + ' ';
  out += trimmedBlanks(last);
  return out;
}

std::string schoolYearLabel(int year, int month) {
  // The school year turns in August: July 2024 gives "2023/2024", August 2024 gives "2024/2025".
  const int start = month >= 8 ? year : year - 1;
  return std::to_string(start) + "/" + std::to_string(start + 1);
}

std::string averageDurationText(std::int64_t count, double totalSeconds) {
  long long average = 0;
  if (count != 0) {
    const double value = std::round(totalSeconds / static_cast<double>(count));
    // Converting a NaN, an infinity or a value outside the integer's range is undefined, so such
    // averages stay zero. The bound also keeps the result well within the text buffer.
    if (std::isfinite(value) && std::fabs(value) < 9.0e15) average = static_cast<long long>(value);
  }
  if (average < 0) average = 0;
  char text[64];
  // A count of 4 and 15000 seconds average 3750, shown as "01:02:30". Two digits are a minimum:
  // hours above 99 widen the text and do not wrap into days.
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", average / 3600, (average % 3600) / 60, average % 60);
  return text;
}

std::string nameInitials(std::string_view text) {
  const std::string trimmed = trimmedWhitespace(text);
  std::vector<std::string> words;
  std::string word;
  // Splitting on single bytes cannot cut a character, since the bytes of a multi-byte UTF-8
  // character are all above 0x7F.
  for (const char c : trimmed) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  // A single word gives its first three characters, "jansen" becoming "JAN"; with more words each
  // gives one, "jan de vries" becoming "JDV".
  if (words.size() < 2) return upperCased(firstGraphemes(trimmed, 3));
  std::string out;
  for (const auto& w : words) out += firstGraphemes(w, 1);
  return upperCased(out);
}

bool isColourText(std::string_view value) {
  // Exactly a hash and six hex digits; the short form "#fff" is refused.
  if (value.size() != 7 || value[0] != '#') return false;
  for (const char c : value.substr(1))
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
  return true;
}

bool isEmailAddress(std::string_view value) {
  // ^[^\s@]+@[^\s@]+\.[^\s@]+$ as a plain scan.
  const auto at = value.find('@');
  // Needs text before the first at sign; a second one is refused below, in the domain.
  if (at == 0 || at == std::string_view::npos) return false;
  const std::string_view domain = value.substr(at + 1);
  if (domain.find('@') != std::string_view::npos) return false;
  const auto blank = [](std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return true;
      // U+0085, U+00A0 and the U+2000 block, U+2028/9, U+202F, U+205F, U+3000, U+FEFF.
      if (c == 0xc2 && i + 1 < text.size()) {
        const unsigned char d = static_cast<unsigned char>(text[i + 1]);
        // These blanks take several bytes in UTF-8, so each is matched as a sequence, with a
        // length test first so that a cut-off sequence at the end is not read past.
        if (d == 0x85 || d == 0xa0) return true;
      }
      if (c == 0xe2 && i + 2 < text.size()) {
        const unsigned char d = static_cast<unsigned char>(text[i + 1]);
        const unsigned char e = static_cast<unsigned char>(text[i + 2]);
        if (d == 0x80 && (e <= 0x8a || e == 0xa8 || e == 0xa9 || e == 0xaf)) return true;
        if (d == 0x81 && e == 0x9f) return true;
      }
      if (c == 0xe3 && i + 2 < text.size() && text[i + 1] == '\x80' && text[i + 2] == '\x80') return true;
      if (c == 0xe1 && i + 2 < text.size() && text[i + 1] == '\x9a' && text[i + 2] == '\x80') return true;
    }
    return false;
  };
  if (blank(value)) return false;
  // Some full stop with text before it (after the at sign) and after it.
  for (std::size_t dot = domain.find('.', 1); dot != std::string_view::npos; dot = domain.find('.', dot + 1))
    if (dot + 1 < domain.size()) return true;
  return false;
}

bool isWebAddress(std::string_view value) {
  const auto colon = value.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view scheme = value.substr(0, colon);
  if (scheme != "http" && scheme != "https") return false;
  for (const unsigned char c : value)
    if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == '"' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '|' || c == '}')
      return false;
  std::string_view rest = value.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return false;
  rest.remove_prefix(2);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    // A bracketed host, as IPv6 addresses are written, holds colons itself, so the port is looked
    // for only after the closing bracket.
    const auto close = host.find(']');
    if (close == std::string_view::npos) return false;
    const std::string_view port = host.substr(close + 1);
    if (!port.empty() && port.front() != ':') return false;
    host = host.substr(1, close - 1);
  } else if (const auto portAt = host.find(':'); portAt != std::string_view::npos) {
    for (const char c : host.substr(portAt + 1))
      if (c < '0' || c > '9') return false;
    host = host.substr(0, portAt);
  }
  return !host.empty();
}

// The key rules come before the kind rules, so a field keyed "order" is checked as a number
// whatever its kind. Empty text fails the keyed rules but passes for a colour or web address,
// which may be left blank. A field that meets no rule is accepted.
bool formFieldValueIsValid(std::string_view value, std::string_view key, std::string_view kind) {
  long long number = 0;
  if (key == "fontSize") return parseDecimalInteger(value, number) && number >= 9 && number <= 12;
  if (key == "fontFamily") return value == "Helvetica" || value == "Times New Roman" || value == "Courier";
  if (key == "order") return parseDecimalInteger(value, number) && number >= 0 && number <= 100000;
  if (kind == "color") return value.empty() || isColourText(value);
  if (kind == "url") return value.empty() || isWebAddress(value);
  return true;
}

}  // namespace corvane::app::admin
