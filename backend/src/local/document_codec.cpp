#include "document_codec.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "corvane/backend/backend_error.h"
#include "corvane/core/sha.h"
#include "corvane/core/unicode.h"

namespace corvane::backend::local {
namespace {

using core::JSONValue;

JSONValue encodeValue(const DocumentValue& value);

// A stored value: its one-letter type tag and what the tag holds.
struct Tagged {
  const char* tag;
  JSONValue inner;
};

Tagged encodeTagged(const DocumentValue& value) {
  using K = DocumentValue::Kind;
  switch (value.kind()) {
    case K::null:
    case K::serverTimestamp: return {"n", JSONValue()};
    case K::boolean: return {"b", *value.boolValue()};
    case K::integer: return {"i", std::to_string(*value.integerValue())};
    case K::doubleValue: {
      const double d = *value.numberValue();
      if (std::isnan(d)) return {"d", "NaN"};
      if (std::isinf(d)) return {"d", d > 0 ? "Infinity" : "-Infinity"};
      return {"d", d};
    }
    case K::timestamp: {
      const Timestamp t = *value.timestampValue();
      return {"t", JSONValue::array({JSONValue(t.seconds), JSONValue(t.nanos)})};
    }
    case K::string: return {"s", *value.stringValue()};
    case K::bytes: return {"y", core::hexString(*value.bytesValue())};
    case K::reference: {
      const auto& r = *value.referenceValue();
      return {"r", JSONValue::array({JSONValue(r.database), JSONValue(r.path)})};
    }
    case K::geoPoint: {
      const GeoPoint p = *value.geoPointValue();
      return {"g", JSONValue::array({JSONValue(p.latitude), JSONValue(p.longitude)})};
    }
    case K::array: {
      JSONValue::Array out;
      out.reserve(value.arrayValue()->size());
      for (const auto& e : *value.arrayValue()) out.push_back(encodeValue(e));
      return {"a", JSONValue(std::move(out))};
    }
    case K::map: {
      JSONValue::Object out;
      for (const auto& [k, v] : *value.mapValue()) out.appendUnsorted(k, encodeValue(v));
      out.normalize();
      return {"m", JSONValue(std::move(out))};
    }
  }
  return {"n", JSONValue()};
}

JSONValue encodeValue(const DocumentValue& value) {
  Tagged tagged = encodeTagged(value);
  return JSONValue::object({{tagged.tag, std::move(tagged.inner)}});
}

[[noreturn]] void corrupt(const char* what) {
  throw BackendError(BackendErrorCode::corrupt, std::string("stored document is unreadable: ") + what);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  corrupt("bad hex digit");
}

// What a check of the stored text makes of a value or a map: nothing.
struct Skipped {};

// Reads the stored text straight into document values: a query decodes
// every document it returns, and going through a general JSON tree first
// would cost as much again. Without kBuild it only checks the text (every
// step a decoding takes, no value made), and notes the tag of one
// top-level field.
template <bool kBuild>
class Reader {
 public:
  using Value = std::conditional_t<kBuild, DocumentValue, Skipped>;
  using Fields = std::conditional_t<kBuild, DocumentData, Skipped>;

  explicit Reader(std::string_view text, std::string_view watched = {}) : text_(text), watched_(watched) {}

  Fields document() {
    Fields out = map(0);
    skipSpace();
    if (pos_ != text_.size()) corrupt("text after the document");
    return out;
  }
  // The tag of the watched field's value (its last, when it appears more
  // than once); '\0' when the document has none.
  char watchedTag() const noexcept { return watchedTag_; }

 private:
  template <typename... Args>
  static Value made(Args&&... args) {
    if constexpr (kBuild) return DocumentValue(std::forward<Args>(args)...);
    else return {};
  }
  void skipSpace() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }
  char peek() {
    skipSpace();
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void expect(char c) {
    if (peek() != c) corrupt("unexpected character");
    ++pos_;
  }
  bool take(char c) {
    if (peek() != c) return false;
    ++pos_;
    return true;
  }

  static void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  std::uint32_t hex4() {
    if (pos_ + 4 > text_.size()) corrupt("short escape");
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9') v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else corrupt("bad escape");
    }
    return v;
  }
  // Moves past the characters a string holds as they are (no quote,
  // backslash or control character); whether they were all ASCII.
  bool scanPlain() noexcept {
    static constexpr auto kPlain = [] {
      std::array<bool, 256> plain{};
      for (int c = 0x20; c < 256; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
      return plain;
    }();
    const char* at = text_.data() + pos_;
    const char* const end = text_.data() + text_.size();
    // Eight bytes at a time while none of them is a quote, a backslash, a
    // control character or outside ASCII (the usual stored string); the
    // bytes from the first word that has one are looked at one by one.
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t w) { return (w - kOnes) & ~w & kHighs; };
    while (end - at >= 8) {
      std::uint64_t w;
      std::memcpy(&w, at, sizeof w);
      if ((w & kHighs) | ((w - kOnes * 0x20) & ~w & kHighs) | hasZero(w ^ (kOnes * '"')) | hasZero(w ^ (kOnes * '\\')))
        break;
      at += 8;
    }
    unsigned char seen = 0;
    while (at != end && kPlain[static_cast<unsigned char>(*at)]) seen |= static_cast<unsigned char>(*at++);
    pos_ = static_cast<std::size_t>(at - text_.data());
    return seen < 0x80;
  }
  // A string without escapes, in place; nothing (and nothing read) for
  // any other.
  std::optional<std::string_view> plainString() {
    if (peek() != '"') return std::nullopt;
    const std::size_t start = pos_ + 1;
    pos_ = start;
    if (scanPlain() && pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      return text_.substr(start, pos_ - 1 - start);
    }
    pos_ = start - 1;
    return std::nullopt;
  }
  std::string string() {
    expect('"');
    std::string out;
    const std::size_t start = pos_;
    // Most stored strings have no escapes: copy them in one go.
    const bool ascii = scanPlain();
    out.assign(text_.substr(start, pos_ - start));
    // Plain ASCII up to the closing quote is valid UTF-8 as it stands.
    if (ascii && pos_ < text_.size() && text_[pos_] == '"') {
      ++pos_;
      return out;
    }
    while (true) {
      if (pos_ >= text_.size()) corrupt("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) corrupt("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) corrupt("unterminated string");
      switch (text_[pos_++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = hex4();
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (pos_ + 2 > text_.size() || text_[pos_] != '\\' || text_[pos_ + 1] != 'u') corrupt("lone surrogate");
            pos_ += 2;
            const std::uint32_t low = hex4();
            if (low < 0xDC00 || low > 0xDFFF) corrupt("lone surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            corrupt("lone surrogate");
          }
          appendUtf8(out, cp);
          break;
        }
        default: corrupt("bad escape");
      }
    }
    if (!core::isValidUTF8(out)) corrupt("string is not UTF-8");
    return out;
  }
  // A string value or key: its text when building; in a check, one without
  // escapes is only read past.
  auto text() {
    if constexpr (kBuild) {
      return string();
    } else {
      if (!plainString()) (void)string();
      return Skipped{};
    }
  }
  // A JSON number's text, checked by strtod/strtoll's callers.
  std::string_view numberText() {
    skipSpace();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '-' ||
                                   text_[pos_] == '+' || text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E'))
      ++pos_;
    if (pos_ == start) corrupt("expected a number");
    return text_.substr(start, pos_ - start);
  }
  double number() {
    const std::string_view view = numberText();
    // What this encoder writes parses in place; anything else takes the
    // slower path, which accepts exactly what it always did.
    double d = 0;
    const auto [at, error] = std::from_chars(view.data(), view.data() + view.size(), d);
    if (error == std::errc() && at == view.data() + view.size()) return d;
    const std::string text(view);
    char* end = nullptr;
    d = std::strtod(text.c_str(), &end);
    if (*end != '\0') corrupt("bad number");
    return d;
  }
  std::int64_t integerText(std::string_view text) {
    std::int64_t parsed = 0;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error == std::errc() && at == text.data() + text.size() && !text.empty()) return parsed;
    const std::string copy(text);
    if (copy.empty()) corrupt("bad integer");
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(copy.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') corrupt("bad integer");
    return static_cast<std::int64_t>(n);
  }
  bool literal(std::string_view word) {
    skipSpace();
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  std::pair<double, double> numberPair() {
    expect('[');
    const double a = number();
    expect(',');
    const double b = number();
    expect(']');
    return {a, b};
  }

  // A value's one-letter tag. Every stored value has one, so the common
  // form is read in place rather than as a string.
  char tag() {
    if (peek() == '"' && pos_ + 2 < text_.size() && text_[pos_ + 2] == '"') {
      const auto c = static_cast<unsigned char>(text_[pos_ + 1]);
      if (c >= 0x20 && c < 0x80 && c != '\\' && c != '"') {
        pos_ += 3;
        return static_cast<char>(c);
      }
    }
    const std::string text = string();
    if (text.size() != 1) corrupt("unknown tag");
    return text[0];
  }

  Fields map(int depth) {
    if (depth > JSONValue::kMaxDepth) corrupt("nested too deeply");
    expect('{');
    Fields out;
    if (take('}')) return out;
    do {
      if constexpr (kBuild) {
        std::string key = string();
        expect(':');
        if (out.empty() || out.rbegin()->first < key) {
          // After every key so far, as stored (sorted): the value is made in
          // its place in the map.
          emplaceValue(out, std::move(key), depth + 1);
        } else {
          out.insert_or_assign(std::move(key), value(depth + 1));
        }
      } else if (depth == 0 && !watched_.empty()) {
        const auto plain = plainString();
        const bool watchedKey = plain ? *plain == watched_ : string() == watched_;
        expect(':');
        value(depth + 1);
        if (watchedKey) watchedTag_ = lastTag_;
      } else {
        text();
        expect(':');
        value(depth + 1);
      }
    } while (take(','));
    expect('}');
    return out;
  }

  // value(), for a key after every key of `out`: the usual kinds are made
  // in the map's new node rather than moved there.
  void emplaceValue(DocumentData& out, std::string&& key, int depth) {
    if (depth > JSONValue::kMaxDepth) corrupt("nested too deeply");
    expect('{');
    const char tag = this->tag();
    expect(':');
    const auto place = [&](auto&& made) {
      out.emplace_hint(out.end(), std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                       std::forward_as_tuple(std::forward<decltype(made)>(made)));
    };
    if (tag == 'i') {
      const auto digits = plainString();
      place(digits ? integerText(*digits) : integerText(string()));
    } else if (tag == 's') {
      place(string());
    } else {
      place(payload(tag, depth));
    }
    expect('}');
  }

  Value value(int depth) {
    if (depth > JSONValue::kMaxDepth) corrupt("nested too deeply");
    expect('{');
    const char tag = this->tag();
    expect(':');
    Value out = payload(tag, depth);
    expect('}');
    if constexpr (!kBuild) lastTag_ = tag;
    return out;
  }

  // What a value's tag holds, built in place.
  Value payload(char tag, int depth) {
    switch (tag) {
      case 'n':
        if (!literal("null")) corrupt("bad null");
        return made();
      case 'b':
        if (literal("true")) return made(true);
        if (literal("false")) return made(false);
        corrupt("bad bool");
      case 'i': {
        if (const auto digits = plainString()) return made(integerText(*digits));
        return made(integerText(string()));
      }
      case 'd':
        if (peek() == '"') {
          const std::string s = string();
          if (s == "NaN") return made(std::numeric_limits<double>::quiet_NaN());
          if (s == "Infinity") return made(std::numeric_limits<double>::infinity());
          if (s == "-Infinity") return made(-std::numeric_limits<double>::infinity());
          corrupt("bad double");
        }
        return made(number());
      case 't': {
        expect('[');
        const std::int64_t seconds = integerText(numberText());
        expect(',');
        const std::int64_t nanos = integerText(numberText());
        expect(']');
        if (nanos < 0 || nanos >= 1'000'000'000) corrupt("bad timestamp");
        return made(Timestamp{seconds, static_cast<std::int32_t>(nanos)});
      }
      case 's': return made(text());
      case 'y': {
        const std::string hex = string();
        if (hex.size() % 2 != 0) corrupt("bad bytes");
        core::Bytes bytes(hex.size() / 2);
        for (std::size_t i = 0; i < bytes.size(); ++i)
          bytes[i] = static_cast<std::uint8_t>(hexDigit(hex[2 * i]) * 16 + hexDigit(hex[2 * i + 1]));
        return made(std::move(bytes));
      }
      case 'r': {
        expect('[');
        auto database = text();
        expect(',');
        auto path = text();
        expect(']');
        if constexpr (kBuild) return made(DocumentReference{std::move(database), std::move(path)});
        else return {};
      }
      case 'g': {
        const auto [lat, lng] = numberPair();
        return made(GeoPoint{lat, lng});
      }
      case 'a': {
        expect('[');
        std::conditional_t<kBuild, DocumentValue::Array, Skipped> elements;
        if (!take(']')) {
          do {
            auto element = value(depth + 1);
            if constexpr (kBuild) elements.push_back(std::move(element));
          } while (take(','));
          expect(']');
        }
        return made(std::move(elements));
      }
      case 'm': return made(map(depth));
      default: corrupt("unknown tag");
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  // The check's watched top-level field, and what it saw.
  std::string_view watched_;
  char watchedTag_ = '\0';
  char lastTag_ = '\0';
};

// Allocates a shared object's block with `extra` bytes after it, and says
// where they start: a stored text is kept in the block of the object that
// decodes it, so that a row of an answer costs one allocation, not two.
template <typename T>
struct TrailingBytesAllocator {
  using value_type = T;
  std::size_t extra;
  char** trailing;

  TrailingBytesAllocator(std::size_t extraBytes, char** at) noexcept : extra(extraBytes), trailing(at) {}
  template <typename U>
  TrailingBytesAllocator(const TrailingBytesAllocator<U>& other) noexcept
      : extra(other.extra), trailing(other.trailing) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    char* block = static_cast<char*>(::operator new(bytes + extra));
    *trailing = block + bytes;
    return reinterpret_cast<T*>(block);
  }
  void deallocate(T* block, std::size_t) noexcept { ::operator delete(block); }

  template <typename U>
  friend bool operator==(const TrailingBytesAllocator& a, const TrailingBytesAllocator<U>& b) noexcept {
    return a.extra == b.extra && a.trailing == b.trailing;
  }
};

// A stored document's text, decoded when first read. The text lives in the
// bytes its allocator put after this object's block.
class StoredDocumentText final : public DeferredDocumentData {
 public:
  // `*trailing`: where the block's own bytes for the text start (set by the
  // allocation, which comes before construction).
  StoredDocumentText(std::string_view text, char* const* trailing) : text_(*trailing, text.size()) {
    if (!text.empty()) std::memcpy(*trailing, text.data(), text.size());
  }

 private:
  DocumentData make() const override { return Reader<true>(text_).document(); }

  std::string_view text_;
};

}  // namespace

std::string encodeDocument(const DocumentData& data) {
  JSONValue::Object out;
  for (const auto& [k, v] : data) out.appendUnsorted(k, encodeValue(v));
  out.normalize();
  return JSONValue(std::move(out)).jsonString();
}

std::string encodeValueText(const DocumentValue& value) {
  // The compact text of the one-member object encodeValue makes, written
  // without building the object: every equality query asks for one or two.
  // Numbers, the usual key, are written directly: an integer as its decimal
  // text, a double that is a whole number below 2^53 (other than -0) as the
  // JSON writer writes it, its digits.
  char digits[24];
  if (const auto n = value.integerValue(); n && value.kind() == DocumentValue::Kind::integer) {
    const auto end = std::to_chars(digits, digits + sizeof digits, *n).ptr;
    return "{\"i\":\"" + std::string(digits, end) + "\"}";
  }
  if (value.kind() == DocumentValue::Kind::doubleValue) {
    const double d = *value.numberValue();
    constexpr double kTwo53 = 9007199254740992.0;
    if (std::fabs(d) < kTwo53 && std::trunc(d) == d && !(d == 0 && std::signbit(d))) {
      const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(d)).ptr;
      return "{\"d\":" + std::string(digits, end) + "}";
    }
  }
  const Tagged tagged = encodeTagged(value);
  std::string out = "{\"";
  out += tagged.tag;
  out += "\":";
  tagged.inner.writeTo(out);
  out += '}';
  return out;
}

DocumentData decodeDocument(std::string_view text) { return Reader<true>(text).document(); }

bool isStoredDocument(std::string_view text, std::string_view watched, char& watchedTag) noexcept {
  try {
    Reader<false> reader(text, watched);
    reader.document();
    watchedTag = reader.watchedTag();
    return true;
  } catch (...) {
    return false;
  }
}

std::shared_ptr<const DeferredDocumentData> deferDocument(std::string_view text) {
  char* trailing = nullptr;
  return std::allocate_shared<StoredDocumentText>(TrailingBytesAllocator<StoredDocumentText>(text.size(), &trailing),
                                                  text, &trailing);
}

}  // namespace corvane::backend::local
