#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "corvane/core/error.h"
#include "corvane/core/json_value.h"

namespace corvane::integrations {

// The JSON value MCP clients exchange with servers. Unlike JSONValue, an
// object is a list of members in the order they were parsed or built, and
// the compact writer keeps that order: a JSON-RPC message leaves with
// "jsonrpc" first, and a server's tool schema is passed on as it came.
// Equality and hashing are those of the compact text, so member order
// matters and 1 equals 1.0.
class OrderedJSON {
 public:
  using Array = std::vector<OrderedJSON>;
  using Member = std::pair<std::string, OrderedJSON>;
  using Object = std::vector<Member>;
  enum class Kind : std::uint8_t { boolean, number, string, array, object, null };

  // Where the parser stopped: a byte offset into the UTF-8 text.
  class ParseError : public Error {
   public:
    explicit ParseError(std::int64_t offset);
    std::int64_t offset() const noexcept { return offset_; }

   private:
    std::int64_t offset_;
  };

  OrderedJSON() noexcept : value_(nullptr) {}
  OrderedJSON(std::nullptr_t) noexcept : value_(nullptr) {}
  OrderedJSON(bool value) noexcept : value_(value) {}
  OrderedJSON(double value) noexcept : value_(value) {}
  OrderedJSON(int value) noexcept : value_(static_cast<double>(value)) {}
  OrderedJSON(std::int64_t value) noexcept : value_(static_cast<double>(value)) {}
  OrderedJSON(const char* text) : value_(std::string(text)) {}
  OrderedJSON(std::string text) noexcept : value_(std::move(text)) {}
  OrderedJSON(Array elements) noexcept : value_(std::move(elements)) {}
  OrderedJSON(Object members) noexcept : value_(std::move(members)) {}
  // The same value; object members in ascending key order.
  explicit OrderedJSON(const core::JSONValue& value);

  static OrderedJSON object(std::initializer_list<Member> members) { return OrderedJSON(Object(members)); }

  // Parses RFC 8259 text (nesting at most 512 levels); duplicate keys keep
  // the first position and the last value. Throws ParseError.
  static OrderedJSON parse(std::string_view text);

  static constexpr int kMaxNesting = 512;
  // One thing a lenient parse passed over: a text that is not valid UTF-8
  // (kept with U+FFFD in place of the bad bytes) or a value nested deeper
  // than kMaxNesting (kept as null). `path` leads from the top to it by
  // member names and array positions; only its first kMaxFaultPath steps
  // are kept.
  struct Fault {
    enum class Kind : std::uint8_t { invalidUTF8, tooDeep };
    Kind kind = Kind::invalidUTF8;
    std::vector<std::variant<std::string, std::size_t>> path;
  };
  struct Damage {
    std::vector<Fault> faults;  // the first kMaxFaults
    std::size_t count = 0;      // all of them
    bool empty() const noexcept { return count == 0; }
  };
  // "holds text that is not valid UTF-8" or "nests deeper than 512 levels",
  // with " (at result.content[0].text)" after it when `withPlace` and the
  // path is known ("..." ends a path that went on beyond what was kept).
  static std::string describe(const Fault& fault, bool withPlace = true);
  static constexpr std::size_t kMaxFaults = 256;
  static constexpr std::size_t kMaxFaultPath = 8;
  // Parses as above, but passes over bad UTF-8 and too deep nesting and
  // tells them in `damage`, so that a peer's message that cannot be used
  // can still be told apart (its id read, the faulty part named). Every
  // other fault still throws ParseError.
  static OrderedJSON parse(std::string_view text, Damage& damage);

  Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
  bool isNull() const noexcept { return kind() == Kind::null; }
  const bool* boolValue() const noexcept { return std::get_if<bool>(&value_); }
  const double* numberValue() const noexcept { return std::get_if<double>(&value_); }
  const std::string* stringValue() const noexcept { return std::get_if<std::string>(&value_); }
  const Array* arrayValue() const noexcept { return std::get_if<Array>(&value_); }
  const Object* objectValue() const noexcept { return std::get_if<Object>(&value_); }
  // The payload of a value known to be of that kind (std::bad_variant_access
  // otherwise).
  bool asBool() const { return std::get<bool>(value_); }
  double asNumber() const { return std::get<double>(value_); }
  const std::string& asString() const { return std::get<std::string>(value_); }
  const Array& asArray() const { return std::get<Array>(value_); }
  const Object& asObject() const { return std::get<Object>(value_); }
  // The number when it is integral and in the signed 64-bit range.
  std::optional<std::int64_t> integerValue() const noexcept;

  // The value of the last member named `key` of an object; nullptr otherwise.
  const OrderedJSON* member(std::string_view key) const noexcept;

  // Compact text, members in their order, no white space.
  void writeTo(std::string& out) const;
  std::string compactText() const;
  // One number as the writer prints it ("null" for non-finite numbers).
  static std::string numberText(double value);

  // As a JSONValue; where an object holds a key twice the later value wins.
  core::JSONValue toJSONValue() const;

  friend bool operator==(const OrderedJSON& a, const OrderedJSON& b) { return a.compactText() == b.compactText(); }
  std::size_t hash() const;

 private:
  std::variant<bool, double, std::string, Array, Object, std::nullptr_t> value_;
};

}  // namespace corvane::integrations
