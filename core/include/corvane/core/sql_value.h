#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "corvane/core/bytes.h"

namespace corvane::core {

// One value as SQLite stores it. It is also what a statement parameter is
// bound as: every type that may be bound converts implicitly to SQLValue
// (text, signed integers, double, bool, bytes, optionals of these, nullptr and
// std::nullopt), so parameter lists read as `{id, name, std::optional<int>{}}`.
class SQLValue {
 public:
  // Case order matters to callers that switch on it.
  enum class Kind : std::uint8_t { integer, real, text, blob, null };

  SQLValue() noexcept = default;  // null
  SQLValue(std::nullptr_t) noexcept {}
  SQLValue(std::nullopt_t) noexcept {}
  SQLValue(bool value) noexcept : storage_(std::int64_t{value ? 1 : 0}) {}
  // Signed integers of any width, and unsigned ones that always fit in 64
  // signed bits. std::uint64_t is refused at compile time rather than wrapped.
  template <class I,
            std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> &&
                                 !std::is_same_v<I, char> &&
                                 (std::is_signed_v<I> || sizeof(I) < sizeof(std::int64_t)),
                             int> = 0>
  SQLValue(I value) noexcept : storage_(static_cast<std::int64_t>(value)) {}
  SQLValue(double value) noexcept : storage_(value) {}
  SQLValue(const char* text) : storage_(std::string(text)) {}
  SQLValue(std::string text) noexcept : storage_(std::move(text)) {}
  SQLValue(std::string_view text) : storage_(std::string(text)) {}
  SQLValue(Bytes bytes) noexcept : storage_(std::move(bytes)) {}
  template <class T>
  SQLValue(const std::optional<T>& value) : SQLValue() {
    if (value) *this = SQLValue(*value);
  }

  static SQLValue integer(std::int64_t value) noexcept { return SQLValue(value); }
  static SQLValue real(double value) noexcept { return SQLValue(value); }
  static SQLValue text(std::string value) noexcept { return SQLValue(std::move(value)); }
  static SQLValue blob(Bytes value) noexcept { return SQLValue(std::move(value)); }
  static SQLValue null() noexcept { return SQLValue(); }

  Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
  bool isNull() const noexcept { return kind() == Kind::null; }

  // The integer of an `integer`; absent for every other case.
  std::optional<std::int64_t> integerValue() const noexcept;
  // A `real`'s double, or an `integer` converted to double.
  std::optional<double> doubleValue() const noexcept;
  // A `blob`'s bytes, or a `text`'s UTF-8 bytes.
  std::optional<Bytes> dataValue() const;
  // Direct views of the payload without copying; nullptr for other cases.
  const std::string* textValue() const noexcept;
  const Bytes* blobValue() const noexcept;

  // Same case and equal payload: integer 1 and real 1.0 differ, reals use IEEE
  // equality, texts compare by canonical equivalence, blobs byte for byte.
  friend bool operator==(const SQLValue& a, const SQLValue& b);
  // Consistent with ==.
  std::size_t hash() const noexcept;

 private:
  std::variant<std::int64_t, double, std::string, Bytes, std::monostate> storage_{
      std::monostate{}};
};

class SQLiteDatabase;

// One result row: column name to value. The statement's column order is not
// kept; when a statement names two columns alike the later one wins. Rows of
// one result share a single copy of their column names.
class SQLRow {
 public:
  using Values = std::map<std::string, SQLValue, std::less<>>;

  SQLRow() = default;
  explicit SQLRow(const Values& values);

  // Column names in byte order, each once.
  const std::vector<std::string>& columns() const noexcept;
  std::size_t size() const noexcept { return values_.size(); }
  // The whole row as a map (a copy).
  Values values() const;
  // Inserts or replaces the column's value.
  void set(std::string_view column, SQLValue value);

  // The column's value; null when the row has no such column.
  const SQLValue& operator[](std::string_view column) const noexcept;
  bool contains(std::string_view column) const noexcept;

  // A `text` column's text; absent for a missing column and every other case.
  std::optional<std::string> string(std::string_view column) const;
  // An `integer` column's value; a `real` or `text` column is not converted.
  std::optional<std::int64_t> integer(std::string_view column) const noexcept;
  // A `real` column's double, or an `integer` column converted to double.
  std::optional<double> number(std::string_view column) const noexcept;
  // A `blob` column's bytes, or a `text` column's UTF-8 bytes.
  std::optional<Bytes> data(std::string_view column) const;
  // True for an `integer` other than 0; false for 0, a missing column and
  // every other case (the text "1" included).
  bool flag(std::string_view column) const noexcept;

  friend bool operator==(const SQLRow& a, const SQLRow& b);

 private:
  friend class SQLiteDatabase;
  using Columns = std::shared_ptr<const std::vector<std::string>>;

  // `columns` sorted and unique, one value per column.
  SQLRow(Columns columns, std::vector<SQLValue> values) noexcept
      : columns_(std::move(columns)), values_(std::move(values)) {}
  const SQLValue* find(std::string_view column) const noexcept;

  Columns columns_;
  std::vector<SQLValue> values_;
};

}  // namespace corvane::core

template <>
struct std::hash<corvane::core::SQLValue> {
  std::size_t operator()(const corvane::core::SQLValue& v) const noexcept { return v.hash(); }
};
