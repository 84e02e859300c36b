#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/office/formulas/cell_value.h"
#include "corvane/office/spreadsheet/workbook_writer.h"

namespace corvane::office {

struct CellChange {
  std::optional<std::string> sheet;  // absent: the first sheet
  std::string cell;                  // "B7", "$b$7"
  std::optional<CellValue> value;
  std::optional<std::string> formula;  // with or without "="
};

// Applies 1 to 2,000 cell changes to the bytes of an .xlsx workbook and
// returns the new bytes. Parts it does not change are carried over byte for
// byte; the result recalculates fully when opened.
WorkbookResult editWorkbook(std::string_view workbook, const std::vector<CellChange>& changes);

// The structure report of a workbook ("Excel-structuur gecontroleerd: ...").
std::string validateWorkbook(std::string_view workbook);

}  // namespace corvane::office
