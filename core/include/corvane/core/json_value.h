#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane/core/error.h"

namespace corvane::core {

class JSONValue;

// Why a JSON text could not be read, or a value could not be written.
enum class JSONErrorCode {
  unexpectedEnd,         // the text stops inside a value
  unexpectedCharacter,   // a byte that cannot start or continue a value here
  invalidNumber,         // malformed number, or one outside the double range
  invalidString,         // control character, bad escape or lone surrogate
  invalidUTF8,           // the bytes are not UTF-8
  depthLimit,            // arrays and objects nested deeper than kMaxDepth
  trailingCharacters,    // something follows the top-level value
  nonFiniteNumber,       // NaN or an infinity cannot be written as JSON
};

// A parse or write failure. For parse errors `offset` is the byte offset in
// the input where reading stopped.
class JSONError : public TypedError<JSONErrorCode> {
 public:
  JSONError(JSONErrorCode code, std::size_t offset, const std::string& message)
      : TypedError(code, message), offset_(offset) {}
  std::size_t offset() const noexcept { return offset_; }

 private:
  std::size_t offset_;
};

// The members of a JSON object, kept sorted by key (byte order), keys unique.
// A flat sorted vector: building from parsed text is one sort, lookups are a
// binary search, and writing walks the members in key order.
class JSONObject {
 public:
  using value_type = std::pair<std::string, JSONValue>;
  using Storage = std::vector<value_type>;
  using iterator = Storage::iterator;
  using const_iterator = Storage::const_iterator;

  JSONObject() = default;
  // Later duplicates replace earlier ones, as in a key/value literal.
  JSONObject(std::initializer_list<value_type> members);

  std::size_t size() const noexcept;
  bool empty() const noexcept;
  bool contains(std::string_view key) const;
  const JSONValue* find(std::string_view key) const;
  JSONValue* find(std::string_view key);
  // Inserts null when absent.
  JSONValue& operator[](std::string_view key);
  // Inserts or replaces; returns the stored value.
  JSONValue& set(std::string key, JSONValue value);
  bool erase(std::string_view key);
  void clear() noexcept;

  iterator begin() noexcept;
  iterator end() noexcept;
  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;

  // For bulk builders (the parser): append members in any order, then call
  // normalize() once to sort and drop earlier duplicates.
  void appendUnsorted(std::string key, JSONValue value);
  void normalize();
  void reserve(std::size_t count);
  // Adopts members in any order, normalized as above.
  static JSONObject fromUnsorted(Storage members);

 private:
  Storage members_;
};

// Told by JSONValue::scan() what a JSON text holds, in the order written,
// without a value being built: for a question about a large text (does it
// hold a text at all?) that needs no sorting, copying or allocating. Each
// container's contents come between its open and close; in an object each
// value follows its member's name. Names and strings arrive decoded. A name
// is told as often as it is written: where parse() keeps the later of two
// duplicates, a handler that cares must do the same.
class JSONScanHandler {
 public:
  virtual ~JSONScanHandler() = default;

  virtual void openObject() {}
  // The view stays good until scan() returns.
  virtual void name(std::string_view) {}
  virtual void closeObject() {}
  virtual void openArray() {}
  virtual void closeArray() {}
  // The view is good for the call only.
  virtual void text(std::string_view) {}
  virtual void number(double) {}
  virtual void boolean(bool) {}
  virtual void null() {}
};

// The one JSON value type of the system: bool, number (always a double),
// string (UTF-8), array, object or null. A plain value: copies are
// independent.
class JSONValue {
 public:
  enum class Kind : std::uint8_t { boolean, number, string, array, object, null };
  using Array = std::vector<JSONValue>;
  using Object = JSONObject;

  // Nesting beyond this depth is refused by the parser (never a stack
  // overflow) and by the writer.
  static constexpr int kMaxDepth = 512;

  JSONValue() noexcept;  // null
  // Copy, move, comparison, hashing and destruction take heap, not stack, in
  // proportion to depth: any nesting that fits in memory is safe.
  JSONValue(const JSONValue& other);
  JSONValue(JSONValue&& other) noexcept;
  JSONValue& operator=(const JSONValue& other);
  JSONValue& operator=(JSONValue&& other) noexcept;
  ~JSONValue();
  JSONValue(std::nullptr_t) noexcept;
  JSONValue(bool value) noexcept;
  template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                          !std::is_same_v<I, char>,
                                      int> = 0>
  JSONValue(I value) noexcept : JSONValue(static_cast<double>(value), NumberTag{}) {}
  JSONValue(double value) noexcept;
  JSONValue(float value) noexcept;
  JSONValue(const char* text);
  JSONValue(std::string text) noexcept;
  JSONValue(std::string_view text);
  JSONValue(Array elements) noexcept;
  JSONValue(Object members) noexcept;
  // A wall time becomes milliseconds since 1970, fraction kept.
  JSONValue(std::chrono::system_clock::time_point time) noexcept;
  template <class T>
  JSONValue(const std::optional<T>& value) : JSONValue() {
    if (value) *this = JSONValue(*value);
  }
  template <class T, std::enable_if_t<!std::is_same_v<T, JSONValue>, int> = 0>
  JSONValue(const std::vector<T>& elements) : JSONValue(Array{}) {
    auto& out = std::get<Array>(storage_);
    out.reserve(elements.size());
    for (const auto& e : elements) out.emplace_back(e);
  }
  template <class T>
  JSONValue(const std::map<std::string, T, std::less<>>& members) : JSONValue(Object{}) {
    auto& out = std::get<Object>(storage_);
    for (const auto& [k, v] : members) out.set(k, JSONValue(v));
  }
  template <class T>
  JSONValue(const std::map<std::string, T>& members) : JSONValue(Object{}) {
    auto& out = std::get<Object>(storage_);
    for (const auto& [k, v] : members) out.set(k, JSONValue(v));
  }

  // Literal helpers: JSONValue::array({1, "a"}), JSONValue::object({{"k", 1}}).
  static JSONValue array(std::initializer_list<JSONValue> elements = {});
  static JSONValue object(std::initializer_list<std::pair<std::string, JSONValue>> members = {});

  // Parses RFC 8259 JSON text (any value at the top level). Duplicate keys:
  // the later member wins. Throws JSONError with the byte offset.
  static JSONValue parse(std::string_view text);
  // As parse(), nullopt instead of an error.
  static std::optional<JSONValue> tryParse(std::string_view text) noexcept;
  // Reads `text` as parse() does (the same grammar, limits and errors) and
  // tells `handler` what it holds instead of building the value. Throws
  // JSONError where parse() would, once the handler has been told what came
  // before the fault: an answer gathered from the calls holds only when scan
  // returns.
  static void scan(std::string_view text, JSONScanHandler& handler);

  // JSON text with keys sorted, "/" unescaped, compact unless `pretty`.
  // Integral numbers with magnitude below 2^53 are written as integers
  // (negative zero as "-0"); other finite numbers in the shortest form that
  // reads back as the same double. Equal values give identical text, except
  // that 0 and -0 compare equal and keep their own spelling. A non-finite number anywhere throws
  // JSONError(nonFiniteNumber): the value is never silently replaced.
  std::string jsonString(bool pretty = false) const;
  // Appends the compact text to `out` (same rules as jsonString).
  void writeTo(std::string& out, bool pretty = false) const;

  Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
  bool isNull() const noexcept { return kind() == Kind::null; }
  bool isBool() const noexcept { return kind() == Kind::boolean; }
  bool isNumber() const noexcept { return kind() == Kind::number; }
  bool isString() const noexcept { return kind() == Kind::string; }
  bool isArray() const noexcept { return kind() == Kind::array; }
  bool isObject() const noexcept { return kind() == Kind::object; }

  // Accessors never fail: a value of another kind reads as absent.
  std::optional<bool> boolValue() const noexcept;
  std::optional<double> numberValue() const noexcept;
  // A finite number truncated toward zero, when it lies in [-2^63, 2^63).
  std::optional<std::int64_t> intValue() const noexcept;
  const std::string* stringValue() const noexcept;
  const Array* arrayValue() const noexcept;
  const Object* objectValue() const noexcept;
  // Lets a reader that owns the value move a text out instead of copying it.
  std::string* mutableString() noexcept;
  Array* mutableArray() noexcept;
  Object* mutableObject() noexcept;

  // The member under `key` of an object; nullptr otherwise.
  const JSONValue* member(std::string_view key) const noexcept;
  // The element at `index` of an array when index < count; nullptr otherwise.
  const JSONValue* element(std::size_t index) const noexcept;

  // Convenience for reading records: the member's text, number, flag, ...
  std::optional<std::string> string(std::string_view key) const;
  std::optional<double> number(std::string_view key) const noexcept;
  std::optional<std::int64_t> integer(std::string_view key) const noexcept;
  std::optional<bool> flag(std::string_view key) const noexcept;

  // Builders: turns a null into an object (or array) first; any other kind
  // is replaced.
  JSONValue& operator[](std::string_view key);
  void push_back(JSONValue element);

  // Same kind and equal payloads; numbers by IEEE equality, strings by
  // Unicode canonical equivalence.
  friend bool operator==(const JSONValue& a, const JSONValue& b);
  // Consistent with ==; seeded per process.
  std::size_t hash() const noexcept;

 private:
  struct NumberTag {};
  JSONValue(double value, NumberTag) noexcept;
  // The reader and writer work on the storage directly.
  friend struct JSONValueAccess;

  std::variant<bool, double, std::string, Array, Object, std::nullptr_t> storage_;
};

}  // namespace corvane::core

template <>
struct std::hash<corvane::core::JSONValue> {
  std::size_t operator()(const corvane::core::JSONValue& v) const noexcept { return v.hash(); }
};
