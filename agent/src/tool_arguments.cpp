/*
 * Reads named arguments out of a tool call's JSON object, converting between text and other types
 * where the meaning is clear. Only the required-string reader throws; the others report a missing
 * or unusable argument as nullopt or an empty list, leaving the caller to choose a default.
 * Numbers and text are converted by the two local helpers.
 */
#include "corvane/agent/tool_arguments.h"

#include <charconv>
#include <cmath>

#include "corvane/agent/tool_failure.h"
#include "text_units.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

// Integral numbers in the 64-bit range as plain integers; other numbers as
// the shortest text that reads back as the same double, with an exponent
// below 0.0001 (1e-05) and for integral values too large for 64 bits.
std::string numberText(double d) {
  // The upper bound is exclusive because 2^63 itself does not fit in int64_t, and casting an
  // out-of-range double is undefined. So 3.0 gives "3".
  if (std::isfinite(d) && std::round(d) == d && d >= -9223372036854775808.0 &&
      d < 9223372036854775808.0) {
    return std::to_string(static_cast<std::int64_t>(d));
  }
  char buffer[64];
  // An integral value reaching this point lies outside the 64-bit range, so 1e20 gives "1e+20";
  // 0.00005 gives "5e-05" and 0.25 stays "0.25". Keeping very small and very large values out of
  // fixed form also bounds the text to the buffer.
  const bool scientific = !std::isfinite(d) || std::fabs(d) < 1e-4 || std::round(d) == d;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d,
                                    scientific ? std::chars_format::scientific
                                               : std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::optional<std::int64_t> integerFromText(std::string_view text) {
  // Line breaks are not trimmed here, so "5\n" fails the digit check below while " 5 " parses.
  const std::string_view t = detail::trimWhitespace(text);
  std::size_t start = 0;
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    start = 1;
  }
  // Covers both empty text and a lone sign.
  if (start == t.size()) return std::nullopt;
  // Checking every character first rejects "1.5" and also "+-5", whose minus from_chars would
  // otherwise accept once the plus is dropped.
  for (std::size_t i = start; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  }
  // Parse with the sign so that the most negative value fits.
  std::string digits = negative ? "-" : "";
  digits.append(t.substr(start));
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Digits alone can still overflow: "9223372036854775808" is one too large and gives nullopt.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

}  // namespace

// Does no conversion: a number fails here although stringArgument would format it. An empty string
// counts as present.
std::string requiredStringArgument(std::string_view name, const JSONValue& arguments) {
  if (const JSONValue* m = arguments.member(name)) {
    if (const std::string* s = m->stringValue()) return *s;
  }
  throw ToolFailure("Missing required argument '" + std::string(name) + "' (a string).");
}

std::optional<std::string> stringArgument(std::string_view name, const JSONValue& arguments) {
  const JSONValue* m = arguments.member(name);
  if (m == nullptr) return std::nullopt;
  if (const std::string* s = m->stringValue()) return *s;
  if (const auto d = m->numberValue()) return numberText(*d);
  return std::nullopt;
}

std::optional<std::int64_t> intArgument(std::string_view name, const JSONValue& arguments) {
  const JSONValue* m = arguments.member(name);
  if (m == nullptr) return std::nullopt;
  if (const auto i = m->intValue()) return i;
  if (const std::string* s = m->stringValue()) return integerFromText(*s);
  return std::nullopt;
}

std::optional<bool> boolArgument(std::string_view name, const JSONValue& arguments) {
  const JSONValue* m = arguments.member(name);
  if (m == nullptr) return std::nullopt;
  if (const auto b = m->boolValue()) return b;
  if (const std::string* s = m->stringValue()) {
    std::string lower = *s;
    // Folds ASCII case only and trims nothing, so "TRUE" matches but " true" does not.
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "true") return true;
    if (lower == "false") return false;
  }
  return std::nullopt;
}

// A lone string becomes a one-element list. A missing argument and an empty array both return an
// empty list, so callers cannot tell them apart.
std::vector<std::string> stringListArgument(std::string_view name, const JSONValue& arguments) {
  std::vector<std::string> out;
  const JSONValue* m = arguments.member(name);
  if (m == nullptr) return out;
  if (const std::string* s = m->stringValue()) {
    out.push_back(*s);
  } else if (const JSONValue::Array* a = m->arrayValue()) {
    for (const JSONValue& e : *a) {
      if (const std::string* element = e.stringValue()) {
        out.push_back(*element);
      } else if (auto text = e.string("text")) {
        out.push_back(std::move(*text));
      }
    }
  }
  return out;
}

}  // namespace corvane::agent
