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

class WorkbookPackage;

// Applies up to 2,000 cell changes (none when charts, formats or layouts are
// given) to the bytes of an .xlsx workbook, then formats, layouts and charts, and
// returns the new bytes. Parts it does not change are carried over byte for
// byte; the result recalculates fully when opened.
WorkbookResult editWorkbook(std::string_view workbook, const std::vector<CellChange>& changes,
                            const std::vector<ChartInput>& charts = {}, const std::vector<FormatInput>& formats = {},
                            const std::vector<SheetLayoutInput>& layouts = {});

// Formats and layouts, then charts, and the summary lines of the call
// ("Grafiek: ..." per chart, then one "Opmaak: ..." line).
std::vector<std::string> applyChartsAndFormats(WorkbookPackage& workbook, const std::vector<ChartInput>& charts,
                                               const std::vector<FormatInput>& formats,
                                               const std::vector<SheetLayoutInput>& layouts);

// The structure report of a workbook ("Excel-structuur gecontroleerd: ...").
std::string validateWorkbook(std::string_view workbook);

}  // namespace corvane::office
