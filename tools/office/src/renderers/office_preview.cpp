// The inspector's previews: our own renderers' PDFs and bounded tables of
// cell texts.

#include "corvane/office/renderers/office_preview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "corvane/office/drawing/office_drawing.h"
#include "corvane/office/spreadsheet/sheet_reading.h"
#include "corvane/office/writers/docx_renderer.h"
#include "renderers/renderer_files.h"

namespace corvane::office::OfficePreview {
namespace {

// Lower case without the dot, so "Report.XLSX" gives "xlsx" and matches the literals in pdf and
// workbook. A name like ".profile" has no extension and gives an empty string.
std::string extensionOf(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

// Throws on failure. A directory can fail the regular-file test without setting an error, hence
// the substitute code. The message carries the file name alone, not its folder.
std::string readWhole(const std::filesystem::path& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error))
    throw std::system_error(error ? error : std::make_error_code(std::errc::no_such_file_or_directory),
                            file.filename().string());
  auto bytes = renderers::readFileBytes(file);
  if (!bytes) throw std::system_error(std::make_error_code(std::errc::io_error), file.filename().string());
  return std::move(*bytes);
}

bool blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Decides how far a table reaches: a string of only white space counts as empty, like null, while
// 0 and false count as content.
bool hasContent(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::number:
    case CellValue::Kind::boolean:
      return true;
    case CellValue::Kind::string:
      return !blank(value.stringPayload());
    case CellValue::Kind::null:
      break;
  }
  return false;
}

std::string cellText(const CellValue& value) {
  switch (value.kind()) {
    case CellValue::Kind::number:
      return numberText(value.numberPayload());
    case CellValue::Kind::boolean:
      return value.boolPayload() ? "true" : "false";
    case CellValue::Kind::string:
      return blank(value.stringPayload()) ? std::string() : value.stringPayload();
    case CellValue::Kind::null:
      break;
  }
  return {};
}

// Works in two passes: the first finds the last row and column with content, the second fills a
// grid of that size. A single value at row 4, column 2 gives five rows of three cells, because the
// empty ones before it are kept.
PreviewSheet sheetOf(std::string name, const std::map<std::int64_t, std::map<std::int64_t, CellValue>>& cells) {
  PreviewSheet sheet{std::move(name), {}, false};
  std::int64_t lastRow = -1, lastColumn = -1;
  for (const auto& [row, columns] : cells)
    for (const auto& [column, value] : columns)
      if (hasContent(value)) {
        lastRow = std::max(lastRow, row);
        lastColumn = std::max(lastColumn, column);
      }
  if (lastRow < 0) return sheet;
  const auto rowCount = static_cast<std::size_t>(lastRow + 1), columnCount = static_cast<std::size_t>(lastColumn + 1);
  // Measured on content, so blank cells past the limits do not mark the sheet as truncated.
  sheet.truncated = rowCount > maxRows || columnCount > maxColumns;
  const std::size_t shownRows = std::min(rowCount, maxRows), shownColumns = std::min(columnCount, maxColumns);
  sheet.rows.assign(shownRows, std::vector<std::string>(shownColumns));
  for (const auto& [row, columns] : cells) {
    if (row < 0 || static_cast<std::size_t>(row) >= shownRows) continue;
    for (const auto& [column, value] : columns)
      if (column >= 0 && static_cast<std::size_t>(column) < shownColumns)
        sheet.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = cellText(value);
  }
  return sheet;
}

}  // namespace

std::string numberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  char buffer[64];
  if (std::trunc(value) == value && std::fabs(value) < 1e21) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
    return buffer;
  }
  // The fewest significant digits that read back as the same double.
  int digits = 1;
  // 0.5 stops at one digit; 17 digits are enough for any double, so that count needs no test.
  for (; digits < 17; ++digits) {
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  // Formatted again because a loop that ends without a break leaves the 16-digit attempt in the
  // buffer.
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, value);
  std::string scientific = buffer;  // d.ddde[+-]XX
  const auto e = scientific.find('e');
  std::string mantissa = scientific.substr(0, e);
  int exponent = std::atoi(scientific.c_str() + e + 1);
  if (std::fabs(value) >= 0.0001 && std::fabs(value) < 1e21) {
    // Plain decimal notation from the same digits.
    std::string plainDigits;
    for (const char c : mantissa)
      if (std::isdigit(static_cast<unsigned char>(c))) plainDigits += c;
    const bool negative = value < 0;
    std::string out;
    // 0.00125 has digits 125 and exponent -3, so point is -2 and two zeros follow "0.". For 12.5
    // the exponent is 1, point is 2 and the digits split into 12 and 5.
    const int point = exponent + 1;  // digits before the decimal point
    if (point <= 0) {
      out = "0." + std::string(static_cast<std::size_t>(-point), '0') + plainDigits;
    } else if (static_cast<std::size_t>(point) >= plainDigits.size()) {
      out = plainDigits + std::string(static_cast<std::size_t>(point) - plainDigits.size(), '0');
    } else {
      out = plainDigits.substr(0, static_cast<std::size_t>(point)) + "." + plainDigits.substr(static_cast<std::size_t>(point));
    }
    return (negative ? "-" : "") + out;
  }
  // Rebuilding the exponent from the integer drops the zero that printf pads with: 1.5e-07 becomes
  // 1.5e-7.
  return mantissa + "e" + (exponent < 0 ? "-" : "+") + std::to_string(std::abs(exponent));
}

// An extension outside renderedExtensions gives nullopt before the file is touched, so a missing
// file with such a name raises no error.
std::optional<std::string> pdf(const std::filesystem::path& file) {
  const std::string extension = extensionOf(file);
  if (!renderedExtensions.count(extension)) return std::nullopt;
  const std::string bytes = readWhole(file);
  if (extension == "docx") return DocxRenderer::open(bytes).render().pdf;
  if (extension == "pptx") return drawSlides(bytes).pdf;
  return drawSheets(bytes).pdf;
}

std::optional<PreviewWorkbook> workbook(const std::filesystem::path& file) {
  const std::string extension = extensionOf(file);
  if (!tableExtensions.count(extension)) return std::nullopt;
  const std::string bytes = readWhole(file);
  PreviewWorkbook out;
  if (extension == "csv" || extension == "tsv") {
    out.sheets.push_back(sheetOf("", readDelimitedSheet(bytes, extension == "tsv").cells));
    return out;
  }
  // This first read is used just for the names; each shown sheet is then read by its name.
  const auto names = readXlsxSheet(bytes).sheetNames;
  for (std::size_t i = 0; i < names.size() && i < maxSheets; ++i)
    out.sheets.push_back(sheetOf(names[i], readXlsxSheet(bytes, names[i]).cells));
  if (names.size() > maxSheets) out.omittedSheets = static_cast<std::int64_t>(names.size() - maxSheets);
  return out;
}

// Base 26 without a zero digit, hence the subtraction of one at each step. Index 26 starts as n =
// 27 and gives A, then n = 1 gives A again: AA. Index 25 gives Z.
std::string columnName(std::int64_t index) {
  if (index < 0) return {};
  std::string letters;
  for (std::int64_t n = index + 1; n > 0; n = (n - 1) / 26)
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

}  // namespace corvane::office::OfficePreview
