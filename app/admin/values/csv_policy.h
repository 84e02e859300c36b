#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/error.h"

namespace corvane::app::admin {

// Why a file could not become an import table.
enum class CSVFailure { encoding, empty, limits, unclosedQuote };

// The rule a refused file broke, finer than its failure: what the import
// screen names.
enum class CSVBreach {
  fileSize,       // limits: empty, or over 2 MiB
  notUTF8,        // encoding: e.g. Windows-1252
  utf16,          // encoding: a UTF-16 byte-order mark or NUL bytes
  noRows,         // empty
  cellLength,     // limits: a cell over 10,000 characters
  cellCount,      // limits: a row over 10 cells
  rowCount,       // limits: over 1,001 rows
  unclosedQuote,  // unclosedQuote: a quote opened and never closed
};

class CSVPolicyError : public TypedError<CSVFailure> {
 public:
  // `line`: the file's line (from 1) the breach is on; 0 for the file as a whole.
  CSVPolicyError(CSVFailure failure, CSVBreach breach, std::size_t line, const std::string& message)
      : TypedError(failure, message), breach_(breach), line_(line) {}
  CSVBreach breach() const noexcept { return breach_; }
  std::size_t line() const noexcept { return line_; }

 private:
  CSVBreach breach_;
  std::size_t line_;
};

using CSVRow = std::vector<std::string>;

// The table an import works on. A comma-separated file has one sheet.
struct NativeSpreadsheet {
  std::vector<std::string> sheets;
  std::string sheet;
  std::vector<CSVRow> rows;

  // The rows of the file's bytes; the sheet is the file name without its
  // last extension ("CSV" when that leaves nothing).
  static NativeSpreadsheet csv(std::string_view data, std::string_view fileName);
};

// The rules of the comma-separated imports (RFC 4180 with the first line
// choosing comma or semicolon). The parser stops at the first breach and
// gives no partial table.
namespace NativeCSVPolicy {

inline constexpr std::size_t kMaxFileBytes = 2'097'152;
inline constexpr std::size_t kMaxCellCharacters = 10'000;
inline constexpr std::size_t kMaxCells = 10;
inline constexpr std::size_t kMaxRows = 1'001;
inline constexpr std::size_t kMaxImportRows = 1'000;
inline constexpr std::size_t kMaxImportCellCharacters = 1'000;

// Throws CSVPolicyError: limits (empty or over 2 MiB), encoding (UTF-16, or
// not UTF-8), then as rowsFromText; a leading byte-order mark is dropped.
std::vector<CSVRow> rowsFromData(std::string_view data);
// Throws CSVPolicyError: limits (a cell over 10,000 characters, a row over
// 10 cells, over 1,001 rows), unclosedQuote (a quoted cell still open at the
// end of the text: its line is the one the quote opened on), empty (no row
// with a non-empty cell). Lines count every line break, quoted ones too.
std::vector<CSVRow> rowsFromText(std::string_view text);
// "," when the first line (outside quotes) holds a comma, else ";".
std::string_view delimiter(std::string_view text);
// The document id of a valid row of the collection; none for a row that
// breaks its rules or an unknown collection.
std::optional<std::string> documentID(const CSVRow& row, std::string_view collection, std::string_view tenant,
                                      std::string_view schoolID);
// 1 to 1,000 rows, a school id for all but "scholen", cells of at most
// 1,000 characters, every row valid and every id different.
bool isImportable(const std::vector<CSVRow>& rows, std::string_view collection, std::string_view tenant,
                  std::string_view schoolID);
// The positions (from 1) of the rows that yield no id: what the import
// screen reports.
std::vector<std::size_t> invalidRows(const std::vector<CSVRow>& rows, std::string_view collection,
                                     std::string_view tenant, std::string_view schoolID);

}  // namespace NativeCSVPolicy

}  // namespace corvane::app::admin
