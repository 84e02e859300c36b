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

namespace corvane::office {

// The value of one spreadsheet cell. Equality: same case; numbers by IEEE
// equality (NaN equals nothing, 0 equals -0); texts by Unicode canonical
// equivalence; booleans directly; null equals null. The number 1, the text
// "1" and TRUE are three different values.
class CellValue {
 public:
  enum class Kind : std::uint8_t { number, string, boolean, null };

  CellValue() noexcept = default;  // null
  static CellValue number(double value) noexcept { return CellValue(Storage(std::in_place_index<0>, value)); }
  static CellValue string(std::string text) { return CellValue(Storage(std::in_place_index<1>, std::move(text))); }
  static CellValue boolean(bool value) noexcept { return CellValue(Storage(std::in_place_index<2>, value)); }
  static CellValue null() noexcept { return CellValue(); }

  Kind kind() const noexcept { return static_cast<Kind>(storage_.index()); }
  bool isNumber() const noexcept { return kind() == Kind::number; }
  bool isString() const noexcept { return kind() == Kind::string; }
  bool isBool() const noexcept { return kind() == Kind::boolean; }
  bool isNull() const noexcept { return kind() == Kind::null; }

  // The payloads; only valid for the matching kind.
  double numberPayload() const { return std::get<0>(storage_); }
  const std::string& stringPayload() const { return std::get<1>(storage_); }
  bool boolPayload() const { return std::get<2>(storage_); }

  friend bool operator==(const CellValue& a, const CellValue& b);
  // Consistent with ==: 0 and -0 hash alike, texts by their NFC form.
  std::size_t hash() const noexcept;

 private:
  using Storage = std::variant<double, std::string, bool, std::monostate>;
  explicit CellValue(Storage storage) noexcept : storage_(std::move(storage)) {}
  Storage storage_{std::in_place_index<3>};
};

struct CellValueHash {
  std::size_t operator()(const CellValue& value) const noexcept { return value.hash(); }
};

// The one text form in which the engine writes a number: integral values
// below 1e21 in full ("1152921504606846976", "-0"), others as the shortest
// text that reads back as the same double, positional from 0.0001 upwards
// ("0.30000000000000004") and with an exponent below that and from 1e21
// ("1e-5", "1.5e-7", "1e+21"); "NaN", "Infinity", "-Infinity".
std::string spreadsheetNumberText(double value);

// Bijective base 26: 1 -> "A", 27 -> "AA", 16384 -> "XFD"; below 1 -> "".
std::string columnLetters(std::int64_t column);
// "A"/"a" -> 1, "XFD" -> 16384, "" -> 0. Callers pass ASCII letters.
std::int64_t columnNumber(std::string_view letters);

inline constexpr std::int64_t kMaxColumn = 16384;
inline constexpr std::int64_t kMaxRow = 1048576;

// "$B$12" -> (2, 12). Spaces and tabs around it are ignored; an invalid
// reference throws ToolsOfficeError("Ongeldige celverwijzing: " + text).
std::pair<std::int64_t, std::int64_t> parseCellReference(std::string_view text);

// The value of a sub-expression: one cell value, or the cells of a
// rectangle row by row (left to right within a row).
struct Evaluated {
  enum class Kind : std::uint8_t { scalar, range };
  Kind kind = Kind::scalar;
  CellValue scalar;
  std::vector<CellValue> range;

  static Evaluated ofScalar(CellValue value) { return Evaluated{Kind::scalar, std::move(value), {}}; }
  static Evaluated ofRange(std::vector<CellValue> cells) { return Evaluated{Kind::range, {}, std::move(cells)}; }
  bool isRange() const noexcept { return kind == Kind::range; }
};

// A computation error with its spreadsheet error value ("#VALUE!", "#NUM!",
// "#DIV/0!", "#REF!").
class FormulaFailure : public Error {
 public:
  explicit FormulaFailure(std::string code) : Error(code), code_(std::move(code)) {}
  const std::string& code() const noexcept { return code_; }

 private:
  std::string code_;
};

// Everything the evaluator does not take on (syntax outside its subset,
// unknown functions, cycles, a failed cell referred to).
class Unsupported : public Error {
 public:
  Unsupported() : Error("unsupported formula") {}
};

// A value as a number: numbers themselves, TRUE 1, FALSE and null 0, the
// empty text 0; other texts must read whole as a numeral after their first
// "," becomes "." and spaces and tabs are trimmed ("1,5" is 1.5, "1,234" is
// 1.234). Otherwise FormulaFailure("#VALUE!").
double numberValue(const CellValue& value);

// Reads `text` whole as a numeral: optional sign, decimal digits with an
// optional fraction and exponent, a hexadecimal float with 0x, or inf,
// infinity, nan in any case. Values beyond a double's range (overflow, or
// non-zero digits that underflow to zero) are refused. No comma handling,
// no trimming.
std::optional<double> parseNumeral(std::string_view text);

}  // namespace corvane::office

template <>
struct std::hash<corvane::office::CellValue> {
  std::size_t operator()(const corvane::office::CellValue& v) const noexcept { return v.hash(); }
};
