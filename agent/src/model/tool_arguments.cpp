/*
 * Reads named arguments of a tool call from JSON, in two styles. The ToolArguments methods report
 * a value of the wrong kind by throwing a ToolFailure that names the tool and the expected kind,
 * while the optional free functions return an empty result for it. The boolean method joins the
 * two: it converts through boolArgument and adds the refusal. ToolArguments keeps only a pointer
 * to the arguments, so they must outlive it and any array pointer it hands out.
 */
#include "corvane/agent/model/tool_arguments.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

#include "corvane/agent/model/tool_failure.h"
#include "text_units.h"

namespace corvane::agent {

using core::JSONValue;

namespace {

// Integral numbers in the 64-bit range as plain integers; other numbers as
// the shortest text that reads back as the same double, with an exponent
// below 0.0001 (1e-05) and for integral values too large for 64 bits.
std::string numberText(double d) {
  // The upper bound is exclusive because 2^63 itself does not fit in 64 bits, while the lower
  // bound, -2^63, does. Without the range check the cast would be undefined. 5.0 becomes "5".
  if (std::isfinite(d) && std::round(d) == d && d >= -9223372036854775808.0 &&
      d < 9223372036854775808.0) {
    return std::to_string(static_cast<std::int64_t>(d));
  }
  char buffer[64];
  // Fixed notation is left for fractions of at least 0.0001, which are short enough for the
  // buffer: 0.5 gives "0.5", while 1e20 gives "1e+20".
  const bool scientific = !std::isfinite(d) || std::fabs(d) < 1e-4 || std::round(d) == d;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d,
                                    scientific ? std::chars_format::scientific
                                               : std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::optional<std::int64_t> integerFromText(std::string_view text) {
  const std::string_view t = detail::trimWhitespace(text);
  std::size_t start = 0;
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    start = 1;
  }
  // Covers both an empty text and a sign with no digits after it.
  if (start == t.size()) return std::nullopt;
  for (std::size_t i = start; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
  }
  // Parse with the sign so that the most negative value fits.
  std::string digits = negative ? "-" : "";
  // A plus sign is left out because std::from_chars does not accept one: "+42" is parsed as "42".
  digits.append(t.substr(start));
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A number outside the 64-bit range, such as "9223372036854775808", sets an error code and so
  // yields no value rather than a clamped one.
  if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// "a string", "a number", ... for the refusal texts.
std::string_view kindText(const JSONValue& value) {
  switch (value.kind()) {
    case JSONValue::Kind::null:
      return "null";
    case JSONValue::Kind::boolean:
      return "a boolean";
    case JSONValue::Kind::number:
      return "a number";
    case JSONValue::Kind::string:
      return "a string";
    case JSONValue::Kind::array:
      return "an array";
    case JSONValue::Kind::object:
      return "an object";
  }
  return "a value";
}

std::int64_t truncatedToInteger(double value) {
  const double t = std::trunc(value);
  // As a double this constant rounds up to 2^63, the first value that does not fit, so the cast
  // below stays in range. Larger values are clamped, and fractions are cut towards zero: -2.9
  // gives -2. A NaN would pass both comparisons, so callers must hand in finite values.
  if (t >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
  if (t <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(t);
}

// A decimal floating-point number in the C locale, the whole text (spaces
// and tabs around it allowed); no hexadecimal, "inf" or "nan".
std::optional<double> decimalFromText(std::string_view raw) {
  const auto first = raw.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  const auto last = raw.find_last_not_of(" \t");
  const std::string text(raw.substr(first, last - first + 1));
  // The filter rejects letters other than the exponent before the stream sees them, which is what
  // keeps out hexadecimal, "inf" and "nan".
  for (char c : text) {
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
    if (!allowed) return std::nullopt;
  }
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  // Requiring the end of the input rejects leftovers: "1.2.3" stops at the second point and gives
  // no value.
  if (in.fail() || !in.eof() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

ToolArguments::ToolArguments(std::string_view tool, const JSONValue& arguments)
    : tool_(tool), arguments_(&arguments) {}

const JSONValue* ToolArguments::member(std::string_view name) const { return arguments_->member(name); }

// Always throws, which is why callers need no return after it. A limit of true could read: Invalid
// argument 'limit' for search: expected a number, got a boolean.
void ToolArguments::refuse(std::string_view name, std::string_view expected) const {
  const JSONValue* value = member(name);
  std::string text = "Invalid argument '" + std::string(name) + "' for " + tool_ + ": expected " +
                     std::string(expected);
  if (value != nullptr) text += ", got " + std::string(kindText(*value));
  throw ToolFailure(text + ".");
}

std::optional<std::string> ToolArguments::string(std::string_view name, Null null) const {
  const JSONValue* value = member(name);
  // With Null::absent a JSON null counts as a missing argument; otherwise it is refused like any
  // other value that is not a string.
  if (value == nullptr || (null == Null::absent && value->isNull())) return std::nullopt;
  if (const std::string* text = value->stringValue()) return *text;
  refuse(name, null == Null::absent ? "a string or null" : "a string");
}

std::string ToolArguments::requiredString(std::string_view name) const {
  if (member(name) == nullptr) throw ToolFailure("Missing required argument '" + std::string(name) + "' (a string).");
  return *string(name);
}

// Takes a number or decimal text and cuts off the fraction before comparing with the minimum. With
// a minimum of 1, "3.7" gives 3, while 0.9 becomes 0 and is refused.
std::optional<std::int64_t> ToolArguments::integer(std::string_view name, std::optional<std::int64_t> minimum) const {
  const JSONValue* value = member(name);
  if (value == nullptr) return std::nullopt;
  std::optional<std::int64_t> result;
  if (const auto number = value->numberValue(); number && std::isfinite(*number)) {
    result = truncatedToInteger(*number);
  } else if (const std::string* text = value->stringValue()) {
    if (const auto parsed = decimalFromText(*text)) result = truncatedToInteger(*parsed);
  }
  if (!result) refuse(name, "a number");
  if (minimum && *result < *minimum) {
    throw ToolFailure("Invalid argument '" + std::string(name) + "' for " + tool_ + ": expected a number of at least " +
                      std::to_string(*minimum) + ", got " + std::to_string(*result) + ".");
  }
  return result;
}

std::optional<bool> ToolArguments::boolean(std::string_view name) const {
  if (member(name) == nullptr) return std::nullopt;
  // Text spelling true or false is accepted too, in any case; only what boolArgument cannot
  // convert reaches the refusal.
  if (const auto value = boolArgument(name, *arguments_)) return value;
  refuse(name, "a boolean");
}

const JSONValue::Array* ToolArguments::array(std::string_view name) const {
  const JSONValue* value = member(name);
  if (value == nullptr) return nullptr;
  if (const JSONValue::Array* items = value->arrayValue()) return items;
  refuse(name, "an array");
}

std::string requiredStringArgument(std::string_view name, const JSONValue& arguments) {
  if (const JSONValue* m = arguments.member(name)) {
    if (const std::string* s = m->stringValue()) return *s;
  }
  // A value of another kind ends here as well, so it is reported as missing.
  throw ToolFailure("Missing required argument '" + std::string(name) + "' (a string).");
}

std::optional<std::string> stringArgument(std::string_view name, const JSONValue& arguments) {
  const JSONValue* m = arguments.member(name);
  if (m == nullptr) return std::nullopt;
  if (const std::string* s = m->stringValue()) return *s;
  // Numbers are accepted as text, so an id sent as 5 arrives as "5".
  if (const auto d = m->numberValue()) return numberText(*d);
  return std::nullopt;
}

std::optional<std::int64_t> intArgument(std::string_view name, const JSONValue& arguments) {
  const JSONValue* m = arguments.member(name);
  if (m == nullptr) return std::nullopt;
  if (const auto i = m->intValue()) return i;
  // Stricter than ToolArguments::integer, as the text must be a whole number: "3.7" gives no value
  // here.
  if (const std::string* s = m->stringValue()) return integerFromText(*s);
  return std::nullopt;
}

std::optional<bool> boolArgument(std::string_view name, const JSONValue& arguments) {
  const JSONValue* m = arguments.member(name);
  if (m == nullptr) return std::nullopt;
  if (const auto b = m->boolValue()) return b;
  if (const std::string* s = m->stringValue()) {
    std::string lower = *s;
    for (char& c : lower) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (lower == "true") return true;
    if (lower == "false") return false;
  }
  return std::nullopt;
}

// Accepts a single string as a list of one, and array elements that are strings or carry a "text"
// string: ["a", {"text": "b"}] gives a and b. Elements offering neither are skipped, so the result
// can be shorter than the input.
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
