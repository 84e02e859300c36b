#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/spreadsheet/cell_formats.h"
#include "corvane/office/spreadsheet/spreadsheet_charts.h"

namespace corvane::office {

// One cell of a new sheet: a value, or a formula (without its leading "=")
// when `formula` is set.
struct InputCell {
  CellValue value;
  std::optional<std::string> formula;

  static InputCell ofValue(CellValue v) { return {std::move(v), std::nullopt}; }
  static InputCell ofFormula(std::string f) { return {CellValue::null(), std::move(f)}; }
  friend bool operator==(const InputCell&, const InputCell&) = default;
};

struct InputSheet {
  std::string name;
  std::vector<std::vector<InputCell>> rows;  // cell k of a row is column k + 1
};

struct WorkbookResult {
  std::string bytes;
  std::vector<std::string> summary;
};

// A new .xlsx workbook of 1 to 20 sheets (at most 10,000 rows of 200 cells
// each), the first row of every sheet in the header style on `headerFill`
// (six hex digits), formulas with the evaluator's results as cached values,
// then the formats, layouts and charts of the call.
WorkbookResult createWorkbook(const std::vector<InputSheet>& sheets, std::string_view headerFill,
                              const std::vector<ChartInput>& charts = {}, const std::vector<FormatInput>& formats = {},
                              const std::vector<SheetLayoutInput>& layouts = {});

// The worksheet part for rows of cells.
std::string worksheetXML(const std::vector<std::vector<InputCell>>& rows);

// Characters as a reader sees them (grapheme clusters).
std::size_t displayLength(std::string_view text);

}  // namespace corvane::office
