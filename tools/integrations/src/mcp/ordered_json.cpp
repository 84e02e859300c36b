/*
 * Reads JSON text into a tree whose objects keep their members in order of arrival, and writes
 * such a tree back as compact text. The reading is done by a recursive-descent Parser whose
 * methods all advance one shared position. A strict parse throws ParseError at the first fault; a
 * lenient one still throws on bad syntax, but repairs invalid UTF-8, puts null for values nested
 * too deep and counts both in the caller's Damage. The rest converts to and from core::JSONValue,
 * looks up members and formats numbers. Hashing works on the written text, so a change to the
 * writer also changes the hashes.
 */
#include "corvane/integrations/mcp/ordered_json.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>

#include "corvane/core/decimal_digits.h"
#include "corvane/core/unicode.h"

namespace corvane::integrations {

OrderedJSON::ParseError::ParseError(std::int64_t offset)
    : Error("Invalid JSON at offset " + std::to_string(offset) + "."), offset_(offset) {}

namespace {

// The outermost value has depth 0, so the deepest allowed depth is one less than the number of
// levels.
constexpr int kMaxDepth = OrderedJSON::kMaxNesting - 1;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// `run` with every invalid sequence replaced by U+FFFD.
void appendRepaired(std::string& out, std::string_view run) {
  std::size_t i = 0;
  while (i < run.size()) {
    const auto lead = static_cast<unsigned char>(run[i]);
    // Bytes 0x80 to 0xC1 cannot start a valid sequence and give 0. The length is only what the
    // lead promises; the validity check decides.
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length != 0 && i + length <= run.size() && core::isValidUTF8(run.substr(i, length))) {
      out.append(run.substr(i, length));
      i += length;
    } else {
      core::appendUTF8(out, 0xFFFD);
      // Steps over one byte, not the promised length, so that good text after it survives: 61 E2
      // 82 62 becomes 'a', two U+FFFD and 'b'.
      ++i;
    }
  }
}

// Reads one text once. Each value method starts with i_ on the first byte of its value and leaves
// it just past the last; whitespace is the caller's to skip. A null damage_ means a strict parse.
class Parser {
 public:
  explicit Parser(std::string_view text, OrderedJSON::Damage* damage = nullptr) : s_(text), damage_(damage) {}

  OrderedJSON document() {
    skipSpace();
    OrderedJSON value = parseValue(0);
    skipSpace();
    // Anything but whitespace after the value is an error: "1 2" fails at offset 2.
    if (i_ != s_.size()) fail(i_);
    return value;
  }

 private:
  [[noreturn]] static void fail(std::size_t offset) { throw OrderedJSON::ParseError(static_cast<std::int64_t>(offset)); }

  void skipSpace() {
    while (i_ < s_.size() && isSpace(s_[i_])) ++i_;
  }

  void record(OrderedJSON::Fault::Kind kind) {
    // Every fault is counted, but only the first kMaxFaults are kept with their paths. damage_
    // must not be null here; callers get this far only in a lenient parse.
    if (damage_->count++ < OrderedJSON::kMaxFaults) damage_->faults.push_back({kind, path_});
  }

  // The path is followed only as far as it is kept.
  bool tracking() const { return damage_ && path_.size() < OrderedJSON::kMaxFaultPath; }

  // Steps over a string without reading it.
  void skipString() {
    ++i_;
    for (;;) {
      if (i_ >= s_.size()) fail(s_.size());
      const char c = s_[i_];
      if (c == '\\') {
        // Passing the escaped character too keeps \" from ending the string. This can carry i_
        // beyond the end, which is why the check above uses >= and not ==.
        i_ += 2;
        continue;
      }
      ++i_;
      if (c == '"') return;
    }
  }

  // Steps over a value nested too deep, counting brackets instead of
  // descending, so that its depth costs no stack.
  void skipDeep() {
    if (i_ >= s_.size()) fail(i_);
    const char first = s_[i_];
    if (first == '"') return skipString();
    if (first != '{' && first != '[') {
      if (first == 't') return literal("true");
      if (first == 'f') return literal("false");
      if (first == 'n') return literal("null");
      parseNumber();
      return;
    }
    std::size_t level = 0;
    for (;;) {
      if (i_ >= s_.size()) fail(s_.size());
      const char c = s_[i_];
      // Strings are stepped over whole, so a bracket inside one, as in ["]"], does not change the
      // level.
      if (c == '"') {
        skipString();
        continue;
      }
      ++i_;
      // The first byte seen here is an opening bracket, so level is at least 1 before any closing
      // one lowers it.
      if (c == '{' || c == '[') {
        ++level;
      } else if ((c == '}' || c == ']') && --level == 0) {
        return;
      }
    }
  }

  OrderedJSON parseValue(int depth) {
    if (depth > kMaxDepth) {
      if (!damage_) fail(i_);
      // The skip leaves i_ past the value, so the enclosing array or object goes on as if a null
      // had stood there. path_ still leads to this value when the fault is recorded.
      skipDeep();
      record(OrderedJSON::Fault::Kind::tooDeep);
      return OrderedJSON(nullptr);
    }
    if (i_ >= s_.size()) fail(i_);
    switch (s_[i_]) {
      case '{': return parseObject(depth);
      case '[': return parseArray(depth);
      case '"': return OrderedJSON(parseString());
      case 't': literal("true"); return OrderedJSON(true);
      case 'f': literal("false"); return OrderedJSON(false);
      case 'n': literal("null"); return OrderedJSON(nullptr);
      // Any other byte is left to parseNumber, which fails at this offset if no number starts
      // here. That is also how the "]" in "[1,]" is refused.
      default: return OrderedJSON(parseNumber());
    }
  }

  void literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off "tru" simply compares unequal. Letters
    // after the word, as in "truex", are left for the caller to refuse.
    if (s_.substr(i_, word.size()) != word) fail(i_);
    i_ += word.size();
  }

  double parseNumber() {
    const std::size_t start = i_;
    // Collects every byte that could belong to a number and leaves the grammar to strtod_l, which
    // must use them all: for "1-2" it stops after the 1, and the parse fails.
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E') {
        ++i_;
      } else {
        break;
      }
    }
    // Since letters other than e and E are not collected, "nan" and "inf", which strtod would
    // accept, end here.
    if (i_ == start) fail(start);
    // Read as strtod reads it in the "C" locale (whatever the process's
    // locale), which accepts "+1", "01", ".5" and "5.".
    const std::string run(s_.substr(start, i_ - start));
    // Created once and kept for the life of the process. In a locale with a decimal comma, plain
    // strtod would stop at the point in "1.5".
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char* end = nullptr;
    const double value = ::strtod_l(run.c_str(), &end, cLocale);
    if (end != run.c_str() + run.size()) fail(start);
    // A number too large for a double, such as 1e999, arrives as infinity without an error;
    // numberText later writes it as null.
    return value;
  }

  std::uint32_t hex4() {
    if (i_ + 4 > s_.size()) fail(i_);
    std::uint32_t value = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const char c = s_[i_ + k];
      int digit = -1;
      if (c >= '0' && c <= '9') digit = c - '0';
      else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
      if (digit < 0) fail(i_);
      value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    // Moves on only after all four digits are good, so a failure reports the offset of the first
    // digit. "00e9" gives 14 * 16 + 9 = 233.
    i_ += 4;
    return value;
  }

  // Adds the raw bytes from runStart up to i_. Runs end at a quote or a backslash, which never
  // occur inside a multi-byte UTF-8 character, so checking run by run splits no valid one.
  void appendRun(std::string& out, std::size_t runStart) {
    const std::string_view run = s_.substr(runStart, i_ - runStart);
    if (core::isValidUTF8(run)) {
      out += run;
      return;
    }
    if (!damage_) fail(runStart);
    appendRepaired(out, run);
    repaired_ = true;
  }

  std::string parseString() {
    ++i_;  // the opening quote
    std::string out;
    std::size_t runStart = i_;
    // Strings do not nest, so a single flag reset here is enough.
    repaired_ = false;
    for (;;) {
      if (i_ >= s_.size()) fail(s_.size());
      const auto b = static_cast<unsigned char>(s_[i_]);
      if (b == '"') {
        appendRun(out, runStart);
        ++i_;
        // One fault per string, however many bytes were replaced. For a key, the path is that of
        // the enclosing object, as memberValue adds the key only later.
        if (repaired_) record(OrderedJSON::Fault::Kind::invalidUTF8);
        return out;
      }
      // Raw control characters are refused in a lenient parse as well.
      if (b < 0x20) fail(i_);
      if (b != '\\') {
        ++i_;
        continue;
      }
      appendRun(out, runStart);
      ++i_;
      if (i_ >= s_.size()) fail(s_.size());
      const char e = s_[i_];
      switch (e) {
        case '"': out += '"'; ++i_; break;
        case '\\': out += '\\'; ++i_; break;
        case '/': out += '/'; ++i_; break;
        case 'b': out += '\b'; ++i_; break;
        case 'f': out += '\f'; ++i_; break;
        case 'n': out += '\n'; ++i_; break;
        case 'r': out += '\r'; ++i_; break;
        case 't': out += '\t'; ++i_; break;
        case 'u': {
          ++i_;
          std::uint32_t value = hex4();
          for (;;) {
            if (value >= 0xD800 && value <= 0xDBFF && i_ + 1 < s_.size() && s_[i_] == '\\' && s_[i_ + 1] == 'u') {
              i_ += 2;
              const std::uint32_t low = hex4();
              if (low >= 0xDC00 && low <= 0xDFFF) {
                // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
                core::appendUTF8(out, 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00));
                break;
              }
              core::appendUTF8(out, 0xFFFD);
              value = low;
              continue;
            }
            // An unpaired surrogate has no UTF-8 form. It is replaced in a strict parse too, and
            // is not recorded as a fault.
            core::appendUTF8(out, (value >= 0xD800 && value <= 0xDFFF) ? 0xFFFD : value);
            break;
          }
          break;
        }
        default: fail(i_);
      }
      runStart = i_;
    }
  }

  OrderedJSON element(std::size_t index, int depth) {
    // At the path limit nothing is pushed, so nothing may be popped either; the early return keeps
    // the two in step.
    if (!tracking()) return parseValue(depth + 1);
    path_.emplace_back(index);
    OrderedJSON value = parseValue(depth + 1);
    path_.pop_back();
    return value;
  }

  OrderedJSON memberValue(const std::string& key, int depth) {
    if (!tracking()) return parseValue(depth + 1);
    path_.emplace_back(key);
    OrderedJSON value = parseValue(depth + 1);
    path_.pop_back();
    return value;
  }

  OrderedJSON parseArray(int depth) {
    ++i_;
    skipSpace();
    OrderedJSON::Array elements;
    if (i_ < s_.size() && s_[i_] == ']') {
      ++i_;
      return OrderedJSON(std::move(elements));
    }
    skipSpace();
    elements.push_back(element(0, depth));
    for (;;) {
      skipSpace();
      if (i_ >= s_.size()) fail(s_.size());
      if (s_[i_] == ',') {
        ++i_;
        skipSpace();
        // The current size is the index of the element about to be read. A comma must be followed
        // by a value.
        elements.push_back(element(elements.size(), depth));
      } else if (s_[i_] == ']') {
        ++i_;
        return OrderedJSON(std::move(elements));
      } else {
        fail(i_);
      }
    }
  }

  OrderedJSON parseObject(int depth) {
    ++i_;
    skipSpace();
    OrderedJSON::Object members;
    if (i_ < s_.size() && s_[i_] == '}') {
      ++i_;
      return OrderedJSON(std::move(members));
    }
    for (;;) {
      skipSpace();
      if (i_ >= s_.size()) fail(s_.size());
      if (s_[i_] != '"') fail(i_);
      std::string key = parseString();
      skipSpace();
      if (i_ >= s_.size()) fail(s_.size());
      if (s_[i_] != ':') fail(i_);
      ++i_;
      skipSpace();
      OrderedJSON value = memberValue(key, depth);
      bool replaced = false;
      // A repeated key keeps its first place but takes the last value: {"a":1,"b":2,"a":3} becomes
      // {"a":3,"b":2}. The search is linear, so the cost grows with the square of the member
      // count.
      for (auto& member : members) {
        if (member.first == key) {
          member.second = std::move(value);
          replaced = true;
          break;
        }
      }
      if (!replaced) members.emplace_back(std::move(key), std::move(value));
      skipSpace();
      if (i_ >= s_.size()) fail(s_.size());
      if (s_[i_] == ',') {
        ++i_;
        skipSpace();
        continue;
      }
      if (s_[i_] == '}') {
        ++i_;
        return OrderedJSON(std::move(members));
      }
      fail(i_);
    }
  }

  std::string_view s_;
  std::size_t i_ = 0;
  OrderedJSON::Damage* damage_ = nullptr;  // only for a lenient parse
  // Keys and indexes leading from the root to the value being read, maintained only in a lenient
  // parse.
  std::vector<std::variant<std::string, std::size_t>> path_;
  bool repaired_ = false;  // the string being read had bad UTF-8
};

void writeQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  for (char ch : text) {
    // Without the unsigned cast, bytes from 0x80 up could be negative and pass for control
    // characters. As it is, they are written unchanged and UTF-8 stays readable.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

}  // namespace

OrderedJSON OrderedJSON::parse(std::string_view text) { return Parser(text).document(); }

std::string OrderedJSON::describe(const Fault& fault, bool withPlace) {
  std::string text = fault.kind == Fault::Kind::invalidUTF8
                         ? "holds text that is not valid UTF-8"
                         : "nests deeper than " + std::to_string(kMaxNesting) + " levels";
  if (!withPlace || fault.path.empty()) return text;
  std::string place;
  for (const auto& step : fault.path) {
    if (const auto* index = std::get_if<std::size_t>(&step)) {
      place += "[" + std::to_string(*index) + "]";
    } else {
      // Only keys take a dot, and not at the start: "items", 2, "name" reads items[2].name.
      if (!place.empty()) place += '.';
      place += std::get<std::string>(step);
    }
  }
  // A path of full length may have been cut off by the parser, so it is marked as open-ended.
  if (fault.path.size() >= kMaxFaultPath) place += "...";
  return text + " (at " + place + ")";
}

OrderedJSON OrderedJSON::parse(std::string_view text, Damage& damage) {
  // Clears what an earlier parse left. If this one throws, the faults met before the error remain
  // in `damage`.
  damage = Damage{};
  return Parser(text, &damage).document();
}

OrderedJSON::OrderedJSON(const core::JSONValue& value) : value_(nullptr) {
  using K = core::JSONValue::Kind;
  switch (value.kind()) {
    case K::null: value_ = nullptr; break;
    case K::boolean: value_ = *value.boolValue(); break;
    case K::number: value_ = *value.numberValue(); break;
    case K::string: value_ = *value.stringValue(); break;
    case K::array: {
      Array out;
      for (const auto& element : *value.arrayValue()) out.emplace_back(element);
      value_ = std::move(out);
      break;
    }
    case K::object: {
      // JSONObject keeps its members sorted by key in byte order, which is
      // code-point order for UTF-8.
      Object out;
      for (const auto& [key, member] : *value.objectValue()) out.emplace_back(key, OrderedJSON(member));
      value_ = std::move(out);
      break;
    }
  }
}

std::optional<std::int64_t> OrderedJSON::integerValue() const noexcept {
  const double* n = numberValue();
  if (!n || !std::isfinite(*n) || std::trunc(*n) != *n) return std::nullopt;
  // The bounds are -2^63 and 2^63. The upper one is excluded because 2^63 does not fit an int64_t,
  // and converting it would be undefined behaviour.
  if (*n < -9223372036854775808.0 || *n >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(*n);
}

const OrderedJSON* OrderedJSON::member(std::string_view key) const noexcept {
  const Object* members = objectValue();
  if (!members) return nullptr;
  // Searching from the back lets the last of several equal keys win, in line with parseObject,
  // which itself leaves no duplicates.
  for (auto it = members->rbegin(); it != members->rend(); ++it)
    if (it->first == key) return &it->second;
  return nullptr;
}

std::string OrderedJSON::numberText(double x) {
  if (!std::isfinite(x)) return "null";
  // Negative zero compares equal to zero and so loses its sign.
  if (x == 0.0) return "0";
  if (std::trunc(x) == x && std::fabs(x) < 1e21) {
    char buffer[32];
    // Below 2^53 the value goes through long long. Larger ones can exceed that type, so %.0f
    // writes them; under 1e21 there are at most 21 digits and a sign, which fit the buffer.
    const int n = std::fabs(x) < 9007199254740992.0
                      ? std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(x))
                      : std::snprintf(buffer, sizeof buffer, "%.0f", x);
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  const core::DecimalDigits digits = core::shortestDecimalDigits(x);
  if (digits.exponent <= -7 || digits.exponent >= 21) return core::exponentText(digits);
  return core::positionalText(digits);
}

// Appends to one shared string all the way down, so nested values need no text of their own.
void OrderedJSON::writeTo(std::string& out) const {
  switch (kind()) {
    case Kind::null: out += "null"; break;
    case Kind::boolean: out += asBool() ? "true" : "false"; break;
    case Kind::number: out += numberText(asNumber()); break;
    case Kind::string: writeQuoted(out, asString()); break;
    case Kind::array: {
      out += '[';
      bool first = true;
      for (const auto& element : asArray()) {
        if (!first) out += ',';
        first = false;
        element.writeTo(out);
      }
      out += ']';
      break;
    }
    case Kind::object: {
      out += '{';
      bool first = true;
      for (const auto& [key, value] : asObject()) {
        if (!first) out += ',';
        first = false;
        writeQuoted(out, key);
        out += ':';
        value.writeTo(out);
      }
      out += '}';
      break;
    }
  }
}

std::string OrderedJSON::compactText() const {
  std::string out;
  writeTo(out);
  return out;
}

// Follows the written text, so objects with the same members in another order usually hash
// differently, while 0 and -0 hash alike.
std::size_t OrderedJSON::hash() const { return std::hash<std::string>{}(compactText()); }

core::JSONValue OrderedJSON::toJSONValue() const {
  switch (kind()) {
    case Kind::null: return core::JSONValue();
    case Kind::boolean: return core::JSONValue(asBool());
    case Kind::number: return core::JSONValue(asNumber());
    case Kind::string: return core::JSONValue(asString());
    case Kind::array: {
      core::JSONValue::Array out;
      for (const auto& element : asArray()) out.push_back(element.toJSONValue());
      return core::JSONValue(std::move(out));
    }
    case Kind::object: {
      core::JSONValue::Object out;
      // The order of arrival is lost here, since the target keeps its members sorted by key.
      for (const auto& [key, value] : asObject()) out.set(key, value.toJSONValue());
      return core::JSONValue(std::move(out));
    }
  }
  return core::JSONValue();
}

}  // namespace corvane::integrations
