#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::office {

class WorkbookPackage;

// A format for a block of cells of one sheet.
struct FormatInput {
  std::optional<std::string> sheet;
  std::string range;  // "B2:D20", "A1", "C:E"
  std::optional<std::string> numberFormat;
  std::optional<bool> bold;
  std::optional<bool> italic;
  std::optional<std::string> fontColor;
  std::optional<std::string> fill;
  std::optional<std::string> align;
  std::optional<bool> wrap;
};

// Column widths and a frozen pane for one sheet.
struct SheetLayoutInput {
  std::optional<std::string> sheet;
  std::optional<std::vector<std::pair<std::string, double>>> columnWidths;
  std::optional<std::string> freeze;  // the first scrolling cell
};

struct CellBlock {
  std::int64_t top = 1, left = 1, bottom = 1, right = 1;
  friend bool operator==(const CellBlock&, const CellBlock&) = default;
};

// Applies formats then layouts; one summary line per request. Nothing is
// touched when both lists are empty.
std::vector<std::string> applyFormatting(WorkbookPackage& workbook, const std::vector<FormatInput>& formats,
                                         const std::vector<SheetLayoutInput>& layouts);

// A range as a block. Blocks, whole columns included, hold at most 100,000
// cells: whole columns count the sheet's rows, so "A:XFD" on a sheet of a
// few rows is refused rather than turned into millions of cells.
CellBlock parseCellRange(std::string_view range, std::int64_t lastRow);
std::string normalizedColor(std::string_view color);
std::string numberFormatCode(std::string_view nameOrCode);

}  // namespace corvane::office
