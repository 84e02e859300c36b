#include "corvane/core/json_value.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "corvane/core/unicode.h"
#include "hex_digits.h"
#include "utf8_scan.h"

namespace corvane::core {

struct JSONValueAccess {
  static const auto& storage(const JSONValue& v) noexcept { return v.storage_; }
};

namespace {

constexpr double kTwo53 = 9007199254740992.0;
constexpr double kTwo63 = 9223372036854775808.0;

// ---------------------------------------------------------------------------
// JSONObject helpers

bool keyLess(const JSONObject::value_type& member, std::string_view key) noexcept {
  return std::string_view(member.first) < key;
}

// Sorts by key keeping the input order of equal keys, so that the later of
// two duplicates can be recognised as the one to keep. Parsed objects are
// small, and insertion sort beats std::stable_sort's buffer there.
void stableSortByKey(JSONObject::Storage& members) {
  const auto less = [](const JSONObject::value_type& a, const JSONObject::value_type& b) {
    return a.first < b.first;
  };
  if (members.size() > 24) {
    std::stable_sort(members.begin(), members.end(), less);
    return;
  }
  for (std::size_t i = 1; i < members.size(); ++i) {
    if (!less(members[i], members[i - 1])) continue;
    JSONObject::value_type moving = std::move(members[i]);
    std::size_t j = i;
    do {
      members[j] = std::move(members[j - 1]);
      --j;
    } while (j > 0 && less(moving, members[j - 1]));
    members[j] = std::move(moving);
  }
}

// ---------------------------------------------------------------------------
// Parser

const char* errorName(JSONErrorCode code) {
  switch (code) {
    case JSONErrorCode::unexpectedEnd: return "unexpected end of JSON text";
    case JSONErrorCode::unexpectedCharacter: return "unexpected character";
    case JSONErrorCode::invalidNumber: return "invalid number";
    case JSONErrorCode::invalidString: return "invalid string";
    case JSONErrorCode::invalidUTF8: return "invalid UTF-8";
    case JSONErrorCode::depthLimit: return "nesting too deep";
    case JSONErrorCode::trailingCharacters: return "characters after the JSON value";
    case JSONErrorCode::nonFiniteNumber: return "non-finite number";
  }
  return "JSON error";
}

[[noreturn]] void throwError(JSONErrorCode code, std::size_t offset) {
  throw JSONError(code, offset, std::string(errorName(code)) + " at byte " + std::to_string(offset));
}

constexpr double kPowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline bool isDigit(char c) noexcept { return static_cast<unsigned char>(c - '0') < 10; }

void appendUTF8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    const char b[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 2);
  } else if (cp < 0x10000) {
    const char b[3] = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                       static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 3);
  } else {
    const char b[4] = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                       static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(b, 4);
  }
}

// What the parser makes of what it reads: each hook takes one piece of the
// text, already checked, and gives the value (or name) the parser hands on.
// Builder makes JSONValues; Announcer (below) only tells a JSONScanHandler.
//
// Elements and members collect on one scratch stack shared by all levels,
// and each container is allocated once at its exact size when it closes:
// growing every small vector one element at a time costs more than the
// parse itself.
class Builder {
 public:
  using Value = JSONValue;
  using Name = std::string;
  // Where a container's elements or members start on the scratch stack.
  using Mark = std::size_t;

  static Value boolean(bool b) noexcept { return JSONValue(b); }
  static Value null() noexcept { return JSONValue(); }
  static Value number(double d) noexcept { return JSONValue(d); }
  static Value text(std::string_view raw) { return JSONValue(std::string(raw)); }
  static Value text(std::string&& decoded) noexcept { return JSONValue(std::move(decoded)); }
  static Name name(std::string_view raw) { return std::string(raw); }
  static Name name(std::string&& decoded) noexcept { return std::move(decoded); }

  static Value emptyArray() noexcept { return JSONValue(JSONValue::Array()); }
  Mark openArray() const noexcept { return values_.size(); }
  void element(Mark, Value&& value) { values_.push_back(std::move(value)); }
  Value closeArray(Mark base) {
    const auto first = values_.begin() + static_cast<std::ptrdiff_t>(base);
    JSONValue::Array elements(std::make_move_iterator(first), std::make_move_iterator(values_.end()));
    values_.erase(first, values_.end());
    return JSONValue(std::move(elements));
  }

  static Value emptyObject() noexcept { return JSONValue(JSONObject()); }
  Mark openObject() const noexcept { return members_.size(); }
  void member(Mark, Name&& key, Value&& value) { members_.emplace_back(std::move(key), std::move(value)); }
  Value closeObject(Mark base) {
    const auto first = members_.begin() + static_cast<std::ptrdiff_t>(base);
    JSONObject::Storage collected(std::make_move_iterator(first), std::make_move_iterator(members_.end()));
    members_.erase(first, members_.end());
    return JSONValue(JSONObject::fromUnsorted(std::move(collected)));
  }

 private:
  std::vector<JSONValue> values_;
  std::vector<JSONObject::value_type> members_;
};

// Tells a JSONScanHandler what the parser reads, building nothing. Decoded
// names are kept until the scan ends, so the handler may hold their views
// (a name written without escapes is a view into the text itself).
class Announcer {
 public:
  struct Value {};
  struct Name {};
  struct Mark {};

  explicit Announcer(JSONScanHandler& handler) noexcept : handler_(handler) {}

  Value boolean(bool b) { handler_.boolean(b); return {}; }
  Value null() { handler_.null(); return {}; }
  Value number(double d) { handler_.number(d); return {}; }
  Value text(std::string_view raw) { handler_.text(raw); return {}; }
  Value text(std::string&& decoded) { handler_.text(decoded); return {}; }
  Name name(std::string_view raw) { handler_.name(raw); return {}; }
  Name name(std::string&& decoded) {
    handler_.name(decodedNames_.emplace_back(std::move(decoded)));
    return {};
  }

  Value emptyArray() { handler_.openArray(); handler_.closeArray(); return {}; }
  Mark openArray() { handler_.openArray(); return {}; }
  static void element(Mark, Value&&) noexcept {}
  Value closeArray(Mark) { handler_.closeArray(); return {}; }

  Value emptyObject() { handler_.openObject(); handler_.closeObject(); return {}; }
  Mark openObject() { handler_.openObject(); return {}; }
  static void member(Mark, Name&&, Value&&) noexcept {}
  Value closeObject(Mark) { handler_.closeObject(); return {}; }

 private:
  JSONScanHandler& handler_;
  std::deque<std::string> decodedNames_;
};

// Single pass recursive descent over the bytes: the one grammar of the
// system, whatever `Reading` makes of it. Recursion is bounded by kMaxDepth,
// so hostile nesting ends in depthLimit rather than a stack overflow.
template <class Reading>
class Parser {
 public:
  using Value = typename Reading::Value;

  template <class... ReadingArgs>
  explicit Parser(std::string_view text, ReadingArgs&&... readingArgs) noexcept
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()),
        reading_(std::forward<ReadingArgs>(readingArgs)...) {}

  Value parseDocument() {
    skipWhitespace();
    Value result = parseValue(0);
    skipWhitespace();
    if (p_ != end_) fail(JSONErrorCode::trailingCharacters, p_);
    return result;
  }

 private:
  [[noreturn]] void fail(JSONErrorCode code, const char* at) const {
    throwError(code, static_cast<std::size_t>(at - begin_));
  }

  void skipWhitespace() noexcept {
    while (p_ != end_) {
      const char c = *p_;
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
      ++p_;
    }
  }

  // Returned by value so each value is built in its final slot.
  Value parseValue(int depth) {
    if (p_ == end_) fail(JSONErrorCode::unexpectedEnd, p_);
    switch (*p_) {
      case '{':
        return parseObject(depth);
      case '[':
        return parseArray(depth);
      case '"': {
        std::string_view raw;
        std::string decoded;
        if (parseString(raw, decoded)) return reading_.text(raw);
        return reading_.text(std::move(decoded));
      }
      case 't':
        parseLiteral("true");
        return reading_.boolean(true);
      case 'f':
        parseLiteral("false");
        return reading_.boolean(false);
      case 'n':
        parseLiteral("null");
        return reading_.null();
      case '-':
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7':
      case '8':
      case '9':
        return reading_.number(parseNumber());
      default:
        fail(JSONErrorCode::unexpectedCharacter, p_);
    }
  }

  void parseLiteral(const char* word) {
    for (const char* w = word; *w != '\0'; ++w, ++p_) {
      if (p_ == end_) fail(JSONErrorCode::unexpectedEnd, p_);
      if (*p_ != *w) fail(JSONErrorCode::unexpectedCharacter, p_);
    }
  }

  // p_ is at an opening bracket: takes it, and the closing one too when
  // nothing stands between them (then true).
  bool opensEmpty(char close, int depth) {
    if (depth >= JSONValue::kMaxDepth) fail(JSONErrorCode::depthLimit, p_);
    ++p_;
    skipWhitespace();
    if (p_ == end_ || *p_ != close) return false;
    ++p_;
    return true;
  }

  // After an element of an array or object: takes the comma and answers
  // true when another element follows, takes `close` and answers false at
  // the end.
  bool anotherElement(char close) {
    skipWhitespace();
    if (p_ == end_) fail(JSONErrorCode::unexpectedEnd, p_);
    if (*p_ == ',') {
      ++p_;
      skipWhitespace();
      return true;
    }
    if (*p_ != close) fail(JSONErrorCode::unexpectedCharacter, p_);
    ++p_;
    return false;
  }

  Value parseArray(int depth) {
    if (opensEmpty(']', depth)) return reading_.emptyArray();
    const auto mark = reading_.openArray();
    while (true) {
      reading_.element(mark, parseValue(depth + 1));
      if (!anotherElement(']')) break;
    }
    return reading_.closeArray(mark);
  }

  Value parseObject(int depth) {
    if (opensEmpty('}', depth)) return reading_.emptyObject();
    const auto mark = reading_.openObject();
    while (true) {
      if (p_ == end_) fail(JSONErrorCode::unexpectedEnd, p_);
      if (*p_ != '"') fail(JSONErrorCode::unexpectedCharacter, p_);
      std::string_view raw;
      std::string decoded;
      auto key = parseString(raw, decoded) ? reading_.name(raw) : reading_.name(std::move(decoded));
      skipWhitespace();
      if (p_ == end_) fail(JSONErrorCode::unexpectedEnd, p_);
      if (*p_ != ':') fail(JSONErrorCode::unexpectedCharacter, p_);
      ++p_;
      skipWhitespace();
      Value value = parseValue(depth + 1);
      reading_.member(mark, std::move(key), std::move(value));
      if (!anotherElement('}')) break;
    }
    return reading_.closeObject(mark);
  }

  // p_ is at the opening quote; leaves p_ after the closing quote. A string
  // without escapes is `raw`, as written (then true); one with escapes is
  // decoded into `text` (then false), which is empty on entry.
  bool parseString(std::string_view& raw, std::string& text) {
    ++p_;
    const char* start = p_;
    const char* q = p_;
    while (true) {
      q = detail::findStringSpecial(q, end_);
      if (q == end_) fail(JSONErrorCode::unexpectedEnd, q);
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"') {
        p_ = q + 1;
        raw = std::string_view(start, static_cast<std::size_t>(q - start));
        return true;
      }
      if (c == '\\') break;
      if (c < 0x20) fail(JSONErrorCode::invalidString, q);
      q += checkedSequence(q);
    }
    // Escapes present: build the text piece by piece from here on.
    text.assign(start, q);
    const char* run = q;
    while (true) {
      q = detail::findStringSpecial(q, end_);
      if (q == end_) fail(JSONErrorCode::unexpectedEnd, q);
      const auto c = static_cast<unsigned char>(*q);
      if (c == '"') {
        text.append(run, q);
        p_ = q + 1;
        return false;
      }
      if (c == '\\') {
        text.append(run, q);
        q = parseEscape(q, text);
        run = q;
        continue;
      }
      if (c < 0x20) fail(JSONErrorCode::invalidString, q);
      q += checkedSequence(q);
    }
  }

  std::size_t checkedSequence(const char* q) const {
    const std::size_t n = detail::utf8SequenceLength(reinterpret_cast<const unsigned char*>(q),
                                                     static_cast<std::size_t>(end_ - q));
    if (n == 0) fail(JSONErrorCode::invalidUTF8, q);
    return n;
  }

  // `q` is at a backslash; appends the escaped character and returns the
  // position after the escape.
  const char* parseEscape(const char* q, std::string& text) const {
    const char* escape = q;
    ++q;
    if (q == end_) fail(JSONErrorCode::unexpectedEnd, q);
    switch (*q) {
      case '"': text.push_back('"'); return q + 1;
      case '\\': text.push_back('\\'); return q + 1;
      case '/': text.push_back('/'); return q + 1;
      case 'b': text.push_back('\b'); return q + 1;
      case 'f': text.push_back('\f'); return q + 1;
      case 'n': text.push_back('\n'); return q + 1;
      case 'r': text.push_back('\r'); return q + 1;
      case 't': text.push_back('\t'); return q + 1;
      case 'u': break;
      default: fail(JSONErrorCode::invalidString, q);
    }
    std::uint32_t cp = readHex4(q + 1);
    q += 5;
    if (cp >= 0xDC00 && cp <= 0xDFFF) fail(JSONErrorCode::invalidString, escape);
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // A high surrogate is only text together with the low one after it.
      if (end_ - q < 2) {
        if (q == end_ || (*q == '\\' && end_ - q == 1)) fail(JSONErrorCode::unexpectedEnd, end_);
        fail(JSONErrorCode::invalidString, escape);
      }
      if (q[0] != '\\' || q[1] != 'u') fail(JSONErrorCode::invalidString, escape);
      const std::uint32_t low = readHex4(q + 2);
      if (low < 0xDC00 || low > 0xDFFF) fail(JSONErrorCode::invalidString, escape);
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      q += 6;
    }
    appendUTF8(text, cp);
    return q;
  }

  std::uint32_t readHex4(const char* h) const {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      if (h + i == end_) fail(JSONErrorCode::unexpectedEnd, h + i);
      const int d = hex::digitValue(h[i]);
      if (d < 0) fail(JSONErrorCode::invalidString, h + i);
      value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return value;
  }

  // A digit is required at p_: the end of the text there means the value was
  // cut short, anything else is a malformed number.
  void requireDigit() const {
    if (p_ == end_) fail(JSONErrorCode::unexpectedEnd, p_);
    if (!isDigit(*p_)) fail(JSONErrorCode::invalidNumber, p_);
  }

  double parseNumber() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    requireDigit();

    std::uint64_t mantissa = 0;
    long significant = 0;  // digits accumulated since the first non-zero one
    long leadingDecimalExponent = 0;  // one down per fraction digit
    if (*p_ == '0') {
      ++p_;
      if (p_ != end_ && isDigit(*p_)) fail(JSONErrorCode::invalidNumber, p_);
    } else {
      while (p_ != end_ && isDigit(*p_)) {
        if (significant < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p_ - '0');
        ++significant;
        ++p_;
      }
    }
    bool simple = significant <= 19;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      requireDigit();
      while (p_ != end_ && isDigit(*p_)) {
        const int d = *p_ - '0';
        if (significant > 0 || d != 0) {
          if (significant < 19) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(d);
          } else {
            simple = false;
          }
          ++significant;
        }
        --leadingDecimalExponent;
        ++p_;
      }
    }
    long exponent = 0;
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      bool negativeExponent = false;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) {
        negativeExponent = *p_ == '-';
        ++p_;
      }
      requireDigit();
      while (p_ != end_ && isDigit(*p_)) {
        if (exponent < 100000000) exponent = exponent * 10 + (*p_ - '0');
        ++p_;
      }
      if (negativeExponent) exponent = -exponent;
    }

    // Exact fast path: mantissa and power of ten are both exact doubles, so
    // one multiplication or division rounds correctly.
    const long decimalExponent = exponent + leadingDecimalExponent;
    if (simple && mantissa <= (std::uint64_t{1} << 53) && decimalExponent >= -22 && decimalExponent <= 22) {
      double value = static_cast<double>(mantissa);
      if (decimalExponent >= 0) {
        value *= kPowersOf10[decimalExponent];
      } else {
        value /= kPowersOf10[-decimalExponent];
      }
      return negative ? -value : value;
    }
    if (mantissa == 0 && significant == 0) return negative ? -0.0 : 0.0;

    double value = 0;
    const auto result = std::from_chars(start, p_, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
      // from_chars reports underflow and overflow alike. Text too small for a
      // double reads as zero; text too large has no double and is refused.
      // The first significant digit's power of ten tells them apart.
      if (firstDigitPower(start, exponent) < 0) return negative ? -0.0 : 0.0;
      fail(JSONErrorCode::invalidNumber, start);
    }
    if (result.ec != std::errc() || result.ptr != p_ || !std::isfinite(value)) {
      fail(JSONErrorCode::invalidNumber, start);
    }
    return value;
  }

  // The power of ten of the first non-zero digit of the (validated, non-zero)
  // number text starting at `start`.
  long firstDigitPower(const char* start, long exponent) const noexcept {
    const char* q = start;
    if (*q == '-') ++q;
    long integerDigits = 0;
    bool leadingZero = *q == '0';
    while (q != p_ && isDigit(*q)) {
      ++integerDigits;
      ++q;
    }
    if (!leadingZero) return exponent + integerDigits - 1;
    long position = 0;
    if (q != p_ && *q == '.') {
      ++q;
      while (q != p_ && *q == '0') {
        ++position;
        ++q;
      }
    }
    return exponent - position - 1;
  }

  const char* begin_;
  const char* p_;
  const char* end_;
  Reading reading_;
};

// ---------------------------------------------------------------------------
// Writer

// Writes into a private malloc'd buffer through a raw cursor and hands the
// text to the caller's string in one append when the whole value is done.
// Growing a std::string means zero-filling every new byte and copying the old
// ones; realloc of a large block moves pages instead, and a failed write
// leaves the caller's string untouched for free.
class Writer {
 public:
  explicit Writer(bool pretty) noexcept : pretty_(pretty) {}
  ~Writer() { std::free(buffer_); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  void finish(std::string& out) const { out.append(buffer_, pos_); }

  void write(const JSONValue& value, int depth) { writeValue(value, depth); }

 private:
  // Scalars are written in line inside the container loops; only containers
  // recurse.
  [[gnu::always_inline]] void writeValue(const JSONValue& value, int depth) {
    const auto& storage = JSONValueAccess::storage(value);
    switch (value.kind()) {
      case JSONValue::Kind::boolean:
        if (std::get<bool>(storage)) {
          put("true", 4);
        } else {
          put("false", 5);
        }
        return;
      case JSONValue::Kind::number:
        writeNumber(std::get<double>(storage));
        return;
      case JSONValue::Kind::string:
        writeString(std::get<std::string>(storage));
        return;
      case JSONValue::Kind::array:
        writeArray(std::get<JSONValue::Array>(storage), depth);
        return;
      case JSONValue::Kind::object:
        writeObject(std::get<JSONObject>(storage), depth);
        return;
      case JSONValue::Kind::null:
        put("null", 4);
        return;
    }
  }

  char* reserve(std::size_t n) {
    if (capacity_ - pos_ < n) [[unlikely]] grow(n);
    return buffer_ + pos_;
  }
  [[gnu::noinline]] void grow(std::size_t n) {
    const std::size_t capacity = std::max(capacity_ * 2, pos_ + n + 256);
    void* grown = std::realloc(buffer_, capacity);
    if (grown == nullptr) throw std::bad_alloc();
    buffer_ = static_cast<char*>(grown);
    capacity_ = capacity;
  }
  void put(const char* data, std::size_t n) {
    copyBytes(reserve(n), data, n);
    pos_ += n;
  }
  // Keys and most values are short; fixed-size overlapping copies avoid a
  // library call per token.
  static void copyBytes(char* dst, const char* src, std::size_t n) noexcept {
    if (n >= 8) {
      if (n > 16) {
        std::memcpy(dst, src, n);
        return;
      }
      std::memcpy(dst, src, 8);
      std::memcpy(dst + n - 8, src + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(dst, src, 4);
      std::memcpy(dst + n - 4, src + n - 4, 4);
    } else {
      for (std::size_t i = 0; i < n; ++i) dst[i] = src[i];
    }
  }
  void put(char c) {
    *reserve(1) = c;
    ++pos_;
  }

  void newline(int depth) {
    const std::size_t n = static_cast<std::size_t>(depth) * 2 + 1;
    char* p = reserve(n);
    p[0] = '\n';
    std::memset(p + 1, ' ', n - 1);
    pos_ += n;
  }

  void checkDepth(int depth) const {
    if (depth >= JSONValue::kMaxDepth) {
      throw JSONError(JSONErrorCode::depthLimit, 0, "value nested too deep to write as JSON");
    }
  }

  [[gnu::noinline]] void writeArray(const JSONValue::Array& elements, int depth) {
    checkDepth(depth);
    put('[');
    bool first = true;
    for (const JSONValue& e : elements) {
      if (!first) put(',');
      first = false;
      if (pretty_) newline(depth + 1);
      writeValue(e, depth + 1);
    }
    if (pretty_ && !elements.empty()) newline(depth);
    put(']');
  }

  [[gnu::noinline]] void writeObject(const JSONObject& members, int depth) {
    checkDepth(depth);
    put('{');
    bool first = true;
    for (const auto& [key, value] : members) {
      if (!first) put(',');
      first = false;
      if (pretty_) newline(depth + 1);
      writeString(key);
      if (pretty_) {
        put(" : ", 3);
      } else {
        put(':');
      }
      writeValue(value, depth + 1);
    }
    if (pretty_ && !members.empty()) newline(depth);
    put('}');
  }

  void writeNumber(double x) {
    if (!std::isfinite(x)) {
      throw JSONError(JSONErrorCode::nonFiniteNumber, 0, "NaN or an infinity cannot be written as JSON");
    }
    constexpr std::size_t kLongest = 32;  // "-1.2345678901234567e-308" and margin
    char* p = reserve(kLongest);
    char* end;
    if (std::fabs(x) < kTwo53) {
      const auto integer = static_cast<std::int64_t>(x);
      if (static_cast<double>(integer) == x) {
        // Negative zero is its own value (1/x, atan2, a sign shown to the
        // user); the integer path would drop its sign.
        if (integer == 0 && std::signbit(x)) {
          p[0] = '-';
          p[1] = '0';
          end = p + 2;
        } else {
          end = std::to_chars(p, p + kLongest, integer).ptr;
        }
      } else {
        end = std::to_chars(p, p + kLongest, x).ptr;
      }
    } else {
      // Beyond 2^53 a double no longer stands for one integer; the exponent
      // form says so.
      end = std::to_chars(p, p + kLongest, x, std::chars_format::scientific).ptr;
    }
    pos_ += static_cast<std::size_t>(end - p);
  }

  void writeString(const std::string& text) {
    const std::size_t size = text.size();
    const char* p = text.data();
    const char* end = p + size;
    // Keys and most values are plain ASCII: one scan, one copy.
    const char* special = detail::findStringSpecial(p, end);
    if (special == end) {
      char* dst = reserve(size + 2);
      dst[0] = '"';
      copyBytes(dst + 1, p, size);
      dst[size + 1] = '"';
      pos_ += size + 2;
      return;
    }
    put('"');
    const char* run = p;
    p = special;
    while (true) {
      p = detail::findStringSpecial(p, end);
      if (p == end) break;
      const auto c = static_cast<unsigned char>(*p);
      if (c >= 0x80) {
        const std::size_t n = detail::utf8SequenceLength(reinterpret_cast<const unsigned char*>(p),
                                                         static_cast<std::size_t>(end - p));
        if (n == 0) {
          throw JSONError(JSONErrorCode::invalidUTF8, static_cast<std::size_t>(p - text.data()),
                          "string is not UTF-8 and cannot be written as JSON");
        }
        p += n;
        continue;
      }
      put(run, static_cast<std::size_t>(p - run));
      char escaped[6] = {'\\', 0, 0, 0, 0, 0};
      std::size_t length = 2;
      switch (c) {
        case '"': escaped[1] = '"'; break;
        case '\\': escaped[1] = '\\'; break;
        case '\b': escaped[1] = 'b'; break;
        case '\f': escaped[1] = 'f'; break;
        case '\n': escaped[1] = 'n'; break;
        case '\r': escaped[1] = 'r'; break;
        case '\t': escaped[1] = 't'; break;
        default:
          escaped[1] = 'u';
          escaped[2] = '0';
          escaped[3] = '0';
          escaped[4] = hex::kLowerDigits[c >> 4];
          escaped[5] = hex::kLowerDigits[c & 0xF];
          length = 6;
      }
      put(escaped, length);
      ++p;
      run = p;
    }
    // The closing quote rides along with the last run.
    const std::size_t n = static_cast<std::size_t>(end - run);
    char* dst = reserve(n + 1);
    copyBytes(dst, run, n);
    dst[n] = '"';
    pos_ += n + 1;
  }

  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
  std::size_t pos_ = 0;
  bool pretty_;
};

// ---------------------------------------------------------------------------
// Hashing

std::size_t processSeed() noexcept {
  static const std::size_t seed = [] {
    std::random_device device;
    return (static_cast<std::size_t>(device()) << 32) ^ device();
  }();
  return seed;
}

inline std::size_t mix(std::size_t h, std::size_t v) noexcept {
  // splitmix64 finaliser over the combined state.
  std::uint64_t x = h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return static_cast<std::size_t>(x);
}

std::size_t scalarHash(const JSONValue& value, std::size_t seed) noexcept {
  switch (value.kind()) {
    case JSONValue::Kind::null:
      return mix(seed, 0);
    case JSONValue::Kind::boolean:
      return mix(mix(seed, 1), std::get<bool>(JSONValueAccess::storage(value)) ? 1 : 0);
    case JSONValue::Kind::number: {
      double x = std::get<double>(JSONValueAccess::storage(value));
      if (x == 0) x = 0.0;  // -0.0 == 0.0, so they must hash alike
      return mix(mix(seed, 2), std::bit_cast<std::uint64_t>(x));
    }
    case JSONValue::Kind::string:
      return mix(mix(seed, 3), canonicalHash(std::get<std::string>(JSONValueAccess::storage(value))));
    case JSONValue::Kind::array:
    case JSONValue::Kind::object:
      break;
  }
  return seed;
}

bool isContainer(const JSONValue& value) noexcept {
  return value.kind() == JSONValue::Kind::array || value.kind() == JSONValue::Kind::object;
}

// Post-order over an explicit stack, so a value nested as deep as memory
// allows (built in code; the parser stops at kMaxDepth) cannot overflow the
// thread's stack. An array folds its elements in order; an object sums its
// members' hashes, which does not depend on member order.
std::size_t hashValue(const JSONValue& root, std::size_t seed) noexcept {
  if (!isContainer(root)) return scalarHash(root, seed);
  struct Frame {
    const JSONValue* value;
    std::size_t next;
    std::size_t accumulated;
  };
  auto open = [seed](const JSONValue& value) {
    if (const auto* elements = value.arrayValue()) {
      return Frame{&value, 0, mix(mix(seed, 4), elements->size())};
    }
    return Frame{&value, 0, 0};
  };
  auto close = [seed](const Frame& frame) {
    if (frame.value->isArray()) return frame.accumulated;
    return mix(mix(mix(seed, 5), frame.value->objectValue()->size()), frame.accumulated);
  };
  // A child of an object is the member just passed (next - 1).
  auto combine = [](Frame& parent, std::size_t childHash) {
    if (parent.value->isArray()) {
      parent.accumulated = mix(parent.accumulated, childHash);
    } else {
      const auto& member = *(parent.value->objectValue()->begin() +
                             static_cast<std::ptrdiff_t>(parent.next - 1));
      parent.accumulated += mix(std::hash<std::string_view>{}(member.first), childHash);
    }
  };
  std::vector<Frame> stack;
  stack.push_back(open(root));
  while (true) {
    Frame& top = stack.back();
    const std::size_t size = top.value->isArray() ? top.value->arrayValue()->size()
                                                  : top.value->objectValue()->size();
    if (top.next == size) {
      const std::size_t finished = close(top);
      stack.pop_back();
      if (stack.empty()) return finished;
      combine(stack.back(), finished);
      continue;
    }
    const JSONValue& child = top.value->isArray()
                                 ? (*top.value->arrayValue())[top.next]
                                 : (top.value->objectValue()->begin() +
                                    static_cast<std::ptrdiff_t>(top.next))->second;
    ++top.next;
    if (isContainer(child)) {
      stack.push_back(open(child));
    } else {
      combine(top, scalarHash(child, seed));
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// JSONObject

JSONObject::JSONObject(std::initializer_list<value_type> members) {
  members_.reserve(members.size());
  for (const auto& m : members) members_.push_back(m);
  normalize();
}

std::size_t JSONObject::size() const noexcept { return members_.size(); }
bool JSONObject::empty() const noexcept { return members_.empty(); }
bool JSONObject::contains(std::string_view key) const { return find(key) != nullptr; }

const JSONValue* JSONObject::find(std::string_view key) const {
  const auto it = std::lower_bound(members_.begin(), members_.end(), key, keyLess);
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

JSONValue* JSONObject::find(std::string_view key) {
  const auto it = std::lower_bound(members_.begin(), members_.end(), key, keyLess);
  if (it == members_.end() || it->first != key) return nullptr;
  return &it->second;
}

JSONValue& JSONObject::operator[](std::string_view key) {
  auto it = std::lower_bound(members_.begin(), members_.end(), key, keyLess);
  if (it == members_.end() || it->first != key) it = members_.emplace(it, std::string(key), JSONValue());
  return it->second;
}

JSONValue& JSONObject::set(std::string key, JSONValue value) {
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(key), keyLess);
  if (it != members_.end() && it->first == key) {
    it->second = std::move(value);
  } else {
    it = members_.emplace(it, std::move(key), std::move(value));
  }
  return it->second;
}

bool JSONObject::erase(std::string_view key) {
  const auto it = std::lower_bound(members_.begin(), members_.end(), key, keyLess);
  if (it == members_.end() || it->first != key) return false;
  members_.erase(it);
  return true;
}

void JSONObject::clear() noexcept { members_.clear(); }

JSONObject::iterator JSONObject::begin() noexcept { return members_.begin(); }
JSONObject::iterator JSONObject::end() noexcept { return members_.end(); }
JSONObject::const_iterator JSONObject::begin() const noexcept { return members_.begin(); }
JSONObject::const_iterator JSONObject::end() const noexcept { return members_.end(); }

void JSONObject::appendUnsorted(std::string key, JSONValue value) {
  members_.emplace_back(std::move(key), std::move(value));
}

void JSONObject::reserve(std::size_t count) { members_.reserve(count); }

JSONObject JSONObject::fromUnsorted(Storage members) {
  JSONObject object;
  object.members_ = std::move(members);
  object.normalize();
  return object;
}

void JSONObject::normalize() {
  const std::size_t n = members_.size();
  if (n < 2) return;
  // Text written by us is already in order; check before sorting.
  bool ordered = true;
  for (std::size_t i = 1; i < n; ++i) {
    if (!(members_[i - 1].first < members_[i].first)) {
      ordered = false;
      break;
    }
  }
  if (ordered) return;
  stableSortByKey(members_);
  // Of a run of equal keys keep the last: the later duplicate wins.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + 1 < n && members_[i].first == members_[i + 1].first) continue;
    if (kept != i) members_[kept] = std::move(members_[i]);
    ++kept;
  }
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(kept), members_.end());
}

// ---------------------------------------------------------------------------
// JSONValue

JSONValue::JSONValue() noexcept : storage_(std::in_place_type<std::nullptr_t>, nullptr) {}

namespace {

bool isNonEmptyContainer(const JSONValue& value) noexcept {
  if (const auto* elements = value.arrayValue()) return !elements->empty();
  if (const auto* members = value.objectValue()) return !members->empty();
  return false;
}

bool holdsNonEmptyContainer(const JSONValue& value) noexcept {
  if (const auto* elements = value.arrayValue()) {
    return std::any_of(elements->begin(), elements->end(), isNonEmptyContainer);
  }
  if (const auto* members = value.objectValue()) {
    return std::any_of(members->begin(), members->end(),
                       [](const auto& member) { return isNonEmptyContainer(member.second); });
  }
  return false;
}

}  // namespace

// Copying, destroying and comparing walk with explicit stacks: a value built
// in code can be nested far deeper than the parser allows, and recursion
// over it would overflow the thread's stack.
JSONValue::JSONValue(const JSONValue& other) : JSONValue() {
  if (!isNonEmptyContainer(other)) {
    storage_ = other.storage_;  // a scalar or an empty container: no recursion
    return;
  }
  struct Job {
    const JSONValue* from;
    JSONValue* to;
  };
  std::vector<Job> jobs{{&other, this}};
  while (!jobs.empty()) {
    const Job job = jobs.back();
    jobs.pop_back();
    if (const auto* elements = job.from->arrayValue()) {
      auto& out = job.to->storage_.emplace<Array>();
      out.reserve(elements->size());  // no reallocation: the pointers below stay good
      for (const JSONValue& element : *elements) {
        if (isNonEmptyContainer(element)) {
          out.emplace_back();
          jobs.push_back({&element, &out.back()});
        } else {
          out.push_back(element);
        }
      }
    } else {
      const auto& members = *job.from->objectValue();
      auto& out = job.to->storage_.emplace<Object>();
      out.reserve(members.size());
      // The source is sorted with unique keys; appending in its order keeps
      // that, so no normalize() is needed.
      for (const auto& [key, member] : members) {
        if (isNonEmptyContainer(member)) {
          out.appendUnsorted(key, JSONValue());
          jobs.push_back({&member, &std::prev(out.end())->second});
        } else {
          out.appendUnsorted(key, member);
        }
      }
    }
  }
}

JSONValue::JSONValue(JSONValue&& other) noexcept = default;

JSONValue& JSONValue::operator=(const JSONValue& other) {
  if (this != &other) {
    JSONValue copy(other);
    storage_ = std::move(copy.storage_);
  }
  return *this;
}

JSONValue& JSONValue::operator=(JSONValue&& other) noexcept {
  if (this != &other) {
    // Moved out first, so assigning a value's own child to it is safe; the
    // old contents go with `old`, through the iterative destructor.
    JSONValue old(std::move(*this));
    storage_ = std::move(other.storage_);
  }
  return *this;
}

JSONValue::~JSONValue() {
  if (!holdsNonEmptyContainer(*this)) return;  // one level: the plain destructor is fine
  // Nested containers are moved out onto a heap list before anything is
  // freed, so every destructor below sees at most one level.
  std::vector<JSONValue> pending;
  auto detach = [&pending](JSONValue& value) {
    if (auto* elements = value.mutableArray()) {
      for (JSONValue& element : *elements) {
        if (isNonEmptyContainer(element)) pending.push_back(std::move(element));
      }
    } else if (auto* members = value.mutableObject()) {
      for (auto& member : *members) {
        if (isNonEmptyContainer(member.second)) pending.push_back(std::move(member.second));
      }
    }
  };
  detach(*this);
  while (!pending.empty()) {
    JSONValue last = std::move(pending.back());
    pending.pop_back();
    detach(last);
  }
}
JSONValue::JSONValue(std::nullptr_t) noexcept : JSONValue() {}
JSONValue::JSONValue(bool value) noexcept : storage_(std::in_place_type<bool>, value) {}
JSONValue::JSONValue(double value, NumberTag) noexcept : storage_(std::in_place_type<double>, value) {}
JSONValue::JSONValue(double value) noexcept : JSONValue(value, NumberTag{}) {}
JSONValue::JSONValue(float value) noexcept : JSONValue(static_cast<double>(value), NumberTag{}) {}
JSONValue::JSONValue(const char* text) : JSONValue() {
  if (text != nullptr) storage_.emplace<std::string>(text);
}
JSONValue::JSONValue(std::string text) noexcept : storage_(std::in_place_type<std::string>, std::move(text)) {}
JSONValue::JSONValue(std::string_view text) : storage_(std::in_place_type<std::string>, text) {}
JSONValue::JSONValue(Array elements) noexcept : storage_(std::in_place_type<Array>, std::move(elements)) {}
JSONValue::JSONValue(Object members) noexcept : storage_(std::in_place_type<Object>, std::move(members)) {}
JSONValue::JSONValue(std::chrono::system_clock::time_point time) noexcept
    : JSONValue(std::chrono::duration<double, std::milli>(time.time_since_epoch()).count(), NumberTag{}) {}

JSONValue JSONValue::array(std::initializer_list<JSONValue> elements) { return JSONValue(Array(elements)); }

JSONValue JSONValue::object(std::initializer_list<std::pair<std::string, JSONValue>> members) {
  return JSONValue(Object(members));
}

JSONValue JSONValue::parse(std::string_view text) { return Parser<Builder>(text).parseDocument(); }

std::optional<JSONValue> JSONValue::tryParse(std::string_view text) noexcept {
  try {
    return Parser<Builder>(text).parseDocument();
  } catch (...) {
    return std::nullopt;
  }
}

void JSONValue::scan(std::string_view text, JSONScanHandler& handler) {
  Parser<Announcer>(text, handler).parseDocument();
}

std::string JSONValue::jsonString(bool pretty) const {
  std::string out;
  writeTo(out, pretty);
  return out;
}

void JSONValue::writeTo(std::string& out, bool pretty) const {
  // On failure nothing reaches `out`: the caller's buffer stays as it was
  // rather than holding half a document.
  Writer writer(pretty);
  writer.write(*this, 0);
  writer.finish(out);
}

std::optional<bool> JSONValue::boolValue() const noexcept {
  if (const bool* b = std::get_if<bool>(&storage_)) return *b;
  return std::nullopt;
}

std::optional<double> JSONValue::numberValue() const noexcept {
  if (const double* d = std::get_if<double>(&storage_)) return *d;
  return std::nullopt;
}

const std::string* JSONValue::stringValue() const noexcept { return std::get_if<std::string>(&storage_); }
const JSONValue::Array* JSONValue::arrayValue() const noexcept { return std::get_if<Array>(&storage_); }
const JSONValue::Object* JSONValue::objectValue() const noexcept { return std::get_if<Object>(&storage_); }
std::string* JSONValue::mutableString() noexcept { return std::get_if<std::string>(&storage_); }
JSONValue::Array* JSONValue::mutableArray() noexcept { return std::get_if<Array>(&storage_); }
JSONValue::Object* JSONValue::mutableObject() noexcept { return std::get_if<Object>(&storage_); }

std::optional<std::int64_t> JSONValue::intValue() const noexcept {
  const double* d = std::get_if<double>(&storage_);
  if (d == nullptr || !std::isfinite(*d)) return std::nullopt;
  const double truncated = std::trunc(*d);
  if (truncated < -kTwo63 || truncated >= kTwo63) return std::nullopt;
  return static_cast<std::int64_t>(truncated);
}

const JSONValue* JSONValue::member(std::string_view key) const noexcept {
  const Object* members = objectValue();
  if (members == nullptr) return nullptr;
  return members->find(key);
}

const JSONValue* JSONValue::element(std::size_t index) const noexcept {
  const Array* elements = arrayValue();
  if (elements == nullptr || index >= elements->size()) return nullptr;
  return &(*elements)[index];
}

std::optional<std::string> JSONValue::string(std::string_view key) const {
  const JSONValue* m = member(key);
  if (m == nullptr) return std::nullopt;
  const std::string* s = m->stringValue();
  if (s == nullptr) return std::nullopt;
  return *s;
}

std::optional<double> JSONValue::number(std::string_view key) const noexcept {
  const JSONValue* m = member(key);
  return m == nullptr ? std::nullopt : m->numberValue();
}

std::optional<std::int64_t> JSONValue::integer(std::string_view key) const noexcept {
  const JSONValue* m = member(key);
  return m == nullptr ? std::nullopt : m->intValue();
}

std::optional<bool> JSONValue::flag(std::string_view key) const noexcept {
  const JSONValue* m = member(key);
  return m == nullptr ? std::nullopt : m->boolValue();
}

JSONValue& JSONValue::operator[](std::string_view key) {
  if (!isObject()) storage_.emplace<Object>();
  return std::get<Object>(storage_)[key];
}

void JSONValue::push_back(JSONValue element) {
  if (!isArray()) storage_.emplace<Array>();
  std::get<Array>(storage_).push_back(std::move(element));
}

namespace {

bool scalarsEqual(const JSONValue& a, const JSONValue& b) {
  switch (a.kind()) {
    case JSONValue::Kind::null:
      return true;
    case JSONValue::Kind::boolean:
      return std::get<bool>(JSONValueAccess::storage(a)) == std::get<bool>(JSONValueAccess::storage(b));
    case JSONValue::Kind::number:
      return std::get<double>(JSONValueAccess::storage(a)) == std::get<double>(JSONValueAccess::storage(b));
    case JSONValue::Kind::string:
      return canonicallyEquivalent(std::get<std::string>(JSONValueAccess::storage(a)),
                                   std::get<std::string>(JSONValueAccess::storage(b)));
    case JSONValue::Kind::array:
    case JSONValue::Kind::object:
      break;
  }
  return false;
}

}  // namespace

// Pairs still to compare wait on an explicit stack instead of the call
// stack, so depth costs heap, never the thread's stack.
bool operator==(const JSONValue& a, const JSONValue& b) {
  std::vector<std::pair<const JSONValue*, const JSONValue*>> pending;
  const JSONValue* x = &a;
  const JSONValue* y = &b;
  while (true) {
    if (x->kind() != y->kind()) return false;
    if (const auto* left = x->arrayValue()) {
      const auto& right = *y->arrayValue();
      if (left->size() != right.size()) return false;
      for (std::size_t i = 0; i < left->size(); ++i) {
        if (isContainer((*left)[i])) {
          pending.emplace_back(&(*left)[i], &right[i]);
        } else if ((*left)[i].kind() != right[i].kind() || !scalarsEqual((*left)[i], right[i])) {
          return false;
        }
      }
    } else if (const auto* leftMembers = x->objectValue()) {
      const auto& right = *y->objectValue();
      if (leftMembers->size() != right.size()) return false;
      // Both sides are sorted by key with unique keys, so equal objects line
      // up member by member.
      auto j = right.begin();
      for (auto i = leftMembers->begin(); i != leftMembers->end(); ++i, ++j) {
        if (i->first != j->first) return false;
        if (isContainer(i->second)) {
          pending.emplace_back(&i->second, &j->second);
        } else if (i->second.kind() != j->second.kind() || !scalarsEqual(i->second, j->second)) {
          return false;
        }
      }
    } else if (!scalarsEqual(*x, *y)) {
      return false;
    }
    if (pending.empty()) return true;
    std::tie(x, y) = pending.back();
    pending.pop_back();
  }
}

std::size_t JSONValue::hash() const noexcept { return hashValue(*this, processSeed()); }

}  // namespace corvane::core
