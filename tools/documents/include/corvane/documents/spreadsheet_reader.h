#pragma once

// Workbooks (the XLSX package, or a legacy binary workbook) as sheets of cell
// values, and those sheets as JSON rows.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/documents/extraction.h"

namespace corvane::documents::SpreadsheetReader {

struct CellRange {
  std::int64_t startRow = 0;
  std::int64_t startColumn = 0;
  std::int64_t endRow = 0;
  std::int64_t endColumn = 0;
  bool operator==(const CellRange&) const = default;
};

struct ErrorCode {
  std::uint8_t code = 0;
  bool operator==(const ErrorCode&) const = default;
};

// number, string, bool or an error code as BIFF8 stores it.
using Cell = std::variant<double, std::string, bool, ErrorCode>;

inline constexpr std::int64_t kMaxRows = 1'048'576;
inline constexpr std::int64_t kMaxColumns = 16'384;

struct Sheet {
  std::string name;
  std::optional<CellRange> range;
  std::map<std::int64_t, std::map<std::int64_t, Cell>> cells;

  // Ignored outside the sheet size. With a budget, a new cell that does not
  // fit is dropped and false returned; a text of which only the beginning
  // fits is cut to it.
  bool setCell(std::int64_t row, std::int64_t column, Cell cell, ExtractionBudget* budget = nullptr);
  const Cell* cell(std::int64_t row, std::int64_t column) const;
  std::optional<CellRange> boundingRange() const;
};

// Reads a workbook; `budget` bounds the cells kept, `inflateBudget` the bytes
// the package may inflate to. Fails with LocalDocumentError, ZipFailure or
// XmlError.
std::vector<Sheet> readWorkbook(core::ByteView bytes, ExtractionBudget* budget = nullptr,
                                std::int64_t inflateBudget = 512LL * 1024 * 1024);

// "A1" -> (row 0, column 0); none when invalid.
std::optional<std::pair<std::int64_t, std::int64_t>> parseCellReference(std::string_view text);
std::optional<CellRange> parseRange(std::string_view text);

// The sheets as JSON lines: {"sheet":…,"headers":[…],"rows":[{…},…]}, cut at
// about 6000 UTF-16 code units.
std::string jsonChunks(const std::vector<Sheet>& sheets, ExtractionBudget* budget = nullptr);
std::string numberText(double value);
std::string jsonQuote(std::string_view text);

// Excel serial day number to ISO text, 1900 or 1904 date system.
std::string serialDateText(double serial, bool date1904, bool hasDate, bool hasTime);

}  // namespace corvane::documents::SpreadsheetReader
